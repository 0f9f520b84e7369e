#include "wav/recording_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace wav {
namespace {

// Far beyond SYSTEMTIME's last year (30827), yet small enough that the milliseconds of any
// instant stay within 64 bits whatever length and rate produced the duration.
constexpr double MAX_DURATION_SECONDS = 1e12;

struct SplitDuration {
    std::chrono::seconds seconds;
    std::chrono::milliseconds milliseconds;
};

SplitDuration splitDuration(double durationSeconds) {
    double bounded = std::clamp(durationSeconds, 0.0, MAX_DURATION_SECONDS);
    double whole = std::floor(bounded);
    double fraction = std::min(std::floor((bounded - whole) * 1000.0), 999.0);
    return {std::chrono::seconds{static_cast<std::int64_t>(whole)},
            std::chrono::milliseconds{static_cast<std::int64_t>(fraction)}};
}

}  // namespace

std::optional<Milliseconds> fromSystemTime(const SystemTime& time) {
    using namespace std::chrono;
    year_month_day date{year{time.wYear}, month{time.wMonth}, day{time.wDay}};
    if (!date.ok() || time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 ||
        time.wMilliseconds > 999) {
        return std::nullopt;
    }
    return Milliseconds{sys_days{date}} + hours{time.wHour} + minutes{time.wMinute} +
           seconds{time.wSecond} + milliseconds{time.wMilliseconds};
}

std::optional<std::string> isoTime(const SystemTime& time) {
    if (!fromSystemTime(time)) {
        return std::nullopt;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{time.wYear},
                  unsigned{time.wMonth}, unsigned{time.wDay}, unsigned{time.wHour},
                  unsigned{time.wMinute}, unsigned{time.wSecond}, unsigned{time.wMilliseconds});
    return text;
}

std::string isoTime(Milliseconds instant) {
    return isoTime(toSystemTime(instant)).value_or("not a valid time");
}

Milliseconds instantAfterFrames(Milliseconds start, std::uint64_t frames, std::uint32_t rate) {
    if (rate == 0) {
        return start;
    }
    // Whole seconds first, so that the product stays far inside 64 bits.
    std::uint64_t milliseconds = frames / rate * 1000 + frames % rate * 1000 / rate;
    return start + std::chrono::milliseconds{static_cast<std::int64_t>(milliseconds)};
}

SystemTime toSystemTime(Milliseconds instant) {
    using namespace std::chrono;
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
    SplitDuration duration = splitDuration(captureDurationSeconds(dataLength, sampleRateInt));
    // Adding the milliseconds to the instant carries any second they overflow into.
    return {toSystemTime(start), toSystemTime(start + duration.seconds + duration.milliseconds)};
}

}  // namespace wav
