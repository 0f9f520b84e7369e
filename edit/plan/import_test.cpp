/*
 * Runs planImport on hand-built inputs and compares what it plans, or the text it refuses with. A
 * raw input is just a path and a byte count, a SigMF one adds metadata parsed from JSON, and a WAV
 * one a recording loaded from a header made in memory, so frames follow from lengths and no
 * samples are needed. Options and a zone stand in for the command line and the machine's clock
 * rules. On success a test looks at the outputs' frames, start times, paths, notes, header fields
 * and input ranges, depending on what it is about.
 */
#include "edit/plan/import.h"

#include <gtest/gtest.h>

#include "edit/plan/plans_test_support.h"
#include "tests/support.h"
#include "wav/little_endian.h"
#include "wav/wave_output.h"

namespace edit {
namespace {

using namespace std::chrono;
using wav::Milliseconds;

// A zone that answers with the offsets given, whatever the time.
ZoneRules zoneOf(std::vector<std::int32_t> offsets) {
    // The offsets are captured by copy, since the parameter is gone by the time the returned rules
    // are called.
    return [offsets](const platform::WallClock&) { return offsets; };
}

// An empty answer means that the local time does not occur, so a plan that came to rest on a local
// time would be refused under this zone.
const ZoneRules NO_ZONE = zoneOf({});

// The last write is noon UTC on 22 December 2026, which the expected starts below count back from.
// No birth time is set.
ImportInput raw(std::string path, std::uint64_t length) {
    ImportInput input;
    input.kind = ImportKind::raw;
    input.path = std::move(path);
    input.dataLength = length;
    input.times.modified = Milliseconds{sys_days{2026y / 12 / 22}} + 12h;
    return input;
}

// Parses the metadata as the importer would get it. A parse error is reported with EXPECT, because
// gtest's ASSERT cannot be used in a function that returns a value; the input then goes on without
// metadata. No file times are set here, so a case that falls back on them has to set them itself.
ImportInput sigmf(const std::string& json, std::uint64_t dataLength) {
    ImportInput input;
    input.kind = ImportKind::sigmf;
    input.path = "rec.sigmf-meta";
    input.outputBase = "rec";
    interop::SigmfRead read = interop::readSigmfMetadata(json);
    EXPECT_TRUE(read) << (read ? "" : read.error());
    if (read) {
        input.sigmf = *read;
    }
    input.dataLength = dataLength;
    return input;
}

TEST(PlanImport, ALocalTimeInANameTakesTheZonesOffsetOrTheOptions) {
    // 400 bytes hold 100 frames of 4 bytes. The name gives the frequency and a local time but no
    // rate, so the rate has to come from the options.
    const ImportInput input = raw("baseband_100000000Hz_02-30-00_27-10-2024.dat", 400);
    struct Case {
        // The name's local time is 02:30:00 and the offsets are minutes ahead of UTC: 02:30 less
        // 60 minutes is 01:30Z, less 120 minutes 00:30Z, and less -330 minutes 08:00Z. Of two
        // offsets the larger gives the earlier instant.
        const char* what;
        std::vector<std::int32_t> zone;
        std::optional<std::int32_t> utcOffset;
        const char* start;  // or the refusal
        const char* note;
    } cases[] = {
        {"one reading", {60}, {}, "2024-10-27T01:30:00.000Z", "local time, UTC+01:00"},
        {"the hour that repeats: the earlier",
         {120, 60},
         {},
         "2024-10-27T00:30:00.000Z",
         "local time, UTC+02:00"},
        {"the hour that does not occur",
         {},
         {},
         "baseband_100000000Hz_02-30-00_27-10-2024.dat: the local time in its name, 2024-10-27 "
         "02:30:00, does not occur in this machine's zone (the clocks were put forward): give "
         "--start or --utc-offset",
         nullptr},
        {"the option over the zone",
         {120, 60},
         -330,
         "2024-10-27T08:00:00.000Z",
         "local time, UTC-05:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportOptions options;
        options.rate = 1000;
        options.utcOffset = c.utcOffset;
        Planned planned = planImport(input, options, zoneOf(c.zone));
        // A null note marks the case that must be refused; its `start` then holds the whole
        // refusal.
        if (!c.note) {
            EXPECT_EQ(refusalOf(planned), c.start);
            continue;
        }
        Plan plan = planOf(planned);
        // ASSERT ends the test here, as plan[0] below must exist.
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(wav::isoTime(plan[0].planned.times->start), c.start);
        EXPECT_EQ(plan[0].note, std::string("; 100000000 Hz, 1000 Hz, frequency and start from the "
                                            "name (") +
                                    c.note + "), rate from the option");
        // The name keeps its ".dat" and gets ".wav" after it.
        EXPECT_EQ(plan[0].planned.path, "baseband_100000000Hz_02-30-00_27-10-2024.dat.wav");
    }
}

// The last write less the time the frames last, no birth time being known: the frames counted
// in the capture's own kind of sample.
TEST(PlanImport, TheFilesTimesWhenNothingElseGivesTheStart) {
    // At 1000 Hz a frame lasts 1 ms. The 10003 bytes of capture.dat are 2500 whole cs16 frames of
    // 4 bytes and 3 bytes over, so it starts 2.5 s before noon. The same sum gives 10 s for 10000
    // cu8 frames of 2 bytes and 5 s for 5000 cf32 frames of 8. Only ".dat" says nothing of the
    // samples, hence the longer remark.
    struct Case {
        const char* name;
        std::uint64_t length;
        std::uint64_t frames;
        const char* start;
        const char* remarks;
    } cases[] = {
        {"capture.dat", 4 * 2500 + 3, 2500, "2026-12-22T11:59:57.500Z",
         ", the last 3 bytes left out: less than a frame, samples read as cs16: give --type if "
         "they are not"},
        {"capture.cu8", 2 * 10000, 10000, "2026-12-22T11:59:50.000Z", ""},
        {"capture.cf32", 8 * 5000, 5000, "2026-12-22T11:59:55.000Z", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportOptions options;
        options.frequency = 137'500'000;
        options.rate = 1000;
        Plan plan = planOf(planImport(raw(c.name, c.length), options, NO_ZONE));
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(wav::isoTime(plan[0].planned.times->start), c.start);
        // The stop is the last write in each case; only the start moves with the frame count.
        EXPECT_EQ(wav::isoTime(plan[0].planned.times->stop), "2026-12-22T12:00:00.000Z");
        EXPECT_EQ(plan[0].note,
                  "; 137500000 Hz, 1000 Hz, frequency and rate from the option, start from the "
                  "file's times");
        EXPECT_EQ(plan[0].remarks, c.remarks);
        EXPECT_EQ(plan[0].planned.frames, c.frames);
    }
}

// Which value wins where several give one (the option, then the file, then the name), and how a
// first capture that does not start the data is counted.
TEST(PlanImport, SigmfValuesByTheirOrderAndTheirCaptures) {
    // The outer object stays open: the loop adds a case's captures and the closing brace.
    const std::string head = R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 1000},
        "captures": )";
    // Sample 100 at 1.000 s puts sample 0 at 0.900 s, 100 frames of 1 ms earlier. In the second
    // case 600 frames after 10.000 s should read 10.600 s, but the capture says 5.600 s, so the
    // last 400 frames become a part. The last case takes its start from the metadata and its 7086
    // kHz from the name, since the metadata has no frequency.
    struct Case {
        const char* what;
        const char* path;
        const char* captures;
        std::optional<std::uint32_t> frequency;  // --freq
        std::vector<std::uint64_t> frames;       // a part
        const char* start;                       // of the first part
        std::uint32_t centre;                    // of the first part
    } cases[] = {
        {"a first capture after sample 0: the data's frames all, its time less them",
         "rec.sigmf-meta",
         R"([{"core:sample_start": 100, "core:frequency": 1e8,
              "core:datetime": "2024-01-01T00:00:01.000Z"}])",
         {},
         {1000},
         "2024-01-01T00:00:00.900Z",
         100'000'000},
        {"a capture whose time goes back by more than 1 s: a part of its own",
         "rec.sigmf-meta",
         R"([{"core:sample_start": 0, "core:frequency": 1e8,
              "core:datetime": "2024-01-01T00:00:10.000Z"},
             {"core:sample_start": 600, "core:datetime": "2024-01-01T00:00:05.600Z"}])",
         {},
         {600, 400},
         "2024-01-01T00:00:10.000Z",
         100'000'000},
        {"--freq over the file's",
         "rec.sigmf-meta",
         R"([{"core:sample_start": 0, "core:frequency": 137.5e6}])",
         137'100'000,
         {1000},
         "2026-12-22T11:59:59.000Z",
         137'100'000},
        {"the metadata's start over the name's",
         "HDSDR_20170821_180000Z_7086kHz.sigmf-meta",
         R"([{"core:sample_start": 0, "core:datetime": "2024-01-01T00:00:01.000Z"}])",
         {},
         {1000},
         "2024-01-01T00:00:01.000Z",
         7'086'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportInput input = sigmf(head + c.captures + "}", 4 * 1000);
        // The path replaces the helper's, so that the name can offer a frequency and a start of
        // its own.
        input.path = c.path;
        // The --freq case has no datetime, so its start is noon less the 1 s that 1000 frames
        // last.
        input.times.modified = Milliseconds{sys_days{2026y / 12 / 22}} + 12h;
        ImportOptions options;
        options.frequency = c.frequency;
        Plan plan = planOf(planImport(input, options, NO_ZONE));
        ASSERT_EQ(plan.size(), c.frames.size());
        for (std::size_t k = 0; k < plan.size(); ++k) {
            EXPECT_EQ(plan[k].planned.frames, c.frames[k]) << k;
        }
        EXPECT_EQ(wav::isoTime(plan[0].planned.times->start), c.start);
        // The centre frequency is read from byte 78 of the planned header, so what gets written is
        // checked and not just the plan's text. Anything that shifts the chunks before it in the
        // header moves this offset too.
        EXPECT_EQ(wav::u32At(plan[0].planned.header, 46 + 32), c.centre);
    }
}

