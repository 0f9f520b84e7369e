/*
 * Checks the plans for cuts, joins, splits and plain copies without writing a file. Headers are
 * built in memory, loaded as recordings with a stated length of data and handed to the planners;
 * what comes back is judged by its byte ranges, names and notes, and by reading its own header
 * again. Refusals are compared word for word, since the message is what the user is told. planOf
 * turns an unexpected refusal into a failed test and an empty plan, so a plan's size is asserted
 * before it is indexed.
 */
#include "edit/plan/plans.h"

#include <gtest/gtest.h>

#include "edit/plan/plans_test_support.h"
#include "platform/file.h"
#include "tests/support.h"
#include "wav/little_endian.h"
#include "wav/wave_output.h"

namespace edit {
namespace {

using namespace std::chrono;
using wav::Milliseconds;

// A folder in a path, as this platform separates it: messages name the file alone.
const std::string IN_FOLDER = std::string("caps") + platform::directorySeparators().front();

// The expected frames count from this instant: 17:36:05.25 is 2.5 s after it, frame 2500 at 1000
// Hz. The 750 ms shows where milliseconds are kept, as in the auxi, and where they are dropped, as
// in a plain copy's name.
const Milliseconds START = Milliseconds{sys_days{2026y / 12 / 22}} + 17h + 36min + 2s + 750ms;
constexpr std::uint32_t FREQUENCY = 137'500'000;

// Only the header's bytes are handed over; the length given is the header plus `dataBytes`, so a
// test can ask for gigabytes without building them. The problem is checked with EXPECT because
// ASSERT cannot be used in a function that returns a value.
wav::Recording loaded(const std::vector<std::uint8_t>& header, std::uint64_t dataBytes) {
    testing_support::MemorySource file(std::string(header.begin(), header.end()),
                                       header.size() + dataBytes);
    wav::LoadedRecording read = wav::loadRecording(file);
    EXPECT_EQ(read.problem, wav::RecordingProblem::none);
    return read.recording;
}

// capwav's own layout: `frames` frames at `rate`, an "auxi" whose start is `start` (all zeros
// when there is none to give).
Input recording(std::string path, std::uint64_t frames, std::uint32_t rate,
                std::optional<Milliseconds> start = START, std::uint32_t frequency = FREQUENCY) {
    // Value-initialised, so both times stay all zeros when no start is given.
    wav::RecordingTimes times{};
    if (start) {
        // The stop follows from the frames: 1000 frames at 1000 Hz stop one second after the
        // start. The join tests rely on this to place their gaps and overlaps.
        times = {wav::toSystemTime(*start),
                 wav::toSystemTime(wav::instantAfterFrames(*start, frames, rate))};
    }
    // A frame is 4 bytes, two channels of 16 bits. The same product goes to the header and to the
    // loader, so the size declared and the size held agree.
    return {std::move(path),
            loaded(wav::buildWaveHeader(frames * 4, {frequency, rate}, times), frames * 4)};
}

// A recorder's 44-byte header and no "auxi".
Input withoutAuxi(std::string path, std::uint64_t frames) {
    // The header takes a 32-bit size, so `frames` has to stay below 2^30 or the cast cuts the
    // product down.
    std::string header = testing_support::recorderHeader(static_cast<std::uint32_t>(frames * 4));
    return {std::move(path), loaded({header.begin(), header.end()}, frames * 4)};
}

// What an output's own header says, read back as any reader would.
wav::WaveReport reportOf(const wav::PlannedOutput& output) {
    // The source and the reader both get the header plus the planned data as the length, so the
    // header is read against the size of the file that would be written.
    testing_support::MemorySource file(std::string(output.header.begin(), output.header.end()),
                                       output.header.size() + output.dataBytes());
    return wav::readWave(wav::readerOf(file), output.header.size() + output.dataBytes());
}

// A row holds FROM and TO as typed, the rate, the first frame and the number of frames expected,
// then the times the new auxi should have. In the first, "90" at 1000 Hz is frame 90,000, "+2.5"
// is 2,500 frames more, and START plus 90 s is 17:37:32.750.
TEST(PlanCut, EachFormOfFromAndTo) {
    struct Case {
        const char* from;
        const char* to;
        std::uint32_t rate;
        std::uint64_t first;
        std::uint64_t frames;
        const char* start;
        const char* stop;
    } cases[] = {
        {"90", "+2.5", 1000, 90'000, 2'500, "2026-12-22T17:37:32.750Z", "2026-12-22T17:37:35.250Z"},
        {"0", "end", 1000, 0, 240'000, "2026-12-22T17:36:02.750Z", "2026-12-22T17:40:02.750Z"},
        {"17:36:05.25", "17:36:06", 1000, 2'500, 750, "2026-12-22T17:36:05.250Z",
         "2026-12-22T17:36:06.000Z"},
        {"2026-12-22T17:36:02.750Z", "10", 1000, 0, 10'000, "2026-12-22T17:36:02.750Z",
         "2026-12-22T17:36:12.750Z"},
        // 1.15 s at 10 Hz is 11.5 frames, which rounds to 12; in binary floating point 1.15 * 10
        // is just under 11.5.
        {"1.15", "+1", 10, 12, 10, "2026-12-22T17:36:03.950Z", "2026-12-22T17:36:04.950Z"},
        // A start between milliseconds: frame 1 at 3 Hz is 333.3 ms in, recorded as 333.
        {"0.4", "+1", 3, 1, 3, "2026-12-22T17:36:03.083Z", "2026-12-22T17:36:04.083Z"},
        // Times exactly at the start and at the stop, in each form that names one: the start's
        // clock time is today's, the stop is the last frame's end.
        {"17:36:02.750", "end", 1000, 0, 240'000, "2026-12-22T17:36:02.750Z",
         "2026-12-22T17:40:02.750Z"},
        {"0", "17:40:02.750", 1000, 0, 240'000, "2026-12-22T17:36:02.750Z",
         "2026-12-22T17:40:02.750Z"},
        {"17:36:02.750", "17:40:02.750", 1000, 0, 240'000, "2026-12-22T17:36:02.750Z",
         "2026-12-22T17:40:02.750Z"},
        {"2026-12-22T17:36:02.750Z", "2026-12-22T17:40:02.750Z", 1000, 0, 240'000,
         "2026-12-22T17:36:02.750Z", "2026-12-22T17:40:02.750Z"},
        {"200", "2026-12-22T17:40:02.750Z", 1000, 200'000, 40'000, "2026-12-22T17:39:22.750Z",
         "2026-12-22T17:40:02.750Z"},
        // Past the millisecond: the frame the time names, at any number of decimals.
        {"17:36:05.7505", "+2", 2'048'000, 6'145'024, 4'096'000, "2026-12-22T17:36:05.750Z",
         "2026-12-22T17:36:07.750Z"},
        // 0.1249 µs in at 4 Msps is 0.4996 frames, but the digits past the nanosecond round it
        // to 0.125 µs, half a frame, which rounds up.
        {"2026-12-22T17:36:02.7500001249Z", "+0.001", 4'000'000, 1, 4'000,
         "2026-12-22T17:36:02.750Z", "2026-12-22T17:36:02.751Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        // The recording lasts 240 s at any rate, so it stops at 17:40:02.750 in each row. At
        // 4,000,000 Hz that is 960,000,000 frames or 3,840,000,000 bytes, which still fits a RIFF
        // file.
        Input input = recording("rec.wav", 240 * c.rate, c.rate);
        const Plan plan = planOf(planCut(input, *parseFrom(c.from), *parseTo(c.to), "rec.cut.wav"));
        ASSERT_EQ(plan.size(), 1u);
        const wav::PlannedOutput& out = plan[0].planned;
        ASSERT_EQ(out.ranges.size(), 1u);
        // Ranges are in bytes of the input file, whose data starts at byte 218 here: frame 90,000
        // lies at 218 + 360,000 = 360,218.
        EXPECT_EQ(out.ranges[0].offset, 218 + 4 * c.first);
        EXPECT_EQ(out.ranges[0].length, 4 * c.frames);
        EXPECT_EQ(out.frames, c.frames);
        wav::WaveReport written = reportOf(out);
        ASSERT_TRUE(written.auxi && written.auxi->times);
        // The auxi holds whole milliseconds, so the time written can be a little before the first
        // frame: frame 6,145,024 at 2,048,000 Hz is 3.0005 s in, at 17:36:05.7505, and is written
        // as 05.750.
        EXPECT_EQ(wav::isoTime(written.auxi->times->start), c.start);
        EXPECT_EQ(wav::isoTime(written.auxi->times->stop), c.stop);
        EXPECT_EQ(written.auxi->frequency, FREQUENCY);  // the rest of the auxi as it was
        EXPECT_EQ(written.auxi->secondFrequency, FREQUENCY);
        EXPECT_EQ(written.data->declared, 4 * c.frames);
    }
}

TEST(PlanCut, RefusalsSayWhyAndWhatTheRecordingHolds) {
    const std::string runs =
        "it runs from 2026-12-22T17:36:02.750Z to 2026-12-22T17:40:02.750Z "
        "(0 to 240.000 s)";
    struct Case {
        const char* from;
        const char* to;
        const char* why;
    } cases[] = {
        {"5", "5", "FROM is not before TO"},
        {"10", "+0", "FROM is not before TO"},
        {"10", "240.001", "TO is past the end"},
        {"240", "end", "FROM is at or past the end"},
        {"2026-12-22T17:36:02.749Z", "end", "FROM is before the start"},
        {"12:00:00", "end", "the recording does not contain FROM"},
        // The first 17:36:00 after FROM is the next day's.
        {"10", "17:36:00", "the recording does not contain TO"},
        // A TO clock time at FROM's own instant is that instant, not the next day's.
        {"17:36:05", "17:36:05", "FROM is not before TO"},
        {"2026-12-22T17:36:05Z", "17:36:05.000", "FROM is not before TO"},
        {"17:36:02.750", "17:36:02.750", "FROM is not before TO"},
    };
    // At 1000 Hz these frames last 240 s, so "240.001" is one frame too far and "240" is the end
    // itself, where no frame begins. The folder in the path must not appear in the message.
    Input input = recording(IN_FOLDER + "rec.wav", 240'000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        std::string message =
            refusalOf(planCut(input, *parseFrom(c.from), *parseTo(c.to), "x.wav"));
        // FROM and TO are quoted as typed. One reason carries extra words about there being
        // nothing to cut; it is compared as a string_view because two char pointers would be
        // compared by address.
        EXPECT_EQ(
            message,
            std::string("rec.wav: cannot cut from ") + c.from + " to " + c.to + ": " + c.why +
                (std::string_view(c.why) == "FROM is not before TO" ? ", so there is nothing to cut"
                                                                    : "") +
                "; " + runs);
    }
    // At this header's rate 2,000,000 frames last 1.000 s. With no start known, the refusal gives
    // what the recording holds in seconds alone.
    Input bare = withoutAuxi("bare.wav", 2'000'000);
    EXPECT_EQ(refusalOf(planCut(bare, *parseFrom("17:36:00"), *parseTo("end"), "x.wav")),
              "bare.wav: cannot cut from 17:36:00 to end: a clock time needs the recording's "
              "start, and it has no auxi with a valid one; it runs from 0 to 1.000 s");
    // Seconds need no clock: the cut has no auxi either.
    const Plan plan = planOf(planCut(bare, *parseFrom("0.5"), *parseTo("end"), "x.wav"));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].planned.auxi, wav::AuxiNote::none);
    EXPECT_EQ(plan[0].planned.frames, 1'000'000u);
    EXPECT_EQ(plan[0].planned.header.size(), 44u);
}

// An auxi without a valid start is copied as it stands, an XML one left out; seconds still cut.
TEST(PlanCut, AuxiThatGivesNoTimes) {
    // Without a start the auxi is still there, with zeros for times, so the plan has to say
    // `copied` and not `none`.
    Input zeroStart = recording("zero.wav", 1000, 1000, std::nullopt);
    Plan plan = planOf(planCut(zeroStart, *parseFrom("0.5"), *parseTo("end"), "x.wav"));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].planned.auxi, wav::AuxiNote::copied);
    EXPECT_FALSE(plan[0].planned.times);
    wav::WaveReport copied = reportOf(plan[0].planned);
    ASSERT_TRUE(copied.auxi);
    // The zeros come back as zeros: the cut begins 0.5 s in, but nothing is added to a start that
    // is not a time.
    EXPECT_EQ(copied.auxi->times->start, wav::SystemTime{});
    EXPECT_EQ(copied.auxi->frequency, FREQUENCY);

