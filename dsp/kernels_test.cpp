#include "dsp/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace dsp {
namespace {

TEST(Kernels, EachFirAgreesWithThePlainOne) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> tap(-0.05f, 0.05f);
    std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
    std::vector<float> samples(8000 + FIR_PADDING);
    for (float& s : samples) {
        s = value(random);
    }
    ASSERT_EQ(availableKernels().front().name, "plain");
    for (std::size_t taps : {1u, 8u, 43u, 201u}) {
        std::vector<float> values;
        std::vector<std::size_t> offsets;
        for (std::size_t t = 0; t < taps; ++t) {
            values.push_back(tap(random));
            offsets.push_back((t * 37) % 3000);
        }
        for (std::size_t count : {1u, 15u, 16u, 31u, 32u, 33u, 100u, 2048u}) {
            std::vector<float> plain(count);
            plainKernel().fir(values.data(), offsets.data(), taps, samples.data(), plain.data(),
                              count);
            for (std::size_t i = 0; i < count; ++i) {
                double exact = 0;
                for (std::size_t t = 0; t < taps; ++t) {
                    exact += static_cast<double>(values[t]) * samples[offsets[t] + i];
                }
                ASSERT_NEAR(plain[i], exact, 1e-6 * 32768 * 0.05 * taps + 1e-3) << i;
            }
            for (const Kernel& kernel : availableKernels()) {
                SCOPED_TRACE(std::string(kernel.name) + ": " + std::to_string(taps) + " taps, " +
                             std::to_string(count) + " outputs");
                std::vector<float> fast(count);
                kernel.fir(values.data(), offsets.data(), taps, samples.data(), fast.data(), count);
                for (std::size_t i = 0; i < count; ++i) {
                    EXPECT_NEAR(fast[i], plain[i], 1e-6 * 32768 * 0.05 * taps + 1e-3) << i;
                }
            }
        }
    }
}

}  // namespace
}  // namespace dsp
