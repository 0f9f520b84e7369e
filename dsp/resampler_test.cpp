#include "dsp/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dsp/channel.h"
#include "dsp/shift.h"

namespace dsp {
namespace {

struct Case {
    std::uint32_t rate;
    std::uint32_t output;
    double width;
    std::uint32_t up;  // what the resampler's ratio must be, in lowest terms
    std::uint32_t down;
    bool halfLate = false;  // the input's samples half a sample late, as a phase difference's
};

// The common radios' rates to the rates decoders ask for, one with no whole-factor stage before
// it, one whose phases are too many to keep (the taps between two rows of a grid), and inputs
// half a sample late at the same rate and at a whole factor.
const Case CASES[] = {
    {2'048'000, 48'000, 40'000, 15, 16},         {2'400'000, 11'025, 9'000, 147, 160},
    {2'500'000, 48'000, 40'000, 24, 25},         {2'048'000, 1'500'000, 1'000'000, 375, 512},
    {2'400'000, 48'001, 40'000, 48'001, 50'000}, {48'000, 48'000, 12'500, 2, 2, true},
    {240'000, 48'000, 30'000, 10, 10, true},
};

// A tone of amplitude 30000 at `f` Hz from the channel's centre (412.5 kHz up), through the shift
// and the chain: the output, and each output's expected value, the tone as it was at that
// output's input time.
struct Through {
    std::vector<std::complex<float>> out;
    std::vector<std::complex<double>> expected;
};

Through through(const ChannelFilter& filter, double f, std::int64_t first, std::int64_t last) {
    const std::int64_t offset = 412'500;
    const double rate = filter.inputRate;
    SampleRange range = inputFor(filter, first, last);
    std::vector<std::int16_t> iq;
    for (std::int64_t n = range.first; n < range.last; ++n) {
        double angle = 2 * std::numbers::pi * (static_cast<double>(offset) + f) *
                       static_cast<double>(n) / rate;
        iq.push_back(static_cast<std::int16_t>(std::lround(30000 * std::cos(angle))));
        iq.push_back(static_cast<std::int16_t>(std::lround(30000 * std::sin(angle))));
    }
    ChannelChain chain(filter, bestKernel());
    Through result;
    chain.run(Shift(offset, filter.inputRate), iq.data(), first, last, result.out);
    for (std::int64_t k = first; k < last; ++k) {
        ChannelFilter::InputTime at = filter.inputTimeOf(k);
        double time = static_cast<double>(at.sample) + at.fraction;
        result.expected.push_back(std::polar(30000.0, 2 * std::numbers::pi * f * time / rate));
    }
    return result;
}

// What comes out at `at` Hz of the output, by correlation.
double amplitudeAt(const Through& t, double at, double outputRate) {
    std::complex<double> sum = 0;
    for (std::size_t k = 0; k < t.out.size(); ++k) {
        sum += std::complex<double>(t.out[k]) *
               std::polar(1.0, -2 * std::numbers::pi * at * static_cast<double>(k) / outputRate);
    }
    return std::abs(sum) / static_cast<double>(t.out.size());
}

double db(double gain) {
    return 20 * std::log10(gain);
}

// Measured from the chain's output: a tone in the band keeps its amplitude within ±0.05 dB and,
// at every output, the phase it had at that output's input time within 0.001 rad; a tone that
// would land in the band, an image or a fold, and one 0.7 × width out, are 100 dB down; pieces
// filtered apart join into one pass exactly.
TEST(Resampler, AnyRatePassesTheBandInPhaseAndNothingLandsInIt) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.rate) + " to " + std::to_string(c.output));
        ChannelFilter filter = designChannelAt(c.rate, c.output, c.width, 100, c.halfLate);
        ASSERT_EQ(filter.outputRate(), c.output);
        EXPECT_EQ(filter.resampler.up, c.up);
        EXPECT_EQ(filter.resampler.down, c.down);
        const std::int64_t outputs = 3000;
        for (double f : {0.0, 0.23 * c.width, -0.49 * c.width, 0.5 * c.width}) {
            SCOPED_TRACE(f);
            Through t = through(filter, f, 0, outputs);
            EXPECT_NEAR(db(amplitudeAt(t, f, c.output) / 30000), 0, 0.05);
            double worst = 0;
            for (std::size_t k = 0; k < t.out.size(); ++k) {
                worst = std::max(
                    worst, std::abs(std::arg(std::complex<double>(t.out[k]) / t.expected[k])));
            }
            EXPECT_LT(worst, 0.001);
        }
        // Folds onto the band's edges and middle, the band's own images, and neighbours from
        // 0.7 × width out, within the input's band.
        const double stop = channelStop(c.output, c.width);
        std::vector<double> unwanted = {0.7 * c.width, -0.7 * c.width, 1.3 * c.width};
        for (double lands : {-0.45 * c.width, 0.0, 0.3 * c.width}) {
            for (int n : {1, -1, 2, 5}) {
                double f = lands + n * static_cast<double>(c.output);
                if (std::abs(f) >= stop && std::abs(f) + 412'500 < c.rate / 2.0) {
                    unwanted.push_back(f);
                }
            }
        }
        for (double f : unwanted) {
            SCOPED_TRACE(f);
            Through t = through(filter, f, 0, outputs);
            double lands = std::remainder(f, static_cast<double>(c.output));
            EXPECT_LT(db(amplitudeAt(t, lands, c.output) / 30000), -100);
        }
        Through whole = through(filter, 1234, 0, outputs);
        std::vector<std::complex<float>> joined;
        for (auto [a, b] : {std::pair{0, 1}, {1, 777}, {777, 2001}, {2001, 3000}}) {
            Through piece = through(filter, 1234, a, b);
            joined.insert(joined.end(), piece.out.begin(), piece.out.end());
        }
        EXPECT_EQ(joined, whole.out);
    }
}

// Each output's position in integers: sample × up + phase is k × down, exactly, however far into
// a recording (checked modulo 2^64, with the sample within one of the quotient).
TEST(Resampler, PositionsAreExactAfterAThousandMillionFramesAndMore) {
    Resampler r;
    r.up = 147;
    r.down = 32'000;
    for (std::int64_t k : {std::int64_t{0}, std::int64_t{146}, std::int64_t{1'000'000'000},
                           std::int64_t{1'000'000'007}, std::int64_t{1} << 40}) {
        Resampler::Position p = r.at(k);
        EXPECT_LT(p.phase, r.up);
        EXPECT_EQ(static_cast<std::uint64_t>(p.sample) * r.up + p.phase,
                  static_cast<std::uint64_t>(k) * r.down)
            << k;
        EXPECT_NEAR(static_cast<double>(p.sample), static_cast<double>(k) * r.down / r.up, 1.0);
    }
    // The phases cycle through every one of the 147 before they repeat.
    std::vector<bool> seen(r.up, false);
    for (std::int64_t k = 1'000'000'000; k < 1'000'000'000 + 147; ++k) {
        seen[r.at(k).phase] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 147);
}

}  // namespace
}  // namespace dsp
