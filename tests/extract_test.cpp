// capwav-edit extract, run in scratch folders: each output compared byte for byte with what the
// signal-processing library makes of the same samples, and the edits' rules for the rest.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "dsp/channel.h"
#include "dsp/shift.h"
#include "tests/scratch.h"

namespace {

using namespace std::chrono;
using testing_support::Scratch;
using Instant = testing_support::TimePoint;

// The rate, WIDTH and the decimation of 10 in library() hang together: 1.2 times the 20000 Hz band
// is 24000 Hz, which is 240000 / 10. Change one and the expected file names, console lines and
// helpers below must change with it.
constexpr std::uint32_t RATE = 240'000;
constexpr std::uint32_t CENTRE = 137'500'000;
// library() designs its filter from this, while the commands spell the width out as 20k; the two
// must stay equal for the bytes to match.
constexpr std::uint32_t WIDTH = 20'000;
constexpr std::uint64_t FRAMES = 60'000;  // a quarter of a second
// The expected console lines contain this instant as literal text, so it cannot move without them.
const Instant START = Instant{sys_days{2026y / 12 / 22}} + 8h + 30min;

// Two tones and a little of everything between: one at the channel's 2 kHz, one that folds.
std::vector<std::int16_t> samples() {
    std::vector<std::int16_t> iq;
    for (std::uint64_t n = 0; n < FRAMES; ++n) {
        double t = static_cast<double>(n) / RATE;
        double i = 0;
        double q = 0;
        // The amplitudes add up to at most 17000, so the sum fits 16 bits and nothing clips in the
        // source. Seen from a channel at 40 kHz, the tones lie at 2, -101 and 13 kHz; at 24000 Hz
        // out, the last is past the 12 kHz limit and would fold to -11 kHz if the filter let it
        // through. A negative frequency turns the other way through the sign of the sine.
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

// IQ must stay above REC: globals of one file are initialised in the order they are written, and
// REC is built from IQ's samples.
const std::vector<std::int16_t> IQ = samples();
const std::string REC = testing_support::capwavWave(bytesOf(IQ), RATE, CENTRE, START,
                                                    START + milliseconds{FRAMES * 1000 / RATE});

// What the library makes of frames [first, first + count) of `iq` at `offset`: output k is the
// filtered signal at input frame first + k × D, with the real samples around it and zeros
// beyond the recording; rounded half away from zero and limited.
std::string library(const std::vector<std::int16_t>& iq, std::int64_t offset, std::uint64_t first,
                    std::uint64_t count, double gain = 1) {
    // The decimation is fixed at 10, so this helper can only stand for runs whose output rate is
    // 24000 Hz.
    dsp::ChannelFilter filter = dsp::designChannel(RATE, 10, WIDTH);
    // Rounded up, so that a last part of ten input frames still gives an output: 60000 frames give
    // 6000, and 1005 give 101.
    std::int64_t outputs = static_cast<std::int64_t>((count + 9) / 10);
    // The range is counted from the span's first frame and begins below zero, since the filter
    // also needs input from before its first output.
    dsp::SampleRange need = dsp::inputFor(filter, 0, outputs);
    std::vector<std::int16_t> span;
    std::int64_t frames = static_cast<std::int64_t>(iq.size() / 2);
    for (std::int64_t n = need.first; n < need.last; ++n) {
        // Back to a frame number of the whole recording. With first = 12000, a negative n finds
        // real samples from before the span; with first = 0 it falls outside and becomes zeros.
        std::int64_t at = n + static_cast<std::int64_t>(first);
        // The test is against the whole recording's length, not against count, so a span that ends
        // early still sees the samples that follow it.
        bool inside = at >= 0 && at < frames;
        span.push_back(inside ? iq[2 * at] : 0);
        span.push_back(inside ? iq[2 * at + 1] : 0);
    }
    std::vector<std::complex<float>> shifted(span.size() / 2);
    // The shift counts frames from the span's start, as need.first does. For the span at frame
    // 12000 that agrees with counting from the recording's start, because 40000 Hz makes exactly
    // 2000 turns in 12000 frames at 240000 Hz.
    dsp::Shift(offset, RATE).apply(span.data(), shifted.size(), need.first, shifted.data());
    std::vector<std::complex<float>> out;
    dsp::ChannelChain(filter, dsp::bestKernel()).run(shifted, 0, outputs, out);
    std::string bytes;
    for (std::complex<float> z : out) {
        for (float x : {z.real(), z.imag()}) {
            // The gain is applied before rounding, and the limit comes before the conversion to an
            // integer, so a value beyond 16 bits sticks at the nearest end instead of wrapping.
            float r = std::round(x * static_cast<float>(gain));
            bytes += testing_support::sample16(
                static_cast<std::int32_t>(std::clamp(r, -32768.0f, 32767.0f)));
        }
    }
    return bytes;
}

// The end time is worked out from the data at 4 bytes a frame and cut to whole milliseconds: 6000
// frames give 250 ms, and 101 frames give 4 ms, not 4.2.
std::string channelWave(const std::string& data, std::uint32_t centre, Instant start) {
    return testing_support::capwavWave(data, 24'000, centre, start,
                                       start + milliseconds{data.size() / 4 * 1000 / 24'000});
}

TEST(Extract, AChannelIsWhatTheLibraryMakesOfItsSamples) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    // A centre of 137.54 MHz is 40 kHz above the recording's 137.5 MHz, so this run and the later
    // ones with --offset 40k must select the same channel. No -o is given, so the output's name
    // comes from the input's name and the channel's centre.
    testing_support::RunResult result =
        scratch.runEdit({"extract", "pass.wav", "--centre", "137.54M", "--width", "20k"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, testing_support::consoleText(
                                 "pass.137540000Hz.wav: 2026-12-22T08:30:00.000Z to "
                                 "2026-12-22T08:30:00.250Z, 6000 frames, RIFF; 137540000 Hz, "
                                 "24000 Hz from 240000 Hz\n"));
    const std::string expected = channelWave(library(IQ, 40'000, 0, FRAMES), 137'540'000, START);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("pass.137540000Hz.wav"), expected));

    // One thread gives the same bytes; a gain lifts them.
    ASSERT_EQ(scratch
                  .runEdit({"extract", "pass.wav", "--offset", "40k", "--width", "20k", "--threads",
                            "1", "-o", "one.wav"})
                  .exitStatus,
              0);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("one.wav"), expected));
    // The gain is in decibels of amplitude: 6.5 dB is 10^(6.5 / 20), about 2.11 times.
    ASSERT_EQ(scratch
                  .runEdit({"extract", "pass.wav", "--offset", "40k", "--width", "20k", "--gain",
                            "6.5", "-o", "loud.wav"})
                  .exitStatus,
              0);
    EXPECT_TRUE(testing_support::sameBytes(
        scratch.read("loud.wav"),
        channelWave(library(IQ, 40'000, 0, FRAMES, std::pow(10.0, 6.5 / 20)), 137'540'000, START)));
}

// At the recording's own rate nothing is filtered: with no offset, the recording comes back.
TEST(Extract, AtTheRecordingsOwnRateAndCentreTheRecordingComesBack) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    // A rate of 240k divides the recording's rate by 1, so there is no decimation either.
    testing_support::RunResult result =
        scratch.runEdit({"extract", "pass.wav", "--offset", "0", "--width", "20k", "--rate", "240k",
                         "-o", "same.wav"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // The whole file is compared, header included, so the centre, the rate and both times must
    // come through as well as the samples.
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("same.wav"), REC));
}

TEST(Extract, SeveralChannelsInOneRunAreEachARunOfItsOwn) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    testing_support::RunResult both = scratch.runEdit(
        {"extract", "pass.wav", "--centre", "137.54M", "--offset", "-61k", "--width", "20k"});
    EXPECT_EQ(both.exitStatus, 0) << both.output;
    // Both files are read before the next run, which writes pass.137439000Hz.wav again under the
    // same name.
    std::string first = scratch.read("pass.137540000Hz.wav");
    std::string second = scratch.read("pass.137439000Hz.wav");
    ASSERT_EQ(
        scratch.runEdit({"extract", "pass.wav", "--offset", "-61k", "--width", "20k"}).exitStatus,
        0);
    // What is read here is the file of the single-channel run, set against the copy kept from the
    // run of two.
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
    // 0.05 s at 240000 Hz. The + in --to counts from FROM, so the span is 0.1 s or 24000 frames
    // long and gives 2400 output frames.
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
    // The substr calls below use one set of positions for both files, which needs equal lengths.
    ASSERT_EQ(fromCut.size(), span.size());
    // The filter's reach, in output frames: its input margin over the decimation, and one more.
    dsp::ChannelFilter filter = dsp::designChannel(RATE, 10, WIDTH);
    // The range for output 0 starts at minus the margin. The division drops any remainder and the
    // added frame makes up for it: a margin of 45 input frames would give 45 / 10 + 1 = 5 output
    // frames.
    std::size_t reach = static_cast<std::size_t>(-dsp::inputFor(filter, 0, 1).first / 10 + 1);
    // The samples start at byte 218, after the header, and an output frame takes 4 bytes.
    std::size_t inner = 218 + 4 * reach;
    // Without this the unsigned length below could wrap round, and substr would run on to the end
    // of the file.
    ASSERT_LT(2 * inner, span.size());
    // The length is that of the samples less the reach at both ends. Taking away inner twice
    // removes the 218 header bytes twice, so they are added back once.
    EXPECT_TRUE(testing_support::sameBytes(span.substr(inner, span.size() - 2 * inner + 218),
                                           fromCut.substr(inner, span.size() - 2 * inner + 218)));
    // The first output frame must differ: the span's filter had the real samples before 0.05 s,
    // the cut's had none.
    EXPECT_NE(span.substr(218, 4), fromCut.substr(218, 4)) << "the edges alike: no history used?";
}

// The offsets sit just past a limit: 110001 Hz plus half of 20000 Hz is 120001 Hz, one more than
// half the recording's rate. Likewise 1.2 times 200001 Hz is 240001.2 Hz. For 25k, dividing by 10
// and by 8 gives the 24000 and 30000 Hz named; dividing by 9 gives no whole number of hertz.
TEST(Extract, WhatIsRefusedSaysWhy) {
    struct Case {
        std::vector<std::string> arguments;
        // Compared with the start of the output only, so more text may follow it.
        const char* said;
        // It is 1 where the message begins with a recording's name and 2 where it begins with
        // capwav-edit.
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
        {{"extract", "pass.wav", "--offset", "0", "--width", "20k", "--rate", "25k"},
         "pass.wav: 25000 Hz is not a rate this recording gives a band of 20000 Hz (240000 Hz "
         "divided by a whole number, at least 1.2 times the band): the nearest are 24000 Hz and "
         "30000 Hz\n",
         1},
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
        // A recording with samples but without a stored centre, for the case where --centre has
        // nothing to be measured from.
        scratch.write("bare.wav", testing_support::recorderHeader(400) + std::string(400, '\0'));
        testing_support::RunResult result = scratch.runEdit(c.arguments);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_TRUE(result.output.starts_with(testing_support::consoleText(c.said)))
            << result.output;
        // A refusal leaves the two inputs alone in the folder, with neither an output nor a
        // temporary file.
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
                                 "101 frames, RIFF; 137540000 Hz, 24000 Hz from 240000 Hz\n"));
    // The last output is centred on input frame 1000, and the filter reaches past the span's end
    // at 1005 into the recording's real samples, as library() does.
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
        // The level runs from 4000 to 20000, which fits 16 bits in the source. The gain of 6 dB,
        // about 1.995 times, takes the top to some 39900 and the bottom to some 8000. Three swells
        // a second over more than four seconds spread the clipping along the whole recording.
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
        // Everything before the first comma and space is dropped, because it holds the output's
        // name, which differs between the two runs.
        lines.push_back(result.output.substr(result.output.find(", ")));
    }
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0].find(" samples clipped"), std::string::npos) << lines[0];
    // A count of zero on both runs would make the comparison above prove nothing.
    EXPECT_EQ(lines[0].find(", 0 samples clipped"), std::string::npos) << lines[0];
}

// All the channels are open together; one that cannot be made leaves nothing of itself, and the
// others are committed.
TEST(Extract, AChannelThatFailsLeavesTheOthers) {
    Scratch scratch;
    scratch.write("pass.wav", REC);
    // A directory that already has the first channel's name makes creating that output fail, while
    // the second channel's name stays free.
    std::filesystem::create_directory(scratch.path("pass.137540000Hz.wav"));
    testing_support::RunResult result = scratch.runEdit(
        {"extract", "pass.wav", "--offset", "40k", "--offset", "-61k", "--width", "20k"});
    EXPECT_EQ(result.exitStatus, 1);
    // Only the start is compared, as the reason after the colon is the system's own wording.
    EXPECT_TRUE(result.output.starts_with(
        testing_support::consoleText("pass.137540000Hz.wav: could not be created: ")))
        << result.output;
    // The second channel's usual line comes last, so the failure of the first neither stops the
    // run nor hides its report, though the exit status is 1.
    EXPECT_TRUE(result.output.ends_with(testing_support::consoleText(
        "pass.137439000Hz.wav: 2026-12-22T08:30:00.000Z to 2026-12-22T08:30:00.250Z, 6000 "
        "frames, RIFF; 137439000 Hz, 24000 Hz from 240000 Hz\n")))
        << result.output;
    // The directory that stood in the way must still be there, neither removed nor replaced.
    EXPECT_TRUE(std::filesystem::is_directory(scratch.path("pass.137540000Hz.wav")));
    EXPECT_TRUE(testing_support::sameBytes(
        scratch.read("pass.137439000Hz.wav"),
        channelWave(library(IQ, -61'000, 0, FRAMES), 137'439'000, START)));
}

}  // namespace