// A capture segment at another frequency, or whose time does not follow on within 1 s, starts a
// part; a segment without a frequency keeps the one before it. A part's start is its first
// datetime less the frames before it in the part, else where the part before it ends.
TEST(PlanImport, SigmfCapturesMakePartsWhereFrequencyOrTimeJumps) {
    const std::string json = R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 1000},
        "captures": [
            {"core:sample_start": 0, "core:frequency": 1e8},
            {"core:sample_start": 1000, "core:datetime": "2024-01-01T00:00:01.000Z"},
            {"core:sample_start": 2000, "core:datetime": "2024-01-01T00:00:02.900Z"},
            {"core:sample_start": 3000, "core:datetime": "2024-01-01T00:00:04.001Z",
             "core:header_bytes": 8},
            {"core:sample_start": 4000, "core:frequency": 1.5e8},
            {"core:sample_start": 4500, "core:frequency": 1.5e8}]})";
    // The length is 5000 frames of 4 bytes and the 8 header bytes in front of sample 3000. Those 8
    // bytes push each later offset on: sample 3000 is at 12008 and sample 4000 at 16008.
    Plan plan = planOf(planImport(sigmf(json, 4 * 5000 + 8), {}, NO_ZONE));
    struct Expected {
        const char* path;
        std::uint64_t frames;
        const char* start;
        std::uint32_t frequency;
        // Each capture keeps a range of its own even where the ranges touch, as at samples 1000,
        // 2000 and 4500. The time within a part is counted from its start and not from the latest
        // datetime: counted from 2.900 s, sample 3000 would stand at 3.900 s and 4.001 s would be
        // no jump.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;  // offset, length
    } const expected[] = {
        // 00:00:02.900 is 0.9 s from where the part stands, 00:00:02.000: no jump.
        {"rec.part1.wav",
         3000,
         "2024-01-01T00:00:00.000Z",
         100'000'000,
         {{0, 4000}, {4000, 4000}, {8000, 4000}}},
        // 00:00:04.001 is more than 1 s after 00:00:03.000; its frequency is the one before it.
        {"rec.part2.wav", 1000, "2024-01-01T00:00:04.001Z", 100'000'000, {{12008, 4000}}},
        // No datetime: where the part before ends.
        {"rec.part3.wav",
         1000,
         "2024-01-01T00:00:05.001Z",
         150'000'000,
         {{16008, 2000}, {18008, 2000}}},
    };
    ASSERT_EQ(plan.size(), std::size(expected));
    for (std::size_t k = 0; k < plan.size(); ++k) {
        SCOPED_TRACE(k);
        const wav::PlannedOutput& out = plan[k].planned;
        EXPECT_EQ(out.path, expected[k].path);
        EXPECT_EQ(out.frames, expected[k].frames);
        EXPECT_EQ(wav::isoTime(out.times->start), expected[k].start);
        EXPECT_EQ(wav::u32At(out.header, 46 + 32), expected[k].frequency);
        // The header carries the frequency a second time at byte 106, and both places must agree
        // with the part's own.
        EXPECT_EQ(wav::u32At(out.header, 46 + 60), expected[k].frequency);
        // Pairs let gtest compare the lists whole and print them when they differ.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        for (const wav::InputRange& range : out.ranges) {
            ranges.emplace_back(range.offset, range.length);
        }
        EXPECT_EQ(ranges, expected[k].ranges);
    }
    // With parts, one frequency or start for all cannot be given.
    ImportOptions start;
    // The epoch will do, since it matters only that a start is given.
    start.start = Milliseconds{};
    EXPECT_EQ(refusalOf(planImport(sigmf(json, 4 * 5000 + 8), start, NO_ZONE)),
              "rec.sigmf-meta: --start is for one recording, and its captures make 3 parts");
}

