/*
 * Converts between UTC instants in milliseconds, calendar fields and ISO text, and works out when
 * a capture began and ended. Wall-clock and text input both end in fromSystemTime, which checks
 * the fields against the calendar, so an impossible date comes back as nothing instead of a
 * shifted instant. The way back runs through toSystemTime, whose fields isoTime prints. Durations
 * in floating seconds are bounded and cut by splitDuration before they touch an instant, while
 * instantAfterFrames stays in integers. No state is kept, so the calls need no order.
 */
#include "wav/recording_times.h"

#include "platform/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wav {
namespace {

// Far beyond SYSTEMTIME's last year (30827), yet small enough that the milliseconds of any
// instant stay within 64 bits whatever length and rate produced the duration.
constexpr double MAX_DURATION_SECONDS = 1e12;

// Both parts are non-negative and the milliseconds stay within 0 to 999, so they can be added to
// or taken from an instant in integers.
struct SplitDuration {
    std::chrono::seconds seconds;
    std::chrono::milliseconds milliseconds;
};

// Drops what lies below a millisecond: 0.0039995 s gives 0 s and 3 ms. A negative duration becomes
// zero and an infinite one MAX_DURATION_SECONDS, since casting either extreme unbounded could
// leave the integer's range.
SplitDuration splitDuration(double durationSeconds) {
    double bounded = std::clamp(durationSeconds, 0.0, MAX_DURATION_SECONDS);
    double whole = std::floor(bounded);
    // The limit of 999 holds even if the multiplication were to round up to 1000, which would be a
    // second too many.
    double fraction = std::min(std::floor((bounded - whole) * 1000.0), 999.0);
    return {std::chrono::seconds{static_cast<std::int64_t>(whole)},
            std::chrono::milliseconds{static_cast<std::int64_t>(fraction)}};
}

}  // namespace

// Only packs the fields; fromSystemTime judges them. The day of the week stays 0 because it is not
// looked at there.
std::optional<Milliseconds> instantOf(const platform::WallClock& clock, unsigned millisecond) {
    SystemTime fields{};
    fields.wYear = static_cast<std::uint16_t>(clock.year);
    fields.wMonth = static_cast<std::uint16_t>(clock.month);
    fields.wDay = static_cast<std::uint16_t>(clock.day);
    fields.wHour = static_cast<std::uint16_t>(clock.hour);
    fields.wMinute = static_cast<std::uint16_t>(clock.minute);
    fields.wSecond = static_cast<std::uint16_t>(clock.second);
    fields.wMilliseconds = static_cast<std::uint16_t>(millisecond);
    return fromSystemTime(fields);
}

std::optional<Milliseconds> fromSystemTime(const SystemTime& time) {
    using namespace std::chrono;
    year_month_day date{year{time.wYear}, month{time.wMonth}, day{time.wDay}};
    // date.ok() knows month lengths and leap years: 29 February passes in 2024 and fails in 2026.
    // The time of day needs tests of its own, or the sum below would carry hour 24 silently into
    // the next day. Second 60 is refused too.
    if (!date.ok() || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 ||
        time.wMilliseconds > 999) {
        return std::nullopt;
    }
    return Milliseconds{sys_days{date}} + hours{time.wHour} + minutes{time.wMinute} +
           seconds{time.wSecond} + milliseconds{time.wMilliseconds};
}

std::optional<std::string> isoTime(const SystemTime& time) {
    // The instant itself is not needed: the call only turns away fields that name no time, and the
    // text is printed from the fields as they stand.
    if (!fromSystemTime(time)) {
        return std::nullopt;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{time.wYear},
                  unsigned{time.wMonth}, unsigned{time.wDay}, unsigned{time.wHour},
                  unsigned{time.wMinute}, unsigned{time.wSecond}, unsigned{time.wMilliseconds});
    return text;
}

namespace {}  // namespace

std::optional<std::int32_t> parseUtcOffset(std::string_view text) {
    std::optional<unsigned> hours = platform::digitsAt(text, 1, 2);
    std::optional<unsigned> minutes = platform::digitsAt(text, 4, 2);
    // The size is tested first, so the indexing after it stays inside the text.
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':' || !hours ||
        !minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    // The sign applies to hours and minutes together: "-05:30" is 5 * 60 + 30 = 330, then -330.
    auto offset = static_cast<std::int32_t>(*hours * 60 + *minutes);
    return text[0] == '-' ? -offset : offset;
}

std::string utcOffsetText(std::int32_t minutes) {
    char text[16];
    // Sign and size are printed apart, so -30 gives "UTC-00:30"; a signed division would give hour
    // 0 and lose the minus.
    std::int32_t size = minutes < 0 ? -minutes : minutes;
    std::snprintf(text, sizeof text, "UTC%c%02d:%02d", minutes < 0 ? '-' : '+',
                  static_cast<int>(size / 60), static_cast<int>(size % 60));
    return text;
}

