#include "dsp/channel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "dsp/filter_design.h"
#include "dsp/shift.h"

namespace dsp {
namespace {

double db(double gain) {
    return 20 * std::log10(gain);
}

struct Design {
    std::uint32_t rate;
    unsigned decimation;
    double width;
};

// The common radios' rates at the default decimation for a 16 kHz channel (the largest that
// keeps 1.2 × width), decimations below it, none at all, and a few of every stage's kind.
const Design DESIGNS[] = {
    {2'048'000, 100, 16'000},   {2'400'000, 125, 16'000},  {2'500'000, 125, 16'000},
    {3'200'000, 160, 16'000},   {8'000'000, 400, 16'000},  {10'000'000, 500, 16'000},
    {20'000'000, 1000, 16'000}, {2'400'000, 50, 16'000},   {2'400'000, 10, 16'000},
    {2'400'000, 1, 16'000},     {240'000, 1, 100'000},     {2'400'000, 50, 40'000},
    {2'000'000, 50, 32'000},    {10'000'000, 40, 200'000}, {96'000, 2, 40'000},
    {144'000, 3, 40'000},       {336'000, 7, 40'000},      {240'000, 8, 20'000},
};

// The cascade's response over a grid fine enough for the narrowest lobe of any stage, in double
// precision: flat within ±0.05 dB across the band kept, and at least 100 dB down everywhere from
// 0.7 × width out to the input's Nyquist, which holds every region that any stage folds into
// the channel as well as the channel's neighbours.
TEST(ChannelDesign, PassbandFlatAndEverythingFromSevenTenthsOfTheWidthDown) {
    for (const Design& d : DESIGNS) {
        SCOPED_TRACE(std::to_string(d.rate) + " / " + std::to_string(d.decimation) + ", " +
                     std::to_string(d.width));
        ChannelFilter filter = designChannel(d.rate, d.decimation, d.width);
        ASSERT_EQ(filter.decimation(), d.decimation);
        double step = d.rate / 2.0;
        double rate = d.rate;
        for (const Stage& stage : filter.stages) {
            step = std::min(step, rate / (8.0 * static_cast<double>(stage.taps.size())));
            rate /= stage.decimation;
        }
        double worstPass = 0;
        for (double f = 0; f <= d.width / 2; f += std::min(step, d.width / 400)) {
            worstPass = std::max(worstPass, std::abs(db(cascadeGain(filter, f))));
        }
        EXPECT_LE(worstPass, 0.05);
        double worstStop = -1000;
        double worstAt = 0;
        for (double f = 0.7 * d.width; f <= d.rate / 2.0; f += step) {
            double gain = db(cascadeGain(filter, f));
            if (gain > worstStop) {
                worstStop = gain;
                worstAt = f;
            }
        }
        if (0.7 * d.width < d.rate / 2.0) {
            EXPECT_LE(worstStop, -100) << "at " << worstAt << " Hz";
        }
        for (const Stage& stage : filter.stages) {
            EXPECT_EQ(stage.taps.size() % 2, 1u) << "a stage of even length";
            EXPECT_TRUE(!stage.halfBand || stage.decimation == 2);
        }
    }
    // The whole band kept at the recording's rate: nothing to filter.
    EXPECT_TRUE(designChannel(240'000, 1, 200'000).stages.empty());
    // 2.4 Msps to 48 kHz: a half-band, then 25 as 5 × 5.
    ChannelFilter filter = designChannel(2'400'000, 50, 40'000);
    ASSERT_EQ(filter.stages.size(), 3u);
    EXPECT_EQ(filter.stages[1].decimation, 5u);
    EXPECT_EQ(filter.stages[2].decimation, 5u);
    const std::vector<double>& half = filter.stages[0].taps;
    std::size_t middle = (half.size() - 1) / 2;
    for (std::size_t t = 0; t < half.size(); ++t) {
        if (t != middle && (t % 2) == (middle % 2)) {
            EXPECT_EQ(half[t], 0.0) << t;
        }
        EXPECT_EQ(half[t], half[half.size() - 1 - t]) << "not symmetric at " << t;
    }
}

// A tone of amplitude 8000 at `offset` + `f` from the input, shifted and filtered: what comes out
// at frequency `at` of the output, by correlation over the output samples, and their count.
struct Measured {
    double amplitude;
    std::vector<std::complex<float>> out;
};

Measured through(const ChannelFilter& filter, std::int64_t offset, double f, double at,
                 std::int64_t outputs, Kernel kernel = bestKernel()) {
    SampleRange range = inputFor(filter, 0, outputs);
    std::vector<std::int16_t> iq;
    double rate = filter.inputRate;
    for (std::int64_t n = range.first; n < range.last; ++n) {
        double angle = 2 * std::numbers::pi * (static_cast<double>(offset) + f) * n / rate;
        iq.push_back(static_cast<std::int16_t>(std::lround(8000 * std::cos(angle))));
        iq.push_back(static_cast<std::int16_t>(std::lround(8000 * std::sin(angle))));
    }
    Shift shift(offset, filter.inputRate);
    std::vector<std::complex<float>> shifted(iq.size() / 2);
    shift.apply(iq.data(), shifted.size(), range.first, shifted.data());
    ChannelChain chain(filter, kernel);
    Measured measured;
    chain.run(shifted, 0, outputs, measured.out);
    std::complex<double> sum = 0;
    double outRate = filter.outputRate();
    for (std::size_t k = 0; k < measured.out.size(); ++k) {
        sum += std::complex<double>(measured.out[k]) *
               std::polar(1.0, -2 * std::numbers::pi * at * static_cast<double>(k) / outRate);
    }
    measured.amplitude = std::abs(sum) / static_cast<double>(measured.out.size());
    return measured;
}

TEST(ChannelChain, ATonePassesAtItsOffsetAndOneThatWouldFoldDoesNot) {
    ChannelFilter filter = designChannel(2'400'000, 50, 40'000);
    const std::int64_t offset = 412'500;
    for (double f : {0.0, 7'000.0, -19'000.0, 20'000.0}) {
        SCOPED_TRACE(f);
        Measured m = through(filter, offset, f, f, 4800);
        EXPECT_NEAR(db(m.amplitude / 8000), 0, 0.05);
    }
    // Tones that fold into the band kept: at 48 kHz, 28 kHz lands on -20 kHz, 40 kHz on -8 kHz;
    // 610 kHz from the input's centre lands on 10 kHz.
    for (double f : {28'000.0, 40'000.0, -30'000.0, 197'500.0}) {
        SCOPED_TRACE(f);
        double lands = std::remainder(f, 48'000.0);
        Measured m = through(filter, offset, f, lands, 4800);
        // 8000 at -100 dB is 0.08: the float arithmetic's own floor is far below it.
        EXPECT_LT(db(m.amplitude / 8000), -100);
    }
}

// Ranges filtered apart, with the real samples before them as history, join into exactly one
// pass; the chain on the fastest kernels within ±1 of the plain ones on every 16-bit sample.
TEST(ChannelChain, PiecesJoinIntoOnePassAndKernelsAgree) {
    ChannelFilter filter = designChannel(2'400'000, 50, 40'000);
    Measured whole = through(filter, 412'500, 3'000, 3'000, 2000);
    ChannelChain chain(filter, bestKernel());
    Shift shift(412'500, 2'400'000);
    // The same input, made for the whole range, cut into pieces.
    SampleRange all = inputFor(filter, 0, 2000);
    std::vector<std::int16_t> iq;
    for (std::int64_t n = all.first; n < all.last; ++n) {
        double angle = 2 * std::numbers::pi * 415'500.0 * n / 2'400'000;
        iq.push_back(static_cast<std::int16_t>(std::lround(8000 * std::cos(angle))));
        iq.push_back(static_cast<std::int16_t>(std::lround(8000 * std::sin(angle))));
    }
    std::vector<std::complex<float>> joined;
    const std::int64_t cuts[] = {0, 1, 700, 1333, 2000};
    for (std::size_t p = 0; p + 1 < std::size(cuts); ++p) {
        SampleRange need = inputFor(filter, cuts[p], cuts[p + 1]);
        std::vector<std::complex<float>> shifted(static_cast<std::size_t>(need.last - need.first));
        shift.apply(iq.data() + 2 * (need.first - all.first), shifted.size(), need.first,
                    shifted.data());
        std::vector<std::complex<float>> out;
        chain.run(shifted, cuts[p], cuts[p + 1], out);
        joined.insert(joined.end(), out.begin(), out.end());
    }
    ASSERT_EQ(joined.size(), whole.out.size());
    for (std::size_t k = 0; k < joined.size(); ++k) {
        ASSERT_EQ(joined[k], whole.out[k]) << "output " << k;
    }
    Measured plain = through(filter, 412'500, 3'000, 3'000, 2000, plainKernel());
    for (std::size_t k = 0; k < plain.out.size(); ++k) {
        EXPECT_LE(std::abs(std::lround(plain.out[k].real()) - std::lround(whole.out[k].real())), 1);
        EXPECT_LE(std::abs(std::lround(plain.out[k].imag()) - std::lround(whole.out[k].imag())), 1);
    }
}

// The shift's phase is kept in integers: a tone at the offset comes out at 0 Hz, its phase the
// same after 10^9 samples as at the start.
TEST(Shift, ATurnAfterAThousandMillionSamplesIsExact) {
    const std::uint32_t rate = 2'400'000;
    Shift shift(412'500, rate);
    EXPECT_EQ(shift.phaseOf(0), 0u);
    EXPECT_EQ(shift.phaseOf(1), 412'500u);
    EXPECT_EQ(shift.phaseOf(1'000'000'000),
              static_cast<std::uint32_t>(412'500ull * 1'000'000'000 % rate));
    EXPECT_EQ(shift.phaseOf(-1), rate - 412'500u);
    Shift negative(-250'000, rate);
    EXPECT_EQ(negative.phaseOf(3), (rate - 250'000u) * 3 % rate);
    // A tone at the offset, sampled far into a long recording: it stays at 0 Hz, phase 0. An
    // offset on a round grid repeats its phases within a short table (250 kHz: every 48 samples);
    // one off it, never.
    for (std::uint64_t offset : {250'000ull, 412'501ull}) {
        Shift shift(static_cast<std::int64_t>(offset), rate);
        for (std::int64_t n0 :
             {std::int64_t{0}, std::int64_t{1'000'000'000} - 3, std::int64_t{1} << 40}) {
            std::vector<std::int16_t> iq;
            for (std::int64_t n = n0; n < n0 + 3000; ++n) {
                double turn =
                    static_cast<double>(offset * static_cast<std::uint64_t>(n) % rate) / rate;
                iq.push_back(static_cast<std::int16_t>(
                    std::lround(30000 * std::cos(2 * std::numbers::pi * turn))));
                iq.push_back(static_cast<std::int16_t>(
                    std::lround(30000 * std::sin(2 * std::numbers::pi * turn))));
            }
            std::vector<std::complex<float>> out(3000);
            shift.apply(iq.data(), out.size(), n0, out.data());
            for (const std::complex<float>& sample : out) {
                ASSERT_NEAR(sample.real(), 30000, 2.0) << offset << " Hz from " << n0;
                ASSERT_NEAR(sample.imag(), 0, 2.0) << offset << " Hz from " << n0;
            }
        }
    }
}

}  // namespace
}  // namespace dsp