TEST(PlanImport, RatesAndDataThatDoNotFit) {
    // The text ends where the rate goes, so a case can supply a number in whatever JSON spelling
    // it wants, such as 2e9.
    const std::string head = R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": )";
    // One rate has a fraction and one is above the limit. A second capture at sample 101 means the
    // first needs 101 frames, 404 bytes of the 400 there are; 401 header bytes are too many before
    // the first frame is reached. The negative frequency has no unsigned 32-bit form.
    struct Case {
        const char* rate;
        std::uint64_t dataLength;
        const char* captures;
        const char* refusal;
    } cases[] = {
        {"2400000.5", 400, R"([{"core:sample_start": 0}])",
         "rec.sigmf-meta: global.core:sample_rate 2400000.5 is not a whole number of hertz from 1 "
         "to 1073741823: give the rate with --rate"},
        {"2e9", 400, R"([{"core:sample_start": 0}])",
         "rec.sigmf-meta: global.core:sample_rate 2000000000 is not a whole number of hertz from "
         "1 to 1073741823: give the rate with --rate"},
        {"1000", 400, R"([{"core:sample_start": 0}, {"core:sample_start": 101}])",
         "rec.sigmf-meta: its data holds 400 bytes, fewer than captures[0] needs"},
        {"1000", 400, R"([{"core:sample_start": 0, "core:header_bytes": 401}])",
         "rec.sigmf-meta: its data holds 400 bytes, fewer than captures[0] needs"},
        {"1000", 400, R"([{"core:sample_start": 0, "core:frequency": -5}])",
         "rec.sigmf-meta: captures[0].core:frequency -5 Hz does not fit the auxi's 32 bits; give "
         "the frequency to record with --freq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ImportInput input =
            sigmf(head + c.rate + R"(}, "captures": )" + c.captures + "}", c.dataLength);
        EXPECT_EQ(refusalOf(planImport(input, {}, NO_ZONE)), c.refusal);
    }
    // The option stands in for a rate the file cannot give.
    ImportOptions rate;
    rate.rate = 2'400'000;
    rate.frequency = 1;
    // 8 bytes of ci16 are 2 frames, which shows that the plan went through with the option's rate.
    ImportInput unwhole = sigmf(head + R"(2400000.5}, "captures": [{"core:sample_start": 0}]})", 8);
    EXPECT_EQ(planOf(planImport(unwhole, rate, NO_ZONE)).front().planned.frames, 2u);
}

// Every WAV sample kind a recorder writes becomes the 16-bit one of its formula; the output's
// frames are the input's whole frames.
TEST(PlanImport, AWavsSamplesByTheirKind) {
    struct Case {
        std::uint16_t tag;
        std::uint16_t channels;
        std::uint16_t bits;
        bool extensible;
        std::optional<wav::SampleFormat> format;  // or refused
    } cases[] = {
        {1, 2, 8, false, wav::SampleFormat::unsigned8},
        {1, 2, 16, false, wav::SampleFormat::signed16},
        {1, 2, 24, false, wav::SampleFormat::signed24},
        {1, 2, 32, false, wav::SampleFormat::signed32},
        {3, 2, 32, false, wav::SampleFormat::float32},
        {3, 2, 64, false, wav::SampleFormat::float64},
        {1, 2, 24, true, wav::SampleFormat::signed24},
        {3, 2, 64, true, wav::SampleFormat::float64},
        {1, 2, 12, false, std::nullopt},
        {3, 2, 16, false, std::nullopt},
        {1, 1, 16, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.bits) +
                     (c.extensible ? " extensible" : ""));
        // Bytes a frame: two channels of 24 bits make 6.
        std::uint16_t block = static_cast<std::uint16_t>(c.channels * c.bits / 8);
        wav::ByteWriter fmt;
        // An extensible header has 0xFFFE here and carries the real tag in the first two bytes of
        // its sub-format GUID.
        fmt.u16(c.extensible ? 0xFFFE : c.tag);
        fmt.u16(c.channels);
        fmt.u32(48000);
        fmt.u32(48000u * block);
        fmt.u16(block);
        fmt.u16(c.bits);
        if (c.extensible) {
            // The extension's size, the valid bits a sample, the mask of the two front speakers,
            // and then the tag that opens the GUID.
            fmt.u16(22);
            fmt.u16(c.bits);
            fmt.u32(3);
            fmt.u16(c.tag);
            for (std::uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
                                   0x38, 0x9B, 0x71}) {
                fmt.u16(b);  // placeholder, overwritten below
            }
        }
        std::vector<std::uint8_t> body = fmt.bytes();
        if (c.extensible) {
            const std::uint8_t guid[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            // The 16 plain bytes, 2 of size, 2 of valid bits, 4 of mask and 2 of tag make 26.
            // Cutting there drops what the loop above wrote, and the GUID's other 14 bytes bring
            // the body to the standard 40.
            body.resize(24 + 2);
            body.insert(body.end(), std::begin(guid), std::end(guid));
        }
        const wav::HeaderChunk chunks[] = {{"fmt ", body}};
        std::uint64_t dataBytes = 10ull * block + 1;  // and a byte short of a frame
        std::vector<std::uint8_t> header = wav::buildHeader(chunks, dataBytes, 10);
        // Only the header's bytes are given, with a length that counts the data as well, as
        // planning needs no samples.
        testing_support::MemorySource file(std::string(header.begin(), header.end()),
                                           header.size() + dataBytes);
        wav::LoadedRecording loaded = wav::loadRecording(file);
        // The kinds to be refused must load too, so that the refusal below is planImport's and not
        // the loader's.
        ASSERT_EQ(loaded.problem, wav::RecordingProblem::none);
        ImportInput input;
        input.kind = ImportKind::wave;
        input.path = "rec.wav";
        input.recording = loaded.recording;
        ImportOptions options;
        // The file has no auxi, so the options supply the frequency and start.
        options.frequency = 1;
        options.start = Milliseconds{};
        Planned planned = planImport(input, options, NO_ZONE);
        if (!c.format) {
            EXPECT_FALSE(planned.has_value());
            continue;
        }
        Plan plan = planOf(planned);
        ASSERT_EQ(plan.size(), 1u);
        ASSERT_EQ(plan[0].planned.ranges.size(), 1u);
        EXPECT_EQ(plan[0].planned.ranges[0].format, *c.format);
        // The range stops at the tenth frame, before the odd byte.
        EXPECT_EQ(plan[0].planned.ranges[0].length, 10u * block);
        // 10 output frames of two 16-bit samples are 40 bytes whatever the input's width: the
        // 24-bit case reads 60 bytes, the 64-bit one 160.
        EXPECT_EQ(plan[0].planned.dataBytes(), 40u);
        // The input is itself "rec.wav", so the output needs a name that differs from it.
        EXPECT_EQ(plan[0].planned.path, "rec.imported.wav");
        EXPECT_EQ(plan[0].remarks, ", the last 1 bytes left out: less than a frame");
    }
}

}  // namespace
}  // namespace edit
