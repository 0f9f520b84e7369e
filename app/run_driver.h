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

// The whole run; returns the exit status: 0 once every argument was handled, 1 when the schedule
// cannot be read.
int runConversion(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                  platform::Disk& disk = platform::systemDisk());

// Converts one capture, reporting on the console; a failure ends the work on this capture only.
void convertCapture(const std::string& path, Run& run);

}  // namespace app