    const std::string xml = "<SDR start=\"2026-12-22\"/>";
    const std::vector<std::uint8_t> format = {1,    0,   2, 0, 0xE8, 3, 0,  0,
                                              0xA0, 0xF, 0, 0, 4,    0, 16, 0};
    const std::vector<std::uint8_t> xmlBody(xml.begin(), xml.end());
    const wav::HeaderChunk chunks[] = {{"fmt ", format}, {"auxi", xmlBody}};
    // The 4000 bytes the header is built for are also what the loader is told the file holds, so
    // the XML auxi is the one unusual thing about this input.
    Input withXml{"xml.wav", loaded(wav::buildHeader(chunks, 4000, 1000), 4000)};
    plan = planOf(planCut(withXml, *parseFrom("0"), *parseTo("+0.5"), "x.wav"));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].planned.auxi, wav::AuxiNote::xmlLeftOut);
    EXPECT_EQ(plan[0].planned.header.size(), 44u) << "fmt and data alone";
    EXPECT_FALSE(reportOf(plan[0].planned).auxi);
}

TEST(PlanJoin, ConsecutiveRecordingsAndWhatDoesNotFit) {
    // Each file starts exactly when the one before it stops, so the note must stay empty. The
    // joined auxi runs from the first start to START + 2.5 s, the 2500 frames at 1000 Hz.
    const std::vector<Input> three = {recording("a.wav", 1000, 1000, START),
                                      recording("b.wav", 1000, 1000, START + 1s),
                                      recording("c.wav", 500, 1000, START + 2s)};
    const Plan plan = planOf(planJoin(three, "all.wav"));
    ASSERT_EQ(plan.size(), 1u);
    const wav::PlannedOutput& out = plan[0].planned;
    ASSERT_EQ(out.ranges.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // `input` is the index into the inputs as given, which is also the order their data is
        // joined in.
        EXPECT_EQ(out.ranges[i].input, i);
        EXPECT_EQ(out.ranges[i].offset, 218u);
    }
    EXPECT_EQ(out.dataBytes(), 4u * 2500);
    EXPECT_EQ(plan[0].note, "");
    wav::WaveReport written = reportOf(out);
    EXPECT_EQ(wav::isoTime(written.auxi->times->start), "2026-12-22T17:36:02.750Z");
    EXPECT_EQ(wav::isoTime(written.auxi->times->stop), "2026-12-22T17:36:05.250Z");

    // a.wav stops at START + 1000 ms. A second file starting at 1003 ms leaves a gap of 3 ms, one
    // at 980 ms overlaps by 20 ms, and one at 999 ms is within the 1 ms that passes in silence. At
    // 3 s it is 2 s late and the join is refused.
    struct Case {
        const char* what;
        Input second;
        std::string said;  // the note, or the refusal
    } cases[] = {
        {"a gap of 3 ms is said", recording("b.wav", 1000, 1000, START + 1003ms),
         ", a gap of 0.003 s before b.wav"},
        {"an overlap of 20 ms is said", recording("b.wav", 1000, 1000, START + 980ms),
         ", an overlap of 0.020 s before b.wav"},
        {"1 ms is the rounding of the times", recording("b.wav", 1000, 1000, START + 999ms), ""},
        {"a gap of 2 s", recording("b.wav", 1000, 1000, START + 3s),
         "cannot join: b.wav starts 2.000 s after a.wav stops (more than 1 s)"},
        {"another rate", recording("b.wav", 1000, 2000, START + 1s),
         "cannot join: b.wav's format (tag 1, 2 channels, 2000 Hz, 16 bits, 4-byte frames) "
         "differs from a.wav's (tag 1, 2 channels, 1000 Hz, 16 bits, 4-byte frames)"},
        {"another frequency", recording("b.wav", 1000, 1000, START + 1s, 145'800'000),
         "cannot join: b.wav is at 145800000 Hz, a.wav at 137500000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Input> pair = {three[0], c.second};
        Planned planned = planJoin(pair, "all.wav");
        // One expected text serves both outcomes, the note of a plan or the message of a refusal.
        EXPECT_EQ(planned ? planned->front().note : refusalOf(planned), c.said);
    }
    // Without auxi there are no times to check, but all or none must have one.
    const std::vector<Input> bare = {withoutAuxi("a.wav", 10), withoutAuxi("b.wav", 10)};
    EXPECT_TRUE(planJoin(bare, "all.wav").has_value());
    // a.wav gets the 2,000,000 Hz of the recorder's header, so the rates match and the missing
    // auxi is what the refusal must be about.
    const std::vector<Input> mixed = {recording("a.wav", 1000, 2'000'000),
                                      withoutAuxi("b.wav", 1000)};
    EXPECT_EQ(refusalOf(planJoin(mixed, "all.wav")),
              "cannot join: b.wav has no auxi and a.wav has one");
}

// Each input gives the whole frames it really holds, whatever its header declares.
TEST(PlanJoin, TakesTheWholeFramesEachInputHolds) {
    // Sets the declared size and the bytes held apart, which the helpers above keep equal.
    auto recorded = [](std::string path, std::uint32_t declared, std::uint64_t held) {
        std::string header = testing_support::recorderHeader(declared);
        return Input{std::move(path), loaded({header.begin(), header.end()}, held)};
    };
    const std::vector<Input> inputs = {
        recorded("outgrown.wav", 400, 800),  // its data ran on past the size written
        recorded("odd.wav", 402, 402),       // half a frame at its end
        recorded("cut-short.wav", 4000, 40),
    };
    const Plan plan = planOf(planJoin(inputs, "all.wav"));
    ASSERT_EQ(plan.size(), 1u);
    const wav::PlannedOutput& out = plan[0].planned;
    ASSERT_EQ(out.ranges.size(), 3u);
    // outgrown.wav declares 400 bytes but gives the 800 it holds. 402 bytes are 100 frames and 2
    // bytes over, which are dropped. cut-short.wav gives its 40 bytes, not the 4000 declared.
    const std::uint64_t lengths[] = {800, 400, 40};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out.ranges[i].offset, 44u) << i;
        EXPECT_EQ(out.ranges[i].length, lengths[i]) << i;
    }
    // 200 + 100 + 10 frames, which at 4 bytes each make the 1240 bytes the new header declares.
    EXPECT_EQ(out.frames, 310u);
    wav::WaveReport written = reportOf(out);
    ASSERT_TRUE(written.data);
    EXPECT_EQ(written.data->declared, 1240u);
    // The new header describes the data really joined, so the wrong sizes of the inputs' headers
    // are not carried over.
    EXPECT_FALSE(wav::needsMending(written));
}

