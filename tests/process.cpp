// What both platforms' runners share.
#include "tests/process.h"

namespace testing_support {

bool RunningProgram::waitForOutput(std::string_view text) {
    // Each pass searches all output received since the start, so text split across two reads is
    // found, as is text that an earlier call already read.
    while (received_.find(text) == std::string::npos) {
        if (!readMore()) {
            return false;
        }
    }
    return true;
}

RunResult runProgram(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments, const RunOptions& options) {
    return RunningProgram(program, arguments, options).finish();
}

}  // namespace testing_support
