#include "dsp/demodulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace dsp {
namespace {

// A tone's phase steps come out as its frequency in radians a sample, up to ±π and just short of
// it, whichever way; pieces run apart give what one run gives.
TEST(PhaseSteps, EachStepIsTheFrequencyThroughPlusOrMinusPi) {
    for (double turn : {0.01, -0.2, 0.4999, -0.4999}) {
        SCOPED_TRACE(turn);
        std::vector<std::complex<float>> z;
        for (int n = 0; n < 1000; ++n) {
            double phase = turn * n - std::floor(turn * n);  // in turns, exact enough in double
            z.emplace_back(std::polar(20000.0, 2 * std::numbers::pi * phase));
        }
        std::vector<float> whole(z.size());
        phaseSteps(z.data(), z.size(), {0, 0}, whole.data());
        EXPECT_EQ(whole[0], 0.0f) << "nothing before the first";
        for (std::size_t n = 1; n < z.size(); ++n) {
            ASSERT_NEAR(whole[n], 2 * std::numbers::pi * turn, 1e-4) << n;
        }
        std::vector<float> pieces(z.size());
        phaseSteps(z.data(), 333, {0, 0}, pieces.data());
        phaseSteps(z.data() + 333, z.size() - 333, z[332], pieces.data() + 333);
        EXPECT_EQ(pieces, whole);
    }
}

// The de-emphasis against the ideal one-pole 1 ÷ (1 + j2πfτ), measured by running tones through
// it at a broadcast channel's rate: within ±0.2 dB from 100 Hz to 15 kHz, for 50 and 75 µs.
TEST(Deemphasis, FollowsTheIdealOnePoleFromOneHundredHertzToFifteenKilohertz) {
    const double rate = 240'000;
    for (double tau : {50e-6, 75e-6}) {
        for (double f : {100.0, 1'000.0, 3'183.0, 6'000.0, 10'000.0, 15'000.0}) {
            SCOPED_TRACE(std::to_string(tau) + " s at " + std::to_string(f) + " Hz");
            Deemphasis filter(tau, rate);
            const std::size_t count = 48'000;
            std::vector<float> x(count);
            for (std::size_t n = 0; n < count; ++n) {
                x[n] = static_cast<float>(std::sin(2 * std::numbers::pi * f * n / rate));
            }
            filter.run(x.data(), count);
            // The amplitude over the last 40,000 samples, once the filter has settled.
            std::complex<double> sum = 0;
            for (std::size_t n = 8'000; n < count; ++n) {
                sum += static_cast<double>(x[n]) *
                       std::polar(1.0, -2 * std::numbers::pi * f * static_cast<double>(n) / rate);
            }
            const double measured = 2 * std::abs(sum) / 40'000;
            const double ideal = 1 / std::hypot(1.0, 2 * std::numbers::pi * f * tau);
            EXPECT_NEAR(20 * std::log10(measured / ideal), 0, 0.2);
            EXPECT_NEAR(20 * std::log10(filter.gainAt(f) / ideal), 0, 0.2);
        }
    }
}

// SSB: a channel centred on the sideband's middle, brought back so that the carrier is at 0 Hz:
// a tone 1 kHz above the carrier is a 1 kHz tone, and the phase goes on exactly across pieces.
TEST(Sideband, TheCarrierComesToZeroHertzAndPiecesJoin) {
    const std::uint32_t rate = 48'000;
    for (std::int64_t shift : {1'500, -1'500}) {
        SCOPED_TRACE(shift);
        // usb: the carrier at -1.5 kHz in the channel, the tone 1 kHz above it; lsb mirrored.
        const double tone = shift > 0 ? -500.0 : 500.0;
        std::vector<std::complex<float>> z;
        for (int n = 0; n < 4'800; ++n) {
            z.push_back(
                std::polar(1000.0f, static_cast<float>(2 * std::numbers::pi * tone * n / rate)));
        }
        std::vector<float> whole(z.size());
        sidebandAudio(z.data(), z.size(), 0, shift, rate, whole.data());
        for (std::size_t n = 0; n < z.size(); ++n) {
            ASSERT_NEAR(whole[n], 1000 * std::cos(2 * std::numbers::pi * 1'000.0 * n / rate), 0.05)
                << n;
        }
        std::vector<float> pieces(z.size());
        sidebandAudio(z.data(), 1'001, 0, shift, rate, pieces.data());
        sidebandAudio(z.data() + 1'001, z.size() - 1'001, 1'001, shift, rate,
                      pieces.data() + 1'001);
        EXPECT_EQ(pieces, whole);
    }
}

}  // namespace
}  // namespace dsp
