/*
 * Finds the UTC offsets, in minutes, at which a wall clock reading can occur in a Windows time
 * zone. utcOffsetsAt fetches the zone's rules for the reading's year and hands them to
 * win32::utcOffsetsIn, which tries the standard and the daylight bias in turn. An offset counts
 * only if Windows, converting its instant back, shows the same fields, so the result is empty, one
 * offset, or two with the larger first.
 */
#include <windows.h>

#include <chrono>

#include "platform/local_time.h"
#include "platform/win32_calls.h"

namespace platform {
namespace win32 {

std::vector<std::int32_t> utcOffsetsIn(const TIME_ZONE_INFORMATION& zone, const WallClock& local) {
    using namespace std::chrono;
    sys_days day{year{local.year} / month{local.month} / std::chrono::day{local.day}};
    std::int64_t asIfUtc = day.time_since_epoch().count() * std::int64_t{86'400} +
                           local.hour * 3600 + local.minute * 60 + local.second;
    std::vector<std::int32_t> offsets;
    // The standard and the summer reading, each kept only if its instant shows the same fields.
    for (LONG bias : {zone.Bias + zone.StandardBias, zone.Bias + zone.DaylightBias}) {
        // Windows biases are UTC minus local time, so the sign flips: -60 + -60 becomes +120.
        std::int32_t offset = -static_cast<std::int32_t>(bias);
        bool known = false;
        for (std::int32_t seen : offsets) {
            known = known || seen == offset;
        }
        if (known) {
            continue;
        }
        // For 02:30 in a skipped hour of a +60/+120 zone, the instants 01:30 and 00:30 UTC show
        // 03:30 and 01:30, so neither is kept.
        std::int64_t instant = asIfUtc - std::int64_t{offset} * 60;
        sys_seconds utcSeconds{seconds{instant}};
        // Rounding down keeps the time of day non-negative before 1970.
        sys_days utcDay = floor<days>(utcSeconds);
        year_month_day date{utcDay};
        hh_mm_ss<seconds> time{utcSeconds - utcDay};
        SYSTEMTIME utc{};
        utc.wYear = static_cast<WORD>(static_cast<int>(date.year()));
        utc.wMonth = static_cast<WORD>(static_cast<unsigned>(date.month()));
        utc.wDay = static_cast<WORD>(static_cast<unsigned>(date.day()));
        utc.wHour = static_cast<WORD>(time.hours().count());
        utc.wMinute = static_cast<WORD>(time.minutes().count());
        utc.wSecond = static_cast<WORD>(time.seconds().count());
        SYSTEMTIME back{};
        if (!::SystemTimeToTzSpecificLocalTime(&zone, &utc, &back)) {
            continue;
        }
        if (back.wYear == local.year && back.wMonth == local.month && back.wDay == local.day &&
            back.wHour == local.hour && back.wMinute == local.minute &&
            back.wSecond == local.second) {
            offsets.push_back(offset);
        }
    }
    if (offsets.size() == 2 && offsets[0] < offsets[1]) {
        std::swap(offsets[0], offsets[1]);
    }
    return offsets;
}

}  // namespace win32

std::vector<std::int32_t> utcOffsetsAt(const WallClock& local) {
    TIME_ZONE_INFORMATION zone{};
    // A failed lookup gives the same empty list as an hour that does not occur.
    if (!::GetTimeZoneInformationForYear(static_cast<USHORT>(local.year), nullptr, &zone)) {
        return {};
    }
    return win32::utcOffsetsIn(zone, local);
}

}  // namespace platform
