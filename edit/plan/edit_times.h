// The times and sizes a command line names, read exactly: seconds as decimal digits, clock
// times and dates in UTC, sizes in bytes. Frames are computed from them in integers, never in
// binary floating point, so that the same words always give the same frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace edit {

// A non-negative decimal number of seconds: units / 10^digits.
struct Decimal {
    std::uint64_t units = 0;
    unsigned digits = 0;  // after the point
};

// "90", "2.5": digits, then optionally a point and digits, any number of them: past the ninth
// (the nanosecond, finer than any recording's frames) they are rounded. Nothing for anything else,
// or for more than 10 whole digits (well past any recording).
std::optional<Decimal> parseDecimal(std::string_view text);

// The frame `seconds` after the start at `rate`: floor(seconds * rate + 1/2).
std::uint64_t framesIn(Decimal seconds, std::uint32_t rate);
// The same for a whole number of milliseconds.
std::uint64_t framesInMilliseconds(std::uint64_t milliseconds, std::uint32_t rate);

// How one end of a cut is given.
struct CutPoint {
    enum class Kind {
        seconds,   // seconds from the recording's start
        clock,     // a UTC time of day, HH:MM:SS[.f]
        dateTime,  // a UTC date and time, YYYY-MM-DDTHH:MM:SS[.f]Z
        after,     // +SECONDS: after FROM (TO only)
        end,       // the recording's end (TO only)
    };
    Kind kind = Kind::seconds;
    Decimal seconds;                // seconds, after
    std::int64_t milliseconds = 0;  // clock: of the day; dateTime: since 1970-01-01
    std::string text;               // as written, for messages
    std::uint32_t nanoseconds = 0;  // clock, dateTime: past the millisecond, below 1,000,000
};

// FROM takes seconds, a clock time or a date and time; TO also "+SECONDS" and "end". Nothing
// when the text is none of them. A clock time's fraction may have any number of decimals.
std::optional<CutPoint> parseFrom(std::string_view text);
std::optional<CutPoint> parseTo(std::string_view text);

// A size in bytes: digits, optionally followed by K, M or G (powers of 1024). Nothing for
// anything else, or for a size past 2^63.
std::optional<std::uint64_t> parseSize(std::string_view text);

}  // namespace edit
