/*
 * Pins down which texts the parsers take, and the exact numbers they and the frame conversions
 * give. Each test walks a table of cases, with an empty optional standing for a refusal, and some
 * add single checks after it. The cases sit mostly at edges: the tenth decimal, a half frame, a
 * missing Z, a day the month lacks, a size past the limit.
 */
#include "edit/plan/edit_times.h"

#include <gtest/gtest.h>

namespace edit {
namespace {

TEST(EditTimes, WhatIsWellFormed) {
    using Kind = CutPoint::Kind;
    struct Case {
        const char* text;
        std::optional<Kind> from;  // nothing: not a FROM
        std::optional<Kind> to;
    } cases[] = {
        {"90", Kind::seconds, Kind::seconds},
        {"2.5", Kind::seconds, Kind::seconds},
        {"0.000000001", Kind::seconds, Kind::seconds},
        {"17:36:02", Kind::clock, Kind::clock},
        {"17:36:02.7", Kind::clock, Kind::clock},
        {"23:59:59.999", Kind::clock, Kind::clock},
        {"2026-12-22T17:36:02.750Z", Kind::dateTime, Kind::dateTime},
        // Any number of decimals, as SigMF and other tools write times.
        {"12:00:00.1234", Kind::clock, Kind::clock},
        {"2026-12-24T10:00:00.500000Z", Kind::dateTime, Kind::dateTime},
        {"2026-12-24T10:00:00.500000001Z", Kind::dateTime, Kind::dateTime},
        {"2028-02-29T00:00:00Z", Kind::dateTime, Kind::dateTime},
        {"+30", {}, Kind::after},
        {"end", {}, Kind::end},
        {"1e3", {}, {}},
        {"-5", {}, {}},
        {"1.", {}, {}},
        {".5", {}, {}},
        {"0.0000000001", Kind::seconds, Kind::seconds},  // 10 decimals, below a nanosecond
        {"12:00:00.0000000001", Kind::clock, Kind::clock},
        {"24:00:00", {}, {}},
        {"12:60:00", {}, {}},
        {"12:00", {}, {}},
        {"12:00:00.1.2", {}, {}},
        {"12:00:00.", {}, {}},
        {"2026-12-22T17:36:02.750", {}, {}},  // no Z
        {"2027-02-29T00:00:00Z", {}, {}},
        {"+", {}, {}},
        {"+-1", {}, {}},
        {"", {}, {}},
    };
    // Each text goes through both parsers, since "+30" and "end" are good for TO and refused for
    // FROM.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<CutPoint> from = parseFrom(c.text);
        std::optional<CutPoint> to = parseTo(c.text);
        // Reduced to an optional kind, a refusal and a text taken as the wrong kind both show up
        // as a mismatch.
        EXPECT_EQ(from ? std::optional<Kind>(from->kind) : std::nullopt, c.from);
        EXPECT_EQ(to ? std::optional<Kind>(to->kind) : std::nullopt, c.to);
    }
    // Two decimals must scale to 750 ms, not 75.
    EXPECT_EQ(parseFrom("17:36:02.75")->milliseconds, ((17 * 60 + 36) * 60 + 2) * 1000 + 750);
    // One whole day, 86,400,000 ms, plus 1,500.
    EXPECT_EQ(parseFrom("1970-01-02T00:00:01.5Z")->milliseconds, 86'401'500);
    // Past the millisecond to the nanosecond, the digits after it rounding.
    struct Fine {
        const char* text;
        std::int64_t milliseconds;
        std::uint32_t nanoseconds;
    } fine[] = {
        {"1970-01-02T00:00:01.500999Z", 86'401'500, 999'000},
        {"17:36:05.7505", ((17 * 60 + 36) * 60 + 5) * 1000 + 750, 500'000},
        {"00:00:00.1234567894", 123, 456'789},
        {"00:00:00.1234567895", 123, 456'790},
        {"00:00:00.99999999951", 1000, 0},
    };
    for (const Fine& f : fine) {
        SCOPED_TRACE(f.text);
        std::optional<CutPoint> point = parseFrom(f.text);
        // Stops the test here if the text was refused, as the lines below dereference the point.
        ASSERT_TRUE(point);
        EXPECT_EQ(point->milliseconds, f.milliseconds);
        EXPECT_EQ(point->nanoseconds, f.nanoseconds);
    }
    // Only the tenth decimal decides the rounding: in ...00049 it is 4, so the 9 after it does not
    // count, while a 5 there adds one unit.
    EXPECT_EQ(parseDecimal("2.00000000049")->units, 2'000'000'000u);
    EXPECT_EQ(parseDecimal("2.0000000005")->units, 2'000'000'001u);
}

TEST(EditTimes, FramesAreRoundedHalfUpInIntegers) {
    struct Case {
        const char* seconds;
        std::uint32_t rate;
        std::uint64_t frames;
    } cases[] = {
        {"2.5", 3, 8},     // 7.5 rounds up
        {"2.4", 3, 7},     // 7.2
        {"1.15", 10, 12},  // 11.5; in binary floating point just under it
        {"0.1", 2'048'000, 204'800},
        {"1000000.5", 4'294'967'295, 4'294'969'442'483'648},
        {"9999999999.999999999", 4'294'967'295, UINT64_MAX},  // past 2^64 frames: saturated
    };
    // 1.15 at rate 10 is 115 units over 100: one whole second gives 10 frames, and the rest (15 *
    // 10 * 2 + 100) / 200 = 2, so 12. The row at 1000000.5 has a product ending in half a frame,
    // too long for a double to hold exactly alongside its rounding.
    for (const Case& c : cases) {
        EXPECT_EQ(framesIn(*parseDecimal(c.seconds), c.rate), c.frames) << c.seconds;
    }
    // The pair brackets the half: (1500 * 2 + 1000) / 2000 is 2, and (1499 * 2 + 1000) / 2000 is 1
    // in integer division.
    EXPECT_EQ(framesInMilliseconds(1, 1500), 2u);  // 1.5 frames
    EXPECT_EQ(framesInMilliseconds(1, 1499), 1u);
}

TEST(EditTimes, Sizes) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> bytes;
    } cases[] = {
        {"4G", std::uint64_t{4} << 30},
        {"2000M", std::uint64_t{2000} << 20},
        {"512K", 512 * 1024},
        {"123", 123},
        {"1.5G", {}},
        {"G", {}},
        {"-1", {}},
        {"4g", {}},
        {"9999999999G", {}},
    };
    // "4g" is refused because only capital suffixes are stripped, which leaves the g to fail as a
    // digit. 9999999999G has few enough digits but exceeds the 8,589,934,592 that G allows.
    for (const Case& c : cases) {
        EXPECT_EQ(parseSize(c.text), c.bytes) << c.text;
    }
}

}  // namespace
}  // namespace edit
