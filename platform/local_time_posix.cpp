#include <time.h>

#include <chrono>

#include "platform/local_time.h"

namespace platform {
namespace {

// Seconds since 1970 of the fields taken as UTC, by the calendar rather than timegm.
std::int64_t asIfUtc(const WallClock& t) {
    using namespace std::chrono;
    sys_days day{year{t.year} / month{t.month} / std::chrono::day{t.day}};
    return day.time_since_epoch().count() * std::int64_t{86'400} + t.hour * 3600 + t.minute * 60 +
           t.second;
}

}  // namespace

std::vector<std::int32_t> utcOffsetsAt(const WallClock& local) {
    ::tzset();
    std::vector<std::int32_t> offsets;
    // Both readings, standard time and summer time; each one kept only if the instant it gives
    // shows the same fields on the clock again.
    for (int isDst : {0, 1}) {
        struct tm fields {};
        fields.tm_year = local.year - 1900;
        fields.tm_mon = static_cast<int>(local.month) - 1;
        fields.tm_mday = static_cast<int>(local.day);
        fields.tm_hour = static_cast<int>(local.hour);
        fields.tm_min = static_cast<int>(local.minute);
        fields.tm_sec = static_cast<int>(local.second);
        fields.tm_isdst = isDst;
        time_t instant = ::mktime(&fields);
        struct tm back {};
        if (instant == static_cast<time_t>(-1) || !::localtime_r(&instant, &back)) {
            continue;
        }
        if (back.tm_year != local.year - 1900 || back.tm_mon != static_cast<int>(local.month) - 1 ||
            back.tm_mday != static_cast<int>(local.day) ||
            back.tm_hour != static_cast<int>(local.hour) ||
            back.tm_min != static_cast<int>(local.minute) ||
            back.tm_sec != static_cast<int>(local.second)) {
            continue;
        }
        auto offset = static_cast<std::int32_t>((asIfUtc(local) - instant) / 60);
        bool known = false;
        for (std::int32_t seen : offsets) {
            known = known || seen == offset;
        }
        if (!known) {
            offsets.push_back(offset);
        }
    }
    // The larger offset is the earlier instant.
    if (offsets.size() == 2 && offsets[0] < offsets[1]) {
        std::swap(offsets[0], offsets[1]);
    }
    return offsets;
}

}  // namespace platform
