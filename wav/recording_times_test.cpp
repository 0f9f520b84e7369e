/*
 * Checks the recording-time arithmetic against fixed expected values: instants after a number of
 * frames, stop times, calendar fields, the choice of a start, and durations. Tests with a table
 * loop over its cases and print the failing one's description, or its frames and rate. Expected
 * SystemTime values are brace lists in field order, so the third number is the day of the week and
 * the fourth the day of the month. The tests share only the helper that builds instants, and no
 * state.
 */
#include "wav/recording_times.h"

#include <gtest/gtest.h>

namespace wav {
namespace {

using namespace std::chrono;

// Adds the parts without checking them, so a case must pass a real date; the result is in UTC.
Milliseconds at(year_month_day date, hours h, minutes m, seconds s, milliseconds ms) {
    return Milliseconds{sys_days{date}} + h + m + s + ms;
}

// Whole milliseconds of the frames before an instant, in integers: never rounded up.
TEST(RecordingTimes, InstantAfterFramesIsTheStartPlusWholeMilliseconds) {
    const Milliseconds start = at(2026y / 12 / 31, 23h, 59min, 59s, 999ms);
    // The last two cases need 64 bits. In the last, the division gives 4294967300 whole seconds
    // and 5 frames over, which are less than a millisecond; frames * 1000 taken first would
    // overflow.
    struct Case {
        std::uint64_t frames;
        std::uint32_t rate;
        Milliseconds instant;
    } cases[] = {
        {0, 4000, start},
        {3, 4000, start},          // 0.75 ms
        {7, 4000, start + 1ms},    // 1.75 ms
        {4000, 4000, start + 1s},  // into the next year
        {1, 3, start + 333ms},
        {std::uint64_t{10} << 32, 2'000'000, start + 21'474'836ms},  // 21474.83648 s
        {(std::uint64_t{1} << 62) + 1, 0x3FFFFFFF, start + 4'294'967'300'000ms},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(instantAfterFrames(start, c.frames, c.rate), c.instant)
            << c.frames << " frames at " << c.rate << " Hz";
    }
}

// Lengths are in bytes, four to a frame: 600 bytes at rate 100 last 1.5 s, and 700 ms + 500 ms
// carries into second 2 with 200 ms left.
TEST(RecordingTimes, StopIsStartPlusDuration) {
    struct Case {
        const char* what;
        Milliseconds start;
        std::uint64_t dataLength;
        std::uint32_t rate;
        SystemTime stop;
    } cases[] = {
        {"1.5 s carries the milliseconds",
         at(2026y / 6 / 10, 12h, 0min, 0s, 700ms),
         600,
         100,
         {2026, 6, 3, 10, 12, 0, 2, 200}},
        {"exactly 1 s",
         at(2026y / 6 / 10, 12h, 0min, 0s, 700ms),
         400,
         100,
         {2026, 6, 3, 10, 12, 0, 1, 700}},
        {"into the next year",
         at(2025y / 12 / 31, 23h, 59min, 59s, 900ms),
         100,
         100,
         {2026, 1, 4, 1, 0, 0, 0, 150}},
        {"a leap day",
         at(2024y / 2 / 28, 23h, 0min, 0s, 0ms),
         4ull * 3600 * 1000,
         1000,
         {2024, 2, 4, 29, 0, 0, 0, 0}},
        {"fractions below a millisecond are dropped",
         at(2026y / 6 / 10, 0h, 0min, 0s, 0ms),
         4 * 7999,
         2'000'000,
         {2026, 6, 3, 10, 0, 0, 0, 3}},
        {"beyond 32-bit lengths",
         at(2026y / 6 / 10, 0h, 0min, 0s, 0ms),
         8'000'000'000,
         2'000'000,
         {2026, 6, 3, 10, 0, 16, 40, 0}},
    };
    for (const Case& c : cases) {
        RecordingTimes times = computeRecordingTimes(c.start, c.dataLength, c.rate);
        // The start must come back unchanged, whatever the duration.
        EXPECT_EQ(times.start, toSystemTime(c.start)) << c.what;
        EXPECT_EQ(times.stop, c.stop) << c.what;
    }
}

TEST(RecordingTimes, CalendarFieldsIncludeTheDayOfWeek) {
    EXPECT_EQ(toSystemTime(at(1970y / 1 / 1, 0h, 0min, 0s, 0ms)),
              (SystemTime{1970, 1, 4, 1, 0, 0, 0, 0}));
    EXPECT_EQ(toSystemTime(at(2026y / 12 / 22, 10h, 43min, 54s, 999ms)),
              (SystemTime{2026, 12, 2, 22, 10, 43, 54, 999}));
    // Sunday is day 0, Saturday day 6.
    EXPECT_EQ(toSystemTime(at(2026y / 12 / 20, 0h, 0min, 0s, 0ms)),
              (SystemTime{2026, 12, 0, 20, 0, 0, 0, 0}));
    EXPECT_EQ(toSystemTime(at(2026y / 12 / 26, 0h, 0min, 0s, 0ms)),
              (SystemTime{2026, 12, 6, 26, 0, 0, 0, 0}));
    // Before 1970 the millisecond still counts forward within its second.
    EXPECT_EQ(toSystemTime(Milliseconds{-1ms}), (SystemTime{1969, 12, 3, 31, 23, 59, 59, 999}));
}

TEST(RecordingTimes, StartIsTheBirthTimeOrTheLastWriteLessTheDuration) {
    Milliseconds born = at(2026y / 6 / 10, 8h, 0min, 0s, 0ms);
    Milliseconds written = at(2026y / 6 / 10, 8h, 10min, 0s, 0ms);
    // The birth time lies ten minutes before the last write, not 90.5 s: it is taken without being
    // compared with the duration.
    EXPECT_EQ(recordingStart(born, written, 90.5), born);
    // With no birth time, 08:10:00 less 90 s and 500 ms is 08:08:29.500.
    EXPECT_EQ(recordingStart(std::nullopt, written, 90.5),
              at(2026y / 6 / 10, 8h, 8min, 29s, 500ms));
    // A copy made later that kept the last write: its birth says nothing of the recording.
    Milliseconds copied = at(2026y / 6 / 11, 9h, 0min, 0s, 0ms);
    EXPECT_EQ(recordingStart(copied, written, 90.5), at(2026y / 6 / 10, 8h, 8min, 29s, 500ms));
    // Equal times must fall back to the duration as well, which pins the comparison as strictly
    // less.
    EXPECT_EQ(recordingStart(written, written, 90.5), at(2026y / 6 / 10, 8h, 8min, 29s, 500ms));
}

TEST(RecordingTimes, DurationIsFramesOverRate) {
    EXPECT_DOUBLE_EQ(captureDurationSeconds(600, 100), 1.5);
    // No 32-bit product overflows: 4 GiB of frames at the highest rate.
    EXPECT_DOUBLE_EQ(captureDurationSeconds(std::uint64_t{1} << 32, 0xFFFFFFFFu),
                     4294967296.0 / (4.0 * 4294967295.0));
}

}  // namespace
}  // namespace wav