// By size, 16,218 bytes hold the 218-byte header and 4000 frames, so 10,000 frames make parts of
// 4000, 4000 and 2000. By time, 0.1 s at 1000 Hz is 100 frames, so 1,150 frames make eleven full
// parts and one of 50.
TEST(PlanSplit, PartsAreTheCutsOfTheirSpans) {
    struct Case {
        const char* what;
        SplitBy by;
        std::uint64_t frames;
        std::vector<std::uint64_t> parts;
        std::vector<std::string> names;  // without the folder and ".wav"
    } cases[] = {
        {"by size: as many frames as fit, the last one shorter",
         {218 + 4 * 4000, {}},
         10'000,
         {4000, 4000, 2000},
         {"part1", "part2", "part3"}},
        {"by size: exactly one frame", {218 + 4, {}}, 3, {1, 1, 1}, {"part1", "part2", "part3"}},
        {"every 0.1 s: twelve parts, two digits, so that they sort in order",
         {{}, Decimal{1, 1}},
         1'150,
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 50},
         {"part01", "part02", "part03", "part04", "part05", "part06", "part07", "part08", "part09",
          "part10", "part11", "part12"}},
        {"one part", {{}, Decimal{10, 0}}, 1'000, {1000}, {"part1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input input = recording("caps/rec.wav", c.frames, 1000);
        const Plan plan = planOf(planSplit(input, c.by));
        ASSERT_EQ(plan.size(), c.parts.size());
        std::uint64_t first = 0;
        for (std::size_t k = 0; k < plan.size(); ++k) {
            const wav::PlannedOutput& part = plan[k].planned;
            EXPECT_EQ(part.path, "caps/rec." + c.names[k] + ".wav");
            EXPECT_EQ(part.frames, c.parts[k]);
            if (c.by.size) {
                EXPECT_LE(part.header.size() + part.dataBytes(), *c.by.size);
            }
            // The cut of the same span, byte for byte.
            Decimal from{first, 3};
            // At 1000 Hz a frame is a thousandth of a second, so a frame count with three decimals
            // is an exact time: {4000, 3} is 4.000 s. Another rate in the recording above would
            // break this.
            Decimal length{c.parts[k], 3};
            CutPoint fromPoint{CutPoint::Kind::seconds, from, 0, "from"};
            CutPoint toPoint{CutPoint::Kind::after, length, 0, "to"};
            const Plan cut = planOf(planCut(input, fromPoint, toPoint, part.path));
            ASSERT_EQ(cut.size(), 1u);
            EXPECT_EQ(cut[0].planned.header, part.header) << k;
            ASSERT_EQ(part.ranges.size(), 1u);
            EXPECT_EQ(cut[0].planned.ranges[0].offset, part.ranges[0].offset);
            EXPECT_EQ(part.ranges[0].offset, 218 + 4 * first);  // the parts follow each other
            first += c.parts[k];
        }
        // The parts together reach the last frame, so a short remainder is not lost.
        EXPECT_EQ(first, c.frames);
    }
    Input input = recording("rec.wav", 1000, 1000);
    // The header and one frame need 218 + 4 = 222 bytes, the size that just works in the second
    // row above; 221 is one short.
    EXPECT_EQ(refusalOf(planSplit(input, {218 + 3, {}})),
              "rec.wav: cannot split: 221 bytes cannot hold the header and one frame");
    // Decimal{4, 4} is 0.0004 s, which is 0.4 of a frame at 1000 Hz.
    EXPECT_EQ(refusalOf(planSplit(input, {{}, Decimal{4, 4}})),
              "rec.wav: cannot split: that is less than a frame a part");
}

