// capwav-edit extract, run in scratch folders: each output compared byte for byte with what the
// signal-processing library makes of the same samples, and the edits' rules for the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <tuple>

#include "dsp/channel.h"
#include "dsp/shift.h"
#include "tests/scratch.h"
#include "wav/little_endian.h"

namespace {

using namespace std::chrono;
using testing_support::Scratch;
using Instant = testing_support::TimePoint;

constexpr std::uint32_t RATE = 240'000;
constexpr std::uint32_t CENTRE = 137'500'000;
constexpr std::uint32_t WIDTH = 20'000;
constexpr std::uint64_t FRAMES = 60'000;  // a quarter of a second
const Instant START = Instant{sys_days{2026y / 12 / 22}} + 8h + 30min;

// Two tones and a little of everything between: one at the channel's 2 kHz, one that folds.
std::vector<std::int16_t> samples() {
    std::vector<std::int16_t> iq;
    for (std::uint64_t n = 0; n < FRAMES; ++n) {
        double t = static_cast<double>(n) / RATE;
        double i = 0;
        double q = 0;
        for (auto [f, a] : {std::pair{42'000.0, 9000.0}, {-61'000.0, 5000.0}, {53'000.0, 3000.0}}) {
            i += a * std::cos(2 * std::numbers::pi * f * t);
            q += a * std::sin(2 * std::numbers::pi * f * t);
        }
        iq.push_back(static_cast<std::int16_t>(std::lround(i)));
        iq.push_back(static_cast<std::int16_t>(std::lround(q)));
    }
    return iq;
}

std::string bytesOf(const std::vector<std::int16_t>& iq) {
    std::string bytes;
    for (std::int16_t s : iq) {
        bytes += testing_support::sample16(s);
    }
    return bytes;
}

const std::vector<std::int16_t> IQ = samples();
const std::string REC = testing_support::capwavWave(bytesOf(IQ), RATE, CENTRE, START,
                                                    START + milliseconds{FRAMES * 1000 / RATE});

// What the library makes of frames [first, first + count) of `iq` at `offset`: output k is the
// filtered signal at input frame first + k × D, with the real samples around it and zeros
// beyond the recording; rounded half away from zero and limited.
std::string library(const std::vector<std::int16_t>& iq, std::int64_t offset, std::uint64_t first,
                    std::uint64_t count, double gain = 1) {
    dsp::ChannelFilter filter = dsp::designChannel(RATE, 10, WIDTH);
    std::int64_t outputs = static_cast<std::int64_t>((count + 9) / 10);
    dsp::SampleRange need = dsp::inputFor(filter, 0, outputs);
    std::vector<std::int16_t> span;
    std::int64_t frames = static_cast<std::int64_t>(iq.size() / 2);
    for (std::int64_t n = need.first; n < need.last; ++n) {
        std::int64_t at = n + static_cast<std::int64_t>(first);
        bool inside = at >= 0 && at < frames;
        span.push_back(inside ? iq[2 * at] : 0);
        span.push_back(inside ? iq[2 * at + 1] : 0);
    }
    std::vector<std::complex<float>> shifted(span.size() / 2);
    // The shift's phase counts from the recording's first frame, whatever the span.
    dsp::Shift(offset, RATE)
        .apply(span.data(), shifted.size(), need.first + static_cast<std::int64_t>(first),
               shifted.data());
    std::vector<std::complex<float>> out;
    dsp::ChannelChain(filter, dsp::bestKernel()).run(shifted, 0, outputs, out);
    std::string bytes;
    for (std::complex<float> z : out) {
        for (float x : {z.real(), z.imag()}) {
            float r = std::round(x * static_cast<float>(gain));
            bytes += testing_support::sample16(
                static_cast<std::int32_t>(std::clamp(r, -32768.0f, 32767.0f)));
        }
    }
    return bytes;
}

std::string channelWave(const std::string& data, std::uint32_t centre, Instant start) {
    return testing_support::capwavWave(data, 24'000, centre, start,
                                       start + milliseconds{data.size() / 4 * 1000 / 24'000});
}

TEST(Extract, AChannelIsWhatTheLibraryMakesOfItsSamples) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    testing_support::RunResult result =
        scratch.runEdit({"extract", "pass.wav", "--centre", "137.54M", "--width", "20k"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, testing_support::consoleText(
                                 "pass.137540000Hz.wav: 2026-12-22T08:30:00.000Z to "
                                 "2026-12-22T08:30:00.250Z, 6000 frames, RIFF; 137540000 Hz, "
                                 "24000 Hz from 240000 Hz, peak -11.1 dBFS, RMS -14.2 dBFS\n"));
    const std::string expected = channelWave(library(IQ, 40'000, 0, FRAMES), 137'540'000, START);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("pass.137540000Hz.wav"), expected));

    // One thread gives the same bytes; a gain lifts them.
    ASSERT_EQ(scratch
                  .runEdit({"extract", "pass.wav", "--offset", "40k", "--width", "20k", "--threads",
                            "1", "-o", "one.wav"})
                  .exitStatus,
              0);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("one.wav"), expected));
    ASSERT_EQ(scratch
                  .runEdit({"extract", "pass.wav", "--offset", "40k", "--width", "20k", "--gain",
                            "6.5", "-o", "loud.wav"})
                  .exitStatus,
              0);
    EXPECT_TRUE(testing_support::sameBytes(
        scratch.read("loud.wav"),
        channelWave(library(IQ, 40'000, 0, FRAMES, std::pow(10.0, 6.5 / 20)), 137'540'000, START)));
}

// At the recording's own rate, with a band whose neighbours lie past the recording's own,
// nothing is filtered: with no offset, the recording comes back.
TEST(Extract, AtTheRecordingsOwnRateAndCentreTheRecordingComesBack) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    testing_support::RunResult result =
        scratch.runEdit({"extract", "pass.wav", "--offset", "0", "--width", "200k", "--rate",
                         "240k", "-o", "same.wav"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("same.wav"), REC));
}

TEST(Extract, SeveralChannelsInOneRunAreEachARunOfItsOwn) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    testing_support::RunResult both = scratch.runEdit(
        {"extract", "pass.wav", "--centre", "137.54M", "--offset", "-61k", "--width", "20k"});
    EXPECT_EQ(both.exitStatus, 0) << both.output;
    std::string first = scratch.read("pass.137540000Hz.wav");
    std::string second = scratch.read("pass.137439000Hz.wav");
    ASSERT_EQ(scratch
                  .runEdit({"extract", "pass.wav", "--offset", "-61k", "--width", "20k", "-o",
                            "pass.137439000Hz.wav"})
                  .exitStatus,
              0);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("pass.137439000Hz.wav"), second));
    EXPECT_TRUE(testing_support::sameBytes(
        second, channelWave(library(IQ, -61'000, 0, FRAMES), 137'439'000, START)));
    EXPECT_TRUE(testing_support::sameBytes(
        first, channelWave(library(IQ, 40'000, 0, FRAMES), 137'540'000, START)));
}

// A span's outputs are those of the whole recording at the same instants: a cut then an extract
// gives the same samples but within the filter's reach of each edge, where the cut lacks the
// samples around it.
TEST(Extract, ASpanIsTheWholeRecordingsOutputAtItsInstants) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    ASSERT_EQ(scratch
                  .runEdit({"extract", "pass.wav", "--offset", "40k", "--width", "20k", "--from",
                            "0.05", "--to", "+0.1", "-o", "span.wav"})
                  .exitStatus,
              0);
    const std::string span = scratch.read("span.wav");
    const std::uint64_t first = 12'000;  // 0.05 s
    EXPECT_TRUE(testing_support::sameBytes(
        span,
        channelWave(library(IQ, 40'000, first, 24'000), 137'540'000, START + milliseconds{50})));
    ASSERT_EQ(scratch.runEdit({"cut", "pass.wav", "0.05", "+0.1", "-o", "cut.wav"}).exitStatus, 0);
    ASSERT_EQ(scratch
                  .runEdit({"extract", "cut.wav", "--offset", "40k", "--width", "20k", "-o",
                            "cut-span.wav"})
                  .exitStatus,
              0);
    const std::string fromCut = scratch.read("cut-span.wav");
    ASSERT_EQ(fromCut.size(), span.size());
    // The filter's reach, in output frames: its input margin over the decimation, and one more.
    dsp::ChannelFilter filter = dsp::designChannel(RATE, 10, WIDTH);
    std::size_t reach = static_cast<std::size_t>(-dsp::inputFor(filter, 0, 1).first / 10 + 1);
    std::size_t inner = 218 + 4 * reach;
    ASSERT_LT(2 * inner, span.size());
    EXPECT_TRUE(testing_support::sameBytes(span.substr(inner, span.size() - 2 * inner + 218),
                                           fromCut.substr(inner, span.size() - 2 * inner + 218)));
    EXPECT_NE(span.substr(218, 4), fromCut.substr(218, 4)) << "the edges alike: no history used?";
}

TEST(Extract, WhatIsRefusedSaysWhy) {
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
        int exitStatus;
    } cases[] = {
        {{"extract", "pass.wav", "--offset", "110.001k", "--width", "20k"},
         "pass.wav: the band of 20000 Hz at 137610001 Hz reaches past the recording's own, "
         "240000 Hz wide\n",
         1},
        {{"extract", "pass.wav", "--offset", "-110.001k", "--width", "20k"},
         "pass.wav: the band of 20000 Hz at 137389999 Hz reaches past the recording's own, "
         "240000 Hz wide\n",
         1},
        {{"extract", "pass.wav", "--offset", "0", "--width", "0"},
         "pass.wav: a width of 0 Hz keeps nothing\n",
         1},
        {{"extract", "pass.wav", "--offset", "0", "--width", "200001"},
         "pass.wav: a band of 200001 Hz needs a rate of at least 1.2 times it, and the "
         "recording's is 240000 Hz\n",
         1},
        {{"extract", "pass.wav", "--offset", "0", "--width", "20k", "--rate", "23999"},
         "pass.wav: 23999 Hz is below 1.2 times the band of 20000 Hz: the rate can be from 24000 "
         "to 240000 Hz\n",
         1},
        {{"extract", "pass.wav", "--offset", "0", "--width", "20k", "--rate", "240001"},
         "pass.wav: 240001 Hz is above the recording's own rate: the rate can be from 24000 to "
         "240000 Hz\n",
         1},
        {{"extract", "pass.wav", "--offset", "1", "--rate", "240k", "--dc"},
         "pass.wav: extract needs --width HZ, but for the whole band: --offset 0 --rate 240000\n",
         1},
        {{"extract", "pass.wav", "--offset", "0", "--rate", "120k"},
         "pass.wav: extract needs --width HZ, but for the whole band: --offset 0 --rate 240000\n",
         1},
        {{"extract", "pass.wav", "--offset", "0", "--dc"},
         "capwav-edit: extract needs --width HZ\n",
         2},
        {{"extract", "pass.wav", "--offset", "123.4567k", "--width", "20k"},
         "capwav-edit: an offset must be whole hertz: 123.4567k\n",
         2},
        {{"extract", "bare.wav", "--centre", "137.5M", "--width", "20k"},
         "bare.wav: --centre needs the recording's centre, and it has no binary auxi that gives "
         "one: give --offset\n",
         1},
        {{"extract", "pass.wav", "--offset", "0", "--width", "20k", "--from", "1"},
         "pass.wav: cannot cut from 1 to end: FROM is at or past the end; it runs from "
         "2026-12-22T08:30:00.000Z to 2026-12-22T08:30:00.250Z (0 to 0.250 s)\n",
         1},
        {{"extract", "pass.wav", "--offset", "1", "--offset", "1.0", "--width", "20k"},
         "capwav-edit: two channels would both be pass.137500001Hz.wav\n",
         2},
        {{"extract", "pass.wav", "--offset", "1", "--offset", "2", "--width", "20k", "-o", "x.wav"},
         "capwav-edit: -o names one output, and there are 2 channels\n",
         2},
        {{"extract", "pass.wav", "--width", "20k"},
         "capwav-edit: extract needs --centre FREQ or --offset HZ\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        Scratch scratch;
        scratch.write("pass.wav", REC);
        scratch.write("bare.wav", testing_support::recorderHeader(400) + std::string(400, '\0'));
        testing_support::RunResult result = scratch.runEdit(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(c.said)))
            << result.output;
        EXPECT_EQ(scratch.names(), (std::vector<std::string>{"bare.wav", "pass.wav"}));
    }
}

// A span that is not a whole number of D input frames: its last output frame is there too.
TEST(Extract, ASpanOfPartOfDFramesEndsInAFrameOfItsOwn) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    testing_support::RunResult result =
        scratch.runEdit({"extract", "pass.wav", "--offset", "40k", "--width", "20k", "--to",
                         "0.0041875", "-o", "short.wav"});  // 1005 frames, D = 10
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, testing_support::consoleText(
                                 "short.wav: 2026-12-22T08:30:00.000Z to 2026-12-22T08:30:00.004Z, "
                                 "101 frames, RIFF; 137540000 Hz, 24000 Hz from 240000 Hz, peak "
                                 "-11.1 dBFS, RMS -14.2 dBFS\n"));
    EXPECT_TRUE(testing_support::sameBytes(
        scratch.read("short.wav"), channelWave(library(IQ, 40'000, 0, 1005), 137'540'000, START)));
}

// The values limited to 16 bits are counted on every thread: the count is one thread's.
TEST(Extract, ClippedValuesAreCountedOnEveryThread) {
    constexpr std::uint64_t LOUD_FRAMES = 1'000'000;  // some thirty turns of the threads
    std::vector<std::int16_t> loud;
    for (std::uint64_t n = 0; n < LOUD_FRAMES; ++n) {
        // A tone at the channel whose level swells and fades, so that only its peaks clip.
        double t = static_cast<double>(n) / RATE;
        double a = 12000 + 8000 * std::sin(2 * std::numbers::pi * 3 * t);
        loud.push_back(static_cast<std::int16_t>(
            std::lround(a * std::cos(2 * std::numbers::pi * 40'000 * t))));
        loud.push_back(static_cast<std::int16_t>(
            std::lround(a * std::sin(2 * std::numbers::pi * 40'000 * t))));
    }
    Scratch scratch;
    scratch.write("loud.wav",
                  testing_support::capwavWave(bytesOf(loud), RATE, CENTRE, START, START));
    std::vector<std::string> lines;
    for (const char* threads : {"1", "4"}) {
        testing_support::RunResult result =
            scratch.runEdit({"extract", "loud.wav", "--offset", "40k", "--width", "20k", "--gain",
                             "6", "--threads", threads, "-o", std::string(threads) + ".wav"});
        EXPECT_EQ(result.exitStatus, 0);
        lines.push_back(result.output.substr(result.output.find(", ")));
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0].find(" samples clipped"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(", 0 samples clipped"), std::string::npos) << lines[0];
}

// A recording at `rate` of complex tones, each at its frequency from the centre with its
// amplitude, rounded to 16 bits.
std::string tones(std::uint32_t rate, std::uint64_t frames,
                  const std::vector<std::pair<double, double>>& parts) {
    std::string bytes;
    for (std::uint64_t n = 0; n < frames; ++n) {
        double i = 0;
        double q = 0;
        for (auto [f, a] : parts) {
            double angle = 2 * std::numbers::pi * f * static_cast<double>(n) / rate;
            i += a * std::cos(angle);
            q += a * std::sin(angle);
        }
        bytes += testing_support::sample16(static_cast<std::int32_t>(std::lround(i)));
        bytes += testing_support::sample16(static_cast<std::int32_t>(std::lround(q)));
    }
    return bytes;
}

using testing_support::samplesOf;

// The amplitude of what lies at `f` Hz of samples at `rate`, by correlation, far from the edges.
double amplitudeAt(const std::vector<std::complex<double>>& x, double f, double rate) {
    std::size_t skip = x.size() / 8;
    std::complex<double> sum = 0;
    for (std::size_t k = skip; k + skip < x.size(); ++k) {
        sum += x[k] * std::polar(1.0, -2 * std::numbers::pi * f * static_cast<double>(k) / rate);
    }
    return std::abs(sum) / static_cast<double>(x.size() - 2 * skip);
}

// A channel's neighbours, 0.7 × width and more from its centre, are gone at every rate: the
// default, higher ones where the width used to guard only against folding, and the recording's
// own. Each tone of 30000 is measured where it lands, lifted by 40 dB so that 100 dB down is
// above the 16-bit step; a tone in the band comes through at its level.
TEST(Extract, NeighboursFromSevenTenthsOfTheWidthAreGoneAtEveryRate) {
    struct Case {
        std::uint32_t rate;
        const char* width;
        const char* outputRate;  // or the default
        double tone;             // from the channel's centre
        bool passes;
    } cases[] = {
        {240'000, "20k", nullptr, 14'000, false},  // the default rate, 24 kHz
        {240'000, "16k", "48k", 12'500, false},    // passed at 0 dB before
        {240'000, "16k", "48k", 25'000, false},    // -7.6 dB before
        {240'000, "16k", "48k", 7'900, true},
        {240'000, "16k", "240k", 11'200, false},  // no decimation: a full-rate filter
        {240'000, "16k", "240k", 60'000, false},
        {240'000, "16k", "240k", -7'900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " at " + (c.outputRate ? c.outputRate : "default") +
                     ", a tone at " + std::to_string(c.tone));
        Scratch scratch;
        const std::int64_t offset = -20'000;
        scratch.write("rec.wav",
                      testing_support::capwavWave(tones(c.rate, 48'000, {{offset + c.tone, 30000}}),
                                                  c.rate, CENTRE, START, START));
        std::vector<std::string> arguments = {
            "extract", "rec.wav", "--offset", "-20k",
            "--width", c.width,   "--gain",   c.passes ? "0" : "40",
            "-o",      "out.wav"};
        if (c.outputRate) {
            arguments.insert(arguments.end(), {"--rate", c.outputRate});
        }
        testing_support::RunResult result = scratch.runEdit(arguments);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        const std::string file = scratch.read("out.wav");
        double outRate = wav::u32At(file, 24);
        double lands = std::remainder(c.tone, outRate);
        double level = 20 * std::log10(amplitudeAt(samplesOf(file), lands, outRate) / 30000);
        if (c.passes) {
            EXPECT_NEAR(level, 0, 0.05);
        } else {
            EXPECT_LT(level - 40, -100);
        }
    }
}

// Extracts of adjacent spans that split at a multiple of D, joined, are the whole extract: the
// shift's phase is counted from the recording's first frame.
TEST(Extract, AdjacentSpansJoinIntoTheWhole) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    for (auto [from, to, name] : {std::tuple{"0", "0.125", "a.wav"},
                                  {"0.125", "end", "b.wav"},
                                  {"0", "end", "whole.wav"}}) {
        ASSERT_EQ(scratch
                      .runEdit({"extract", "pass.wav", "--offset", "40.001k", "--width", "20k",
                                "--from", from, "--to", to, "-o", name})
                      .exitStatus,
                  0);
    }
    ASSERT_EQ(scratch.runEdit({"join", "-o", "joined.wav", "a.wav", "b.wav"}).exitStatus, 0);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("joined.wav"), scratch.read("whole.wav")));
}

// A channel whose centre would be at or below 0 Hz is refused; where the recording has no centre
// to set, the channel's auxi still has its times from frames.
TEST(Extract, ACentreThatCannotBeWrittenAndTimesFromFrames) {
    Scratch scratch;
    scratch.write("low.wav", testing_support::capwavWave(bytesOf(IQ), RATE, 50'000, START,
                                                         START + milliseconds{250}));
    testing_support::RunResult below = scratch.runEdit(
        {"extract", "low.wav", "--offset", "-60k", "--width", "16k", "--from", "0.05"});
    EXPECT_EQ(below.exitStatus, 1);
    EXPECT_EQ(below.output, testing_support::consoleText(
                                "low.wav: a channel at -10000 Hz cannot be written: its centre "
                                "must be from 1 to 4294967295 Hz\n"));
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"low.wav"});

    scratch.write("none.wav", testing_support::capwavWave(bytesOf(IQ), RATE, 0, START,
                                                          START + milliseconds{250}));
    testing_support::RunResult span = scratch.runEdit(
        {"extract", "none.wav", "--offset", "40k", "--width", "20k", "--from", "0.05"});
    EXPECT_EQ(span.exitStatus, 0) << span.output;
    EXPECT_TRUE(span.output.starts_with(testing_support::consoleText(
        "none.channel1.wav: 2026-12-22T08:30:00.050Z to 2026-12-22T08:30:00.250Z, 4800 frames, "
        "RIFF; offset 40000 Hz, 24000 Hz from 240000 Hz")))
        << span.output;
    testing_support::WaveTimes times =
        testing_support::readWaveTimes(scratch.read("none.channel1.wav"));
    EXPECT_EQ(times.start, START + milliseconds{50});
    EXPECT_EQ(times.stop, START + milliseconds{250});
}

// A recording whose data ends before its header says, or runs past it, is extracted from what it
// holds, and the line says so.
TEST(Extract, DataThatDoesNotEndWhereTheHeaderSaysIsSaid) {
    Scratch scratch;
    std::string truncated = REC.substr(0, 218 + 4 * 24'000);
    scratch.write("short.wav", truncated);
    testing_support::RunResult result = scratch.runEdit(
        {"extract", "short.wav", "--offset", "40k", "--width", "20k", "-o", "out.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.output.ends_with(
        testing_support::consoleText(", from the 96000 bytes present of the 240000 its header "
                                     "declares\n")))
        << result.output;
    EXPECT_EQ(scratch.read("out.wav").size(), 218u + 4 * 2'400);
}

// The line gives each channel's level; --gain auto puts a weak channel's peak at -1 dBFS.
TEST(Extract, TheLevelOnTheLineAndAnAutomaticGain) {
    Scratch scratch;
    const double weak = 32768 * std::pow(10.0, -55.0 / 20);  // -55 dBFS
    scratch.write("weak.wav", testing_support::capwavWave(
                                  tones(RATE, 120'000, {{42'000, weak}, {-61'000, 20000}}), RATE,
                                  CENTRE, START, START + milliseconds{500}));
    testing_support::RunResult plain = scratch.runEdit(
        {"extract", "weak.wav", "--offset", "40k", "--width", "20k", "-o", "plain.wav"});
    EXPECT_EQ(plain.exitStatus, 0);
    EXPECT_NE(
        plain.output.find(testing_support::consoleText(", peak -55.0 dBFS, RMS -58.0 dBFS\n")),
        std::string::npos)
        << plain.output;
    testing_support::RunResult automatic =
        scratch.runEdit({"extract", "weak.wav", "--offset", "40k", "--width", "20k", "--gain",
                         "auto", "-o", "auto.wav"});
    EXPECT_EQ(automatic.exitStatus, 0);
    // The strong neighbour's step at the recording's ends, which the line's level leaves out, is
    // the loudest the channel writes: the gain puts that at -1 dBFS, and nothing is clipped.
    EXPECT_NE(automatic.output.find(", gain +29.0 dB, peak -26.0 dBFS, RMS -29.0 dBFS"),
              std::string::npos)
        << automatic.output;
    EXPECT_EQ(automatic.output.find("clipped"), std::string::npos) << automatic.output;
    std::vector<std::complex<double>> out = samplesOf(scratch.read("auto.wav"));
    double peak = 0;
    for (const std::complex<double>& z : out) {
        peak = std::max({peak, std::abs(z.real()), std::abs(z.imag())});
    }
    EXPECT_NEAR(20 * std::log10(peak / 32768), -1, 0.1);

    testing_support::RunResult silent = scratch.runEdit(
        {"extract", "weak.wav", "--offset", "40k", "--width", "20k", "--gain", "-1000"});
    EXPECT_EQ(silent.exitStatus, 2);
    EXPECT_TRUE(silent.output.starts_with(
        testing_support::consoleText("capwav-edit: a gain of -1000 dB leaves every sample 0\n")))
        << silent.output;
}

// All the channels are open together; one that cannot be made leaves nothing of itself, and the
// others are committed.
TEST(Extract, AChannelThatFailsLeavesTheOthers) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    std::filesystem::create_directory(scratch.path("pass.137540000Hz.wav"));
    testing_support::RunResult result =
        scratch.runEdit({"extract", "pass.wav", "--offset", "40k", "--offset", "-61k", "--width",
                         "20k", "--replace"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(result.output.starts_with(
        testing_support::consoleText("pass.137540000Hz.wav: could not be created: ")))
        << result.output;
    EXPECT_TRUE(result.output.ends_with(testing_support::consoleText(
        "pass.137439000Hz.wav: 2026-12-22T08:30:00.000Z to 2026-12-22T08:30:00.250Z, 6000 "
        "frames, RIFF; 137439000 Hz, 24000 Hz from 240000 Hz, peak -16.3 dBFS, RMS -19.3 "
        "dBFS\n")))
        << result.output;
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path("pass.137540000Hz.wav")));
    EXPECT_TRUE(testing_support::sameBytes(
        scratch.read("pass.137439000Hz.wav"),
        channelWave(library(IQ, -61'000, 0, FRAMES), 137'439'000, START)));
}

// Rates that are not the recording's ÷ a whole number, measured from the output: a tone in the
// band at its level and, at chosen frames, at the phase it had at that frame's input time
// k × R ÷ RATE; tones that fold or image into the band 100 dB down; the frame count
// ceil(frames × RATE ÷ R) and the times from it.
TEST(Extract, AnyRateKeepsTheBandInPhaseAndNothingLandsInIt) {
    struct Case {
        std::uint32_t rate;
        std::uint64_t frames;  // a quarter of a second
        const char* outputRate;
        const char* width;
        double inBand;                 // from the channel's centre
        std::vector<double> unwanted;  // each landing within the band
        const char* line;
    } cases[] = {
        {2'048'000,
         512'000,
         "48000",
         "40k",
         13'000,
         {61'000, -79'000, 35'000},
         "out.wav: 2026-12-22T08:30:00.000Z to 2026-12-22T08:30:00.250Z, 12000 frames, RIFF; "
         "137800000 Hz, 48000 Hz from 2048000 Hz"},
        {2'400'000,
         600'000,
         "11025",
         "9k",
         -2'500,
         {9'000, -14'000, 11'025 + 1'000},
         "out.wav: 2026-12-22T08:30:00.000Z to 2026-12-22T08:30:00.250Z, 2757 frames, RIFF; "
         "137800000 Hz, 11025 Hz from 2400000 Hz"},
    };
    const std::int64_t offset = 300'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.outputRate) + " from " + std::to_string(c.rate));
        const double outRate = std::stod(c.outputRate);
        Scratch scratch;
        scratch.write("tone.wav", testing_support::capwavWave(
                                      tones(c.rate, c.frames, {{offset + c.inBand, 20000}}), c.rate,
                                      CENTRE, START, START));
        testing_support::RunResult result =
            scratch.runEdit({"extract", "tone.wav", "--offset", "300k", "--width", c.width,
                             "--rate", c.outputRate, "-o", "out.wav"});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(c.line)))
            << result.output;
        std::vector<std::complex<double>> out = samplesOf(scratch.read("out.wav"));
        EXPECT_NEAR(20 * std::log10(amplitudeAt(out, c.inBand, outRate) / 20000), 0, 0.05);
        for (std::size_t k : {out.size() / 4, out.size() / 2 + 7, 3 * out.size() / 4 + 1}) {
            // Input time k × R ÷ RATE, in frames, exactly as a fraction.
            const double time = static_cast<double>(k) * c.rate / outRate;
            const double sent = 2 * std::numbers::pi * c.inBand * time / c.rate;
            EXPECT_LT(std::abs(std::arg(out[k] * std::polar(1.0, -sent))), 0.001) << "frame " << k;
        }
        for (double f : c.unwanted) {
            SCOPED_TRACE(f);
            scratch.write("fold.wav", testing_support::capwavWave(
                                          tones(c.rate, c.frames, {{offset + f, 30000}}), c.rate,
                                          CENTRE, START, START));
            ASSERT_EQ(scratch
                          .runEdit({"extract", "fold.wav", "--offset", "300k", "--width", c.width,
                                    "--rate", c.outputRate, "--gain", "40", "-o", "fold-out.wav"})
                          .exitStatus,
                      0);
            double lands = std::remainder(f, outRate);
            double level = 20 * std::log10(amplitudeAt(samplesOf(scratch.read("fold-out.wav")),
                                                       lands, outRate) /
                                           30000);
            EXPECT_LT(level - 40, -100);
        }
    }
}

// Channels at one rate that is not a whole factor, from one read on four threads: each is the
// same as its own run on one thread.
TEST(Extract, ChannelsAtAnyRateAreEachTheirOwnRunOnAnyThreads) {
    Scratch scratch;
    const std::uint32_t rate = 2'048'000;
    scratch.write("band.wav",
                  testing_support::capwavWave(
                      tones(rate, 300'000, {{-290'000, 9000}, {412'000, 7000}, {100'000, 12000}}),
                      rate, CENTRE, START, START));
    ASSERT_EQ(scratch
                  .runEdit({"extract", "band.wav", "--offset", "-300k", "--offset", "412.5k",
                            "--width", "25k", "--rate", "44100", "--threads", "4"})
                  .exitStatus,
              0);
    for (auto [offset, name] :
         {std::pair{"-300k", "band.137200000Hz.wav"}, {"412.5k", "band.137912500Hz.wav"}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(scratch
                      .runEdit({"extract", "band.wav", "--offset", offset, "--width", "25k",
                                "--rate", "44100", "--threads", "1", "-o", "alone.wav"})
                      .exitStatus,
                  0);
        EXPECT_TRUE(testing_support::sameBytes(scratch.read(name), scratch.read("alone.wav")));
    }
}

// A recording of tones at `parts` on a strong DC offset.
std::string onOffset(std::uint32_t rate, std::uint64_t frames,
                     const std::vector<std::pair<double, double>>& parts, std::complex<double> dc) {
    std::string bytes = tones(rate, frames, parts);
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        for (auto [place, add] : {std::pair{at, dc.real()}, {at + 2, dc.imag()}}) {
            auto value =
                static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[place]) |
                                          static_cast<std::uint8_t>(bytes[place + 1]) << 8);
            bytes.replace(place, 2,
                          testing_support::sample16(static_cast<std::int32_t>(value + add)));
        }
    }
    return bytes;
}

// --dc on a recording with a strong offset: in a channel that holds the recording's centre, and in
// the whole band at its own rate, the offset is 60 dB down and a tone keeps its level; the thread
// count changes nothing.
TEST(Extract, DcRemovedTakesOutTheSpikeAndKeepsTheRest) {
    Scratch scratch;
    const std::complex<double> dc(2400, -1800);  // 3000: -20.8 dBFS
    scratch.write("dc.wav",
                  testing_support::capwavWave(onOffset(RATE, 2 * RATE, {{3'000, 8000}}, dc), RATE,
                                              CENTRE, START, START));
    struct Case {
        std::vector<std::string> arguments;
        double outRate;
        double toneAt;  // where the tone lies in the output
    } cases[] = {
        {{"--offset", "0", "--width", "20k"}, 24'000, 3'000},
        {{"--offset", "5k", "--width", "20k", "--rate", "30k"}, 30'000, -2'000},
        {{"--offset", "0", "--rate", "240k"}, 240'000, 3'000},
        // At a rate no whole factor gives, through the resampler, off the centre.
        {{"--offset", "5k", "--width", "20k", "--rate", "44100"}, 44'100, -2'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[1] + (c.arguments.size() > 4 ? " " + c.arguments[5] : ""));
        std::vector<std::string> plain = {"extract", "dc.wav"};
        plain.insert(plain.end(), c.arguments.begin(), c.arguments.end());
        std::vector<std::string> removed = plain;
        removed.insert(removed.end(), {"--dc", "--threads", "1", "-o", "removed.wav"});
        plain.insert(plain.end(), {"-o", "plain.wav"});
        ASSERT_EQ(scratch.runEdit(plain).exitStatus, 0);
        testing_support::RunResult result = scratch.runEdit(removed);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find(", DC removed, peak "), std::string::npos) << result.output;
        std::vector<std::complex<double>> before = samplesOf(scratch.read("plain.wav"));
        std::vector<std::complex<double>> after = samplesOf(scratch.read("removed.wav"));
        double offsetBefore = amplitudeAt(before, c.toneAt - 3'000, c.outRate);
        double offsetAfter = amplitudeAt(after, c.toneAt - 3'000, c.outRate);
        EXPECT_NEAR(offsetBefore, std::abs(dc), 0.01 * std::abs(dc));
        EXPECT_LT(20 * std::log10(offsetAfter / offsetBefore), -60);
        EXPECT_NEAR(20 * std::log10(amplitudeAt(after, c.toneAt, c.outRate) /
                                    amplitudeAt(before, c.toneAt, c.outRate)),
                    0, 0.05);
        removed[removed.size() - 3] = "3";
        removed.back() = "three.wav";
        ASSERT_EQ(scratch.runEdit(removed).exitStatus, 0);
        EXPECT_TRUE(
            testing_support::sameBytes(scratch.read("three.wav"), scratch.read("removed.wav")));
    }
}

// --dc where its blocks and bands meet their edges: a span that starts and stops inside the
// offset's 1/400 s blocks has the offset out at its very ends, a channel whose band misses the
// recording's centre is what it is without --dc, and a recording too slow for the blocks is
// refused.
TEST(Extract, DcAtTheEdgesOfItsBlocksAndBands) {
    Scratch scratch;
    const std::complex<double> dc(2400, -1800);
    scratch.write("dc.wav",
                  testing_support::capwavWave(onOffset(RATE, 2 * RATE, {{3'000, 8000}}, dc), RATE,
                                              CENTRE, START, START));
    ASSERT_EQ(scratch
                  .runEdit({"extract", "dc.wav", "--offset", "0", "--width", "20k", "--dc",
                            "--from", "0.5012", "--to", "+0.5", "-o", "span.wav"})
                  .exitStatus,
              0);
    std::vector<std::complex<double>> span = samplesOf(scratch.read("span.wav"));
    ASSERT_GE(span.size(), 12'000u);
    // The mean over whole periods of the 3 kHz tone (8 samples at 24 kHz) is what is left of the
    // offset: in the first and the last 5 ms.
    for (std::size_t from : {std::size_t{0}, span.size() - 120}) {
        std::complex<double> mean = 0;
        for (std::size_t k = from; k < from + 120; ++k) {
            mean += span[k] / 120.0;
        }
        EXPECT_LT(std::abs(mean), 3) << "at " << from;  // 60 dB under 3000
    }

    for (const char* dcOrNot : {"", "--dc"}) {
        std::vector<std::string> arguments = {
            "extract", "dc.wav", "--offset", "15k",
            "--width", "20k",    "-o",       dcOrNot[0] ? "dc15.wav" : "plain15.wav"};
        if (dcOrNot[0]) {
            arguments.push_back(dcOrNot);
        }
        ASSERT_EQ(scratch.runEdit(arguments).exitStatus, 0);
    }
    std::vector<std::complex<double>> plain = samplesOf(scratch.read("plain15.wav"));
    std::vector<std::complex<double>> removed = samplesOf(scratch.read("dc15.wav"));
    ASSERT_EQ(plain.size(), removed.size());
    double most = 0;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        most = std::max(most, std::abs(plain[k] - removed[k]));
    }
    EXPECT_LE(most, 1.5);  // the rounding of a value 100 dB down, at the most

    scratch.write("slow.wav", testing_support::capwavWave(std::string(4 * 399, '\0'), 399, CENTRE,
                                                          START, START + 1s));
    testing_support::RunResult slow =
        scratch.runEdit({"extract", "slow.wav", "--offset", "0", "--rate", "399", "--dc"});
    EXPECT_EQ(slow.exitStatus, 1);
    EXPECT_EQ(slow.output, testing_support::consoleText(
                               "slow.wav: --dc needs a rate of at least 400 Hz, to tell a drift "
                               "below 1 Hz from 50 Hz\n"));
}

// --swap-iq gives what a recording whose I and Q were swapped by hand gives, for a channel and
// for the whole band; without the corrections, the whole band at its own rate is the recording.
TEST(Extract, SwappedIqIsTheHandSwappedRecordingsExtract) {
    std::vector<std::int16_t> swapped = IQ;
    for (std::size_t i = 0; i < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    const std::string handSwapped = testing_support::capwavWave(
        bytesOf(swapped), RATE, CENTRE, START, START + milliseconds{FRAMES * 1000 / RATE});
    Scratch scratch;
    scratch.write("pass.wav", REC);
    scratch.write("swapped.wav", handSwapped);
    for (std::vector<std::string> channel :
         {std::vector<std::string>{"--offset", "-42k", "--width", "20k", "--rate", "25k"},
          {"--offset", "0", "--rate", "240k"}}) {
        SCOPED_TRACE(channel[1]);
        std::vector<std::string> fixed = {"extract", "pass.wav", "--swap-iq", "-o", "fixed.wav"};
        std::vector<std::string> byHand = {"extract", "swapped.wav", "-o", "by-hand.wav"};
        fixed.insert(fixed.end(), channel.begin(), channel.end());
        byHand.insert(byHand.end(), channel.begin(), channel.end());
        testing_support::RunResult result = scratch.runEdit(fixed);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find(", I/Q swapped, peak "), std::string::npos) << result.output;
        ASSERT_EQ(scratch.runEdit(byHand).exitStatus, 0);
        EXPECT_TRUE(
            testing_support::sameBytes(scratch.read("fixed.wav"), scratch.read("by-hand.wav")));
        if (channel[1] == "-42k") {
            // The mirror: the recording's tone of 9000 at +42 kHz is the channel's at 0 Hz.
            EXPECT_NEAR(amplitudeAt(samplesOf(scratch.read("fixed.wav")), 0, 25'000), 9000, 5);
        }
    }
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("fixed.wav"), handSwapped));
    ASSERT_EQ(
        scratch
            .runEdit({"extract", "pass.wav", "--offset", "0", "--rate", "240k", "-o", "same.wav"})
            .exitStatus,
        0);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("same.wav"), REC));
}

}  // namespace
