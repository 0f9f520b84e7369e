// The program capwav-edit: its command line, and the one loop that reads the inputs, asks the
// verb for its plan and writes each planned output with the executor, saying what came of it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/file.h"

namespace edit {

// The exit statuses.
inline constexpr int EXIT_WRITTEN = 0;        // every output asked for was written
inline constexpr int EXIT_NOT_WRITTEN = 1;    // one could not be, or the request does not fit
inline constexpr int EXIT_WRONG_COMMAND = 2;  // the command line is not well formed

// `showProgress`: standard output is a terminal, where each output shows how far it has come.
int runEdit(const std::vector<std::string>& arguments, std::ostream& out,
            platform::Disk& disk = platform::systemDisk(), bool showProgress = false);

}  // namespace edit