TEST(PlanSplit, PartsOverFourGibibytesAreRf64AndUnderItRiff) {
    const std::uint64_t GIB = std::uint64_t{1} << 30;
    // 10 GiB of data at 4 bytes a frame is more than either size below, so the first part is a
    // full one and is the one examined.
    Input input = recording("big.wav", 10 * GIB / 4, 2'000'000);
    for (std::uint64_t size : {4 * GIB, 8 * GIB}) {
        SCOPED_TRACE(size);
        const Plan plan = planOf(planSplit(input, {size, {}}));
        ASSERT_FALSE(plan.empty());
        const wav::PlannedOutput& part = plan.front().planned;
        // A size of exactly 4 GiB must still give RIFF, although RIFF_LIMIT is one byte below it:
        // the part is kept a little smaller instead of becoming RF64.
        EXPECT_EQ(part.rf64, size > 4 * GIB);
        std::uint64_t file = part.header.size() + part.dataBytes();
        EXPECT_LE(file, size);
        // At 8 GiB fewer than 4 bytes may be left unused. At 4 GiB the check allows 8 more,
        // because the RIFF limit ends the part below the size asked for.
        EXPECT_GT(file + 4, size - (size > 4 * GIB ? 0 : 8));  // no room for another frame
        EXPECT_EQ(std::string(part.header.begin(), part.header.begin() + 4),
                  size > 4 * GIB ? "RF64" : "RIFF");
    }
}

