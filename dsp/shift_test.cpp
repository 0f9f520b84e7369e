#include "dsp/shift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace dsp {
namespace {

// Sample n's phase in whole parts of the rate, as big numbers give it: (offset × n) mod rate,
// n before sample 0 too (reference values worked in Python's integers).
TEST(Shift, PhasesAreExactFarFromTheStart) {
    EXPECT_EQ(Shift(250'000, 2'400'000).phaseOf(1'000'000'000'000), 1'600'000u);
    EXPECT_EQ(Shift(137, 2'400'000).phaseOf(-5), 2'399'315u);
    EXPECT_EQ(Shift(-250'000, 2'400'000).phaseOf(3), 1'650'000u);
    EXPECT_EQ(Shift(2'400'000, 2'400'000).phaseOf(12'345), 0u);
}

// A tone at the offset comes to 0 Hz, and stays there after hours: at sample 10^11 (11.6 hours
// at 2.4 Msps) it is as steady as at sample 0. Every sample is the same wherever a call starts,
// and the dealt rows are the plain output dealt.
TEST(Shift, AToneAtTheOffsetStaysAtZeroHertz) {
    constexpr std::uint32_t rate = 2'400'000;
    constexpr std::int64_t offset = 123'457;
    const Shift shift(offset, rate);
    for (std::int64_t first : {std::int64_t{0}, std::int64_t{100'000'000'000}}) {
        SCOPED_TRACE(first);
        constexpr std::size_t count = 4096;
        std::vector<std::int16_t> iq;
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t n = first + static_cast<std::int64_t>(i);
            // The tone's phase in integers, as the recording would hold it.
            const double turn = static_cast<double>((offset * (n % rate)) % rate) / rate;
            iq.push_back(static_cast<std::int16_t>(std::lround(20000 * std::cos(2 * std::numbers::pi * turn))));
            iq.push_back(static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * std::numbers::pi * turn))));
        }
        std::vector<std::complex<float>> out(count);
        shift.apply(iq.data(), count, first, out.data());
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_NEAR(out[i].real(), 20000, 2) << i;
            ASSERT_NEAR(out[i].imag(), 0, 2) << i;
        }
        std::vector<std::complex<float>> part(100);
        shift.apply(iq.data() + 2 * 1001, part.size(), first + 1001, part.data());
        for (std::size_t i = 0; i < part.size(); ++i) {
            ASSERT_EQ(part[i], out[1001 + i]) << i;
        }
        std::vector<std::complex<float>> rows(count);
        shift.applyDealt(iq.data(), count, first, rows.data(), count / 2);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(rows[(i % 2) * (count / 2) + i / 2], out[i]) << i;
        }
    }
}

}  // namespace
}  // namespace dsp
