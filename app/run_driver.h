// The converter's run: load the schedule, then turn each capture named on the command line into a
// WAV file in the working directory, talking to the user on the console.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "schedule/schedule.h"

namespace app {

struct Run {
    const schedule::ScheduleTable& table;
    std::span<std::byte> buffer;  // the one copy buffer of the run
    std::istream& in;
    std::ostream& out;
    platform::Disk& disk;
    std::set<platform::FileId> written = {};  // the outputs this run has put in place
};

// The exit statuses, so that a script may delete a capture only once it is safely converted.
inline constexpr int EXIT_ALL_CONVERTED = 0;  // an empty capture counts: nothing to lose
inline constexpr int EXIT_CANNOT_START = 1;   // the schedule cannot be read
// The run went on past a capture it could not convert.
inline constexpr int EXIT_SOME_NOT_CONVERTED = 2;

// The whole run; returns one of the exit statuses above. "--help" or "--version" as the first
// argument answers that alone, without the schedule.
int runConversion(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  platform::Disk& disk = platform::systemDisk());

// Converts one capture, reporting on the console; a failure ends the work on this capture only.
// Whether it was converted (or was empty): its output is complete and on the disk.
bool convertCapture(const std::string& path, Run& run);

}  // namespace app