TEST(PlanPlain, FortyFourBytesNamedFromTheAuxi) {
    Input input = recording(IN_FOLDER + "rec.wav", 10'000, 1000);
    const Plan whole = planOf(planPlain(input));
    ASSERT_EQ(whole.size(), 1u);
    const wav::PlannedOutput& plain = whole[0].planned;
    EXPECT_EQ(plain.path, IN_FOLDER + "rec_20261222_173602Z_137500000Hz.wav");
    ASSERT_EQ(plain.header.size(), 44u);
    std::string header(plain.header.begin(), plain.header.end());
    // The length 16 is needed because the literal holds zero bytes, at which the string would
    // otherwise end. The size in it, 0x9C64 with its low byte first, is 40,036: the file's 40,044
    // bytes less the first 8.
    EXPECT_EQ(header.substr(0, 16), std::string("RIFF\x64\x9c\0\0WAVEfmt ", 16));
    EXPECT_EQ(wav::u32At(header, 16), 16u);
    EXPECT_EQ(header.substr(36, 4), "data");
    EXPECT_EQ(wav::u32At(header, 40), 40'000u);
    // The range still points behind the input's own 218-byte header, although the output's header
    // has 44 bytes.
    EXPECT_EQ(plain.ranges[0].offset, 218u);

    // Parts of at most 44 + 4 * 4000 bytes, each named by its own start.
    const Plan parts = planOf(planPlain(input, 44 + 4 * 4000));
    ASSERT_EQ(parts.size(), 3u);
    // 4000 frames last 4 s, so the parts start at 17:36:02.750, 17:36:06.750 and 17:36:10.750, and
    // the names keep the whole seconds.
    EXPECT_EQ(parts[0].planned.path, IN_FOLDER + "rec_20261222_173602Z_137500000Hz_part1.wav");
    EXPECT_EQ(parts[1].planned.path, IN_FOLDER + "rec_20261222_173606Z_137500000Hz_part2.wav");
    EXPECT_EQ(parts[2].planned.path, IN_FOLDER + "rec_20261222_173610Z_137500000Hz_part3.wav");
    EXPECT_EQ(parts[2].planned.frames, 2000u);

    EXPECT_EQ(refusalOf(planPlain(withoutAuxi("bare.wav", 10))),
              "bare.wav: no plain copy: it has no auxi with a start and a centre frequency to "
              "name it by");
    // The limit applies to the size asked for: this recording has just 40,000 bytes of data, yet
    // one byte above RIFF_LIMIT is refused.
    EXPECT_EQ(refusalOf(planPlain(input, RIFF_LIMIT + 1)),
              "rec.wav: no plain copy: a plain file is RIFF, at most 4294967295 bytes");
}

}  // namespace
}  // namespace edit
