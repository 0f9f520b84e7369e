#include "dsp/dc_offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace dsp {
namespace {

constexpr std::uint32_t RATE = 48'000;
constexpr std::int64_t SECONDS = 12;

// A recording of SECONDS of `signal` (16-bit), and the same less the offset found in it.
struct Corrected {
    std::vector<std::complex<double>> input;
    std::vector<std::complex<double>> output;
};

Corrected corrected(const std::function<std::complex<double>(double)>& signal) {
    const std::int64_t frames = RATE * SECONDS;
    std::vector<std::int16_t> iq;
    Corrected c;
    for (std::int64_t n = 0; n < frames; ++n) {
        std::complex<double> z = signal(static_cast<double>(n) / RATE);
        iq.push_back(static_cast<std::int16_t>(std::lround(z.real())));
        iq.push_back(static_cast<std::int16_t>(std::lround(z.imag())));
        c.input.emplace_back(iq[iq.size() - 2], iq.back());
    }
    const std::int64_t b = dcBlockLength(RATE);
    std::vector<BlockSums> blocks;
    for (std::int64_t first = 0; first < frames; first += b) {
        blocks.push_back(blockSums(iq.data() + 2 * first,
                                   static_cast<std::size_t>(std::min(b, frames - first))));
    }
    DcOffset offset(RATE, 0, blocks);
    for (std::int64_t n = 0; n < frames; ++n) {
        c.output.push_back(c.input[static_cast<std::size_t>(n)] -
                           offset.at(static_cast<double>(n)));
    }
    return c;
}

// The amplitude at `f` Hz over seconds [2, 10), away from the ends.
double amplitudeAt(const std::vector<std::complex<double>>& x, double f) {
    std::complex<double> sum = 0;
    for (std::int64_t n = 2 * RATE; n < 10 * RATE; ++n) {
        sum += x[static_cast<std::size_t>(n)] *
               std::polar(1.0, -2 * std::numbers::pi * f * static_cast<double>(n) / RATE);
    }
    return std::abs(sum) / (8.0 * RATE);
}

double db(double gain) {
    return 20 * std::log10(gain);
}

// Measured from what is left: a constant offset is gone to the recording's first and last
// samples, a drift below 1 Hz is 60 dB down, and a tone from 50 Hz out keeps its amplitude
// within ±0.05 dB and its phase within 0.001 rad at every sample.
TEST(DcOffset, TakesOutTheOffsetAndItsDriftAndKeepsEverythingFromFiftyHertz) {
    Corrected constant = corrected([](double) { return std::complex<double>(1200, -700); });
    double worst = 0;
    for (const std::complex<double>& z : constant.output) {
        worst = std::max(worst, std::abs(z));
    }
    EXPECT_LT(worst, 1e-6) << "a constant offset left, at the ends or anywhere";

    for (double f : {0.3, 0.9}) {
        SCOPED_TRACE(f);
        Corrected drift = corrected(
            [&](double t) { return std::polar(2000.0, 2 * std::numbers::pi * f * t) + 300.0; });
        EXPECT_LT(db(amplitudeAt(drift.output, f) / 2000), -60);
    }
    for (double f : {50.0, -50.0, 73.0, 400.0, 3'000.0, -17'000.0}) {
        SCOPED_TRACE(f);
        Corrected tone = corrected([&](double t) {
            return std::polar(8000.0, 2 * std::numbers::pi * f * t) +
                   std::complex<double>(900, 250);
        });
        EXPECT_NEAR(db(amplitudeAt(tone.output, f) / amplitudeAt(tone.input, f)), 0, 0.05);
        double worstPhase = 0;
        for (std::int64_t n = 2 * RATE; n < 10 * RATE; ++n) {
            const auto i = static_cast<std::size_t>(n);
            std::complex<double> sent =
                std::polar(1.0, 2 * std::numbers::pi * f * static_cast<double>(n) / RATE);
            worstPhase = std::max(worstPhase, std::abs(std::arg(tone.output[i] / sent)));
        }
        EXPECT_LT(worstPhase, 0.001);
    }
}

// The estimate at a time depends on the blocks blocksFor names and on no others: given just
// those, it is the same as from the whole recording.
TEST(DcOffset, TheBlocksItNamesAreAllItNeeds) {
    const std::int64_t b = dcBlockLength(RATE);
    std::vector<BlockSums> all;
    for (int k = 0; k < 4000; ++k) {
        BlockSums s;
        s.count = b;
        s.sum[0] = (k * 7919) % 50'000 - 25'000;
        s.sum[1] = (k * 104'729) % 30'000;
        s.moment[0] = s.sum[0] * static_cast<double>(b / 3);
        s.moment[1] = s.sum[1] * static_cast<double>(b / 2);
        all.push_back(s);
    }
    DcOffset whole(RATE, 0, all);
    const double from = 1'000.5 * static_cast<double>(b);
    const double to = 1'400.25 * static_cast<double>(b);
    DcOffset::Blocks need = DcOffset::blocksFor(RATE, from, to);
    DcOffset part(RATE, need.first,
                  std::span(all).subspan(static_cast<std::size_t>(need.first),
                                         static_cast<std::size_t>(need.last - need.first)));
    for (double t = from; t <= to; t += 37.3) {
        EXPECT_EQ(part.at(t), whole.at(t)) << t;
    }
}

}  // namespace
}  // namespace dsp
