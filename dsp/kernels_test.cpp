#include "dsp/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace dsp {
namespace {

// Each fast kernel against the plain one, at every length around their vector widths, on taps
// and samples the size a filter meets.
TEST(Kernels, EachFastOneAgreesWithThePlainOne) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> tap(-0.05f, 0.05f);
    std::uniform_real_distribution<float> sample(-32768.0f, 32767.0f);
    std::vector<Kernel> kernels = availableKernels();
    ASSERT_EQ(kernels.front().name, "plain");
    for (std::size_t count : {1u, 3u, 4u, 7u, 8u, 15u, 16u, 17u, 63u, 193u, 1001u}) {
        std::vector<float> taps;
        std::vector<float> samples;
        for (std::size_t t = 0; t < count; ++t) {
            float value = tap(random);
            taps.push_back(value);
            taps.push_back(value);
            samples.push_back(sample(random));
            samples.push_back(sample(random));
        }
        double i = 0;
        double q = 0;
        for (std::size_t t = 0; t < count; ++t) {
            i += static_cast<double>(taps[2 * t]) * samples[2 * t];
            q += static_cast<double>(taps[2 * t]) * samples[2 * t + 1];
        }
        for (const Kernel& kernel : kernels) {
            SCOPED_TRACE(std::string(kernel.name) + " over " + std::to_string(count));
            std::complex<float> got = kernel.dot(taps.data(), samples.data(), count);
            // Within a float's rounding of the exact sum: far inside a 16-bit step.
            double bound = 1e-6 * 32768 * 0.05 * static_cast<double>(count) + 1e-3;
            EXPECT_NEAR(got.real(), i, bound);
            EXPECT_NEAR(got.imag(), q, bound);
            std::complex<float> again = kernel.dot(taps.data(), samples.data(), count);
            EXPECT_EQ(got, again) << "not the same sum twice";
        }
    }
}

TEST(Kernels, EachFirAgreesWithThePlainOne) {
    std::mt19937 random(9);
    std::uniform_real_distribution<float> tap(-0.05f, 0.05f);
    std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
    std::vector<float> samples(8000);
    for (float& s : samples) {
        s = value(random);
    }
    for (std::size_t taps : {1u, 8u, 43u, 201u}) {
        std::vector<float> values;
        std::vector<std::size_t> offsets;
        for (std::size_t t = 0; t < taps; ++t) {
            values.push_back(tap(random));
            offsets.push_back((t * 37) % 3000);
        }
        for (std::size_t count : {1u, 15u, 16u, 31u, 32u, 33u, 100u, 2048u}) {
            std::vector<float> plain(count);
            plainKernel().fir(values.data(), offsets.data(), taps, samples.data(), plain.data(), count);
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
