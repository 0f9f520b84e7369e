// The program capwav-info: its options, and for each file named the description and what the
// options ask for.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/file.h"

namespace info {

// Returns the exit status: 0 when every file was read, is complete and got what was asked for,
// 1 when any has a problem, 2 for a wrong command line. With --mend, 0 when each file was
// mended or needed none, 1 when any mend failed. `showProgress`: standard output is a terminal,
// where a long mend shows how far it has come on one line.
int runInfo(const std::vector<std::string>& arguments, std::ostream& out,
            platform::Disk& disk = platform::systemDisk(), bool showProgress = false);

}  // namespace info
