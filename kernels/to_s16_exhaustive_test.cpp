// Every one of the 2^32 floats through each to_s16 variant at a float capture's gain, 32768: the
// same sample and the same count as the plain one, and the plain one the formula, round(x × 32768)
// half away from zero, limited, NaN 0, in double precision. Some seconds of work: it runs with the
// large tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "kernels/to_s16.h"

namespace kernels {
namespace {

TEST(ToS16, EveryFloatAsTheFormulaSaysInEveryVariant) {
    constexpr std::uint64_t STEP = std::uint64_t{1} << 22;
    std::vector<float> in(STEP);
    std::vector<std::int16_t> plain(STEP);
    std::vector<std::int16_t> fast(STEP);
    for (std::uint64_t first = 0; first < (std::uint64_t{1} << 32); first += STEP) {
        std::uint64_t expectedLimited = 0;
        for (std::uint64_t i = 0; i < STEP; ++i) {
            in[i] = std::bit_cast<float>(static_cast<std::uint32_t>(first + i));
        }
        std::uint64_t limited =
            toS16Variants().front().run(in.data(), STEP, 32768.0f, plain.data());
        for (std::uint64_t i = 0; i < STEP; ++i) {
            double x = static_cast<double>(in[i]) * 32768.0;
            std::int16_t sample = 0;
            if (!std::isnan(x)) {
                double rounded = std::round(x);
                expectedLimited += rounded > 32767 || rounded < -32768;
                sample = static_cast<std::int16_t>(std::clamp(rounded, -32768.0, 32767.0));
            } else {
                ++expectedLimited;
            }
            ASSERT_EQ(plain[i], sample) << "the float of bits " << first + i;
        }
        ASSERT_EQ(limited, expectedLimited) << "from bits " << first;
        for (const ToS16Variant& variant : toS16Variants()) {
            ASSERT_EQ(variant.run(in.data(), STEP, 32768.0f, fast.data()), limited)
                << variant.name << " from bits " << first;
            ASSERT_TRUE(std::equal(plain.begin(), plain.end(), fast.begin()))
                << variant.name << " from bits " << first;
        }
    }
}

}  // namespace
}  // namespace kernels