std::optional<Milliseconds> parseIsoTime(std::string_view text) {
    std::optional<unsigned> fields[] = {
        platform::digitsAt(text, 0, 4),  platform::digitsAt(text, 5, 2),
        platform::digitsAt(text, 8, 2),  platform::digitsAt(text, 11, 2),
        platform::digitsAt(text, 14, 2), platform::digitsAt(text, 17, 2)};
    // Nineteen characters of date and time and at least one of zone: this also makes text[19]
    // below a valid index.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    for (const std::optional<unsigned>& field : fields) {
        if (!field) {
            return std::nullopt;
        }
    }
    std::size_t at = 19;
    unsigned milliseconds = 0;
    if (text[at] == '.') {
        std::size_t first = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits after the third are passed over but not added, so ".1239" gives 123 and a
            // long fraction cannot overflow.
            if (at - first < 3) {
                milliseconds = milliseconds * 10 + static_cast<unsigned>(text[at] - '0');
            }
            ++at;
        }
        if (at == first) {
            return std::nullopt;
        }
        // Scales a short fraction to milliseconds: ".5" is read as 5 and multiplied twice to 500.
        for (std::size_t digits = at - first; digits < 3; ++digits) {
            milliseconds *= 10;
        }
    }
    std::int32_t offset = 0;
    // May be empty when the text ends after its decimals; parseUtcOffset then refuses it by its
    // size.
    std::string_view zone = text.substr(at);
    if (zone != "Z") {
        std::optional<std::int32_t> parsed = parseUtcOffset(zone);
        if (!parsed) {
            return std::nullopt;
        }
        offset = *parsed;
    }
    std::optional<Milliseconds> local = instantOf(
        {static_cast<int>(*fields[0]), *fields[1], *fields[2], *fields[3], *fields[4], *fields[5]},
        milliseconds);
    if (!local) {
        return std::nullopt;
    }
    // Local time runs ahead of UTC by the offset, so it is taken away: 10:00+01:00 is 09:00 UTC.
    // Working on the instant lets the date change with it.
    return *local - std::chrono::minutes{offset};
}

std::string isoTime(Milliseconds instant) {
    return isoTime(toSystemTime(instant)).value_or("not a valid time");
}

Milliseconds instantAfterFrames(Milliseconds start, std::uint64_t frames, std::uint32_t rate) {
    // Keeps the divisions below from a zero divisor.
    if (rate == 0) {
        return start;
    }
    // Whole seconds first, so that the product stays far inside 64 bits.
    std::uint64_t milliseconds = frames / rate * 1000 + frames % rate * 1000 / rate;
    return start + std::chrono::milliseconds{static_cast<std::int64_t>(milliseconds)};
}

SystemTime toSystemTime(Milliseconds instant) {
    using namespace std::chrono;
    // floor, not a cast that truncates towards zero: 1 ms before 1970 must fall on 31 December
    // 1969, leaving a time of day that is never negative.
    sys_days day = floor<days>(instant);
    year_month_day date{day};
    hh_mm_ss<milliseconds> time{instant - day};
    return SystemTime{
        .wYear = static_cast<std::uint16_t>(static_cast<int>(date.year())),
        .wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(date.month())),
        .wDayOfWeek = static_cast<std::uint16_t>(weekday{day}.c_encoding()),
        .wDay = static_cast<std::uint16_t>(static_cast<unsigned>(date.day())),
        .wHour = static_cast<std::uint16_t>(time.hours().count()),
        .wMinute = static_cast<std::uint16_t>(time.minutes().count()),
        .wSecond = static_cast<std::uint16_t>(time.seconds().count()),
        .wMilliseconds = static_cast<std::uint16_t>(time.subseconds().count()),
    };
}

// The rate becomes a double before it is multiplied, so 4 * rate cannot wrap at 32 bits.
double captureDurationSeconds(std::uint64_t dataLength, std::uint32_t sampleRateInt) {
    return static_cast<double>(dataLength) / (4.0 * static_cast<double>(sampleRateInt));
}

Milliseconds recordingStart(std::optional<Milliseconds> created, Milliseconds modified,
                            double durationSeconds) {
    // A creation time after the last write is a copy's (Explorer, cp -p, rsync -t, an archive
    // unpacked): the last write still marks the recording's end. One equal to it says no more
    // than the last write does (some systems report the one for the other).
    if (created && *created < modified) {
        return *created;
    }
    SplitDuration duration = splitDuration(durationSeconds);
    return modified - duration.seconds - duration.milliseconds;
}

RecordingTimes computeRecordingTimes(Milliseconds start, std::uint64_t dataLength,
                                     std::uint32_t sampleRateInt) {
    // The same split as in recordingStart: a start worked back there from this duration leads
    // again to the last write as the stop.
    SplitDuration duration = splitDuration(captureDurationSeconds(dataLength, sampleRateInt));
    // Adding the milliseconds to the instant carries any second they overflow into.
    return {toSystemTime(start), toSystemTime(start + duration.seconds + duration.milliseconds)};
}

}  // namespace wav
