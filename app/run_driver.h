// The converter's run: load the schedule, then turn each capture named on the command line into a
// WAV file in the working directory, talking to the user on the console.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "schedule/schedule.h"

namespace app {

struct Run {
    const schedule::ScheduleTable& table;
    std::span<std::byte> buffer;  // the one copy buffer of the run
    std::istream& in;
    std::ostream& out;
};

// The whole run; returns the exit status: 0 once every argument was handled, 1 when the schedule
// cannot be read.
int runConversion(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out);

// Converts one capture, reporting on the console; a failure ends the work on this capture only.
void convertCapture(const std::string& path, Run& run);

}  // namespace app
