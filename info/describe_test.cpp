/*
 * Checks describeWave against the sample report from capwavReport. One test pins the whole text of
 * a good recording, one changes a single thing at a time and looks for the line and flag that
 * should follow, and the last covers a sample rate of zero.
 */
#include "info/describe.h"

#include <gtest/gtest.h>

#include "tests/reports.h"

namespace info {
namespace {

using testing_support::capwavReport;

// The full text is compared, so a change to wording, order or indentation fails here. The figures
// agree: 16384000 bytes at 4 bytes a frame are 4096000 frames, or 2.048 s at 2 Msps.
TEST(DescribeWave, TellsWhatTheFileHolds) {
    Description description = describeWave(capwavReport());
    EXPECT_FALSE(description.problem);
    EXPECT_EQ(description.text,
              "  container: RIFF/WAVE\n"
              "  format: PCM, 2 channels, 16 bits, 2000000 Hz\n"
              "  centre frequency: 137500000 Hz (137.5 MHz)\n"
              "  start: 2026-12-22T08:30:00.000Z\n"
              "  stop: 2026-12-22T08:30:02.048Z\n"
              "  duration: 2.048 s, 4096000 frames\n"
              "  data: 16384000 bytes at offset 218, complete\n");
}

// The table also pins what is not a problem: XML auxi, impossible times, a second frequency and an
// empty data chunk each get a line while the flag stays false.
TEST(DescribeWave, NamesEachProblem) {
    struct Case {
        const char* what;
        void (*change)(wav::WaveReport&);
        std::string line;  // a line the description must hold
        bool problem;
    } cases[] = {
        {"truncated", [](wav::WaveReport& r) { r.data->present = 198'000; },
         "  data: 16384000 bytes at offset 218, truncated, 198000 of 16384000 bytes present\n",
         true},
        {"no auxi", [](wav::WaveReport& r) { r.auxi.reset(); },
         "  auxi: none, so no centre frequency or times\n", true},
        {"XML auxi",
         [](wav::WaveReport& r) {
             // 400 is the chunk size the line must show; the true marks it as XML, and the empty
             // members leave times and frequencies unset.
             r.auxi = wav::AuxiChunk{400, true, {}, {}, {}};
         },
         "  auxi: XML text of 400 bytes; no times or frequency read from it\n", false},
        {"a second frequency", [](wav::WaveReport& r) { r.auxi->secondFrequency = 145'800'000; },
         "  second frequency: 145800000 Hz (145.8 MHz)\n", false},
        {"month 13", [](wav::WaveReport& r) { r.auxi->times->start.wMonth = 13; },
         "  start: not a valid time\n", false},
        {"hour 24", [](wav::WaveReport& r) { r.auxi->times->start.wHour = 24; },
         "  start: not a valid time\n", false},
        {"minute 60", [](wav::WaveReport& r) { r.auxi->times->stop.wMinute = 60; },
         "  stop: not a valid time\n", false},
        {"millisecond 1000", [](wav::WaveReport& r) { r.auxi->times->stop.wMilliseconds = 1000; },
         "  stop: not a valid time\n", false},
        {"an empty data chunk",
         [](wav::WaveReport& r) {
             // Both sizes go to zero together; clearing present alone would make the file
             // truncated.
             r.data->declared = 0;
             r.data->present = 0;
         },
         "  data: 0 bytes at offset 218, complete\n", false},
        {"no data", [](wav::WaveReport& r) { r.data.reset(); }, "  data: none\n", true},
        {"not WAVE", [](wav::WaveReport& r) { r.problem = wav::ReadProblem::notWave; },
         "  not a RIFF/RF64 WAVE file\n", true},
        {"RF64", [](wav::WaveReport& r) { r.container = wav::Container::rf64; },
         "  container: RF64/WAVE\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh report, so one change cannot leak into the next.
        wav::WaveReport report = capwavReport();
        c.change(report);
        Description description = describeWave(report);
        // Only the one line is sought, because the rest of the description stays as in the good
        // recording.
        EXPECT_NE(description.text.find(c.line), std::string::npos) << description.text;
        EXPECT_EQ(description.problem, c.problem);
    }
}

TEST(DescribeWave, ARateOfZeroGivesNoDuration) {
    wav::WaveReport report = capwavReport();
    // The duration divides by the rate, so it must be left out, while the data line, which needs
    // no rate, must still appear.
    report.format->sampleRate = 0;
    Description description = describeWave(report);
    EXPECT_EQ(description.text.find("duration"), std::string::npos) << description.text;
    EXPECT_NE(description.text.find("  data: 16384000 bytes at offset 218, complete\n"),
              std::string::npos)
        << description.text;
}

}  // namespace
}  // namespace info
