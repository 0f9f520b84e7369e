// The machine's own zone rules, for times that recorders write in local time. One header, one
// implementation per platform (local_time_posix.cpp, local_time_win32.cpp), chosen by CMake.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A date and time of day as a clock on the wall shows it.
struct WallClock {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

// The offsets from UTC, in minutes, at which the zone rules show `local` on the clock for its
// date, summer time included, the earlier instant first: none where the clocks skipped that time
// (put forward), two where they showed it twice (set back), one otherwise.
std::vector<std::int32_t> utcOffsetsAt(const WallClock& local);

}  // namespace platform
