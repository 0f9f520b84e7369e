// The program capwav-edit: its command line, and the one loop that reads the inputs, asks the
// verb for its plan and writes each planned output with the executor, saying what came of it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "edit/cli/exit_status.h"
#include "platform/file.h"

namespace edit {

// `showProgress`: standard output is a terminal, where each output shows how far it has come.
int runEdit(const std::vector<std::string>& arguments, std::ostream& out,
            platform::Disk& disk = platform::systemDisk(), bool showProgress = false);

}  // namespace edit
