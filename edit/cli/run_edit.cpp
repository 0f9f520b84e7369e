/*
 * Turns a command line into an exit status. Requests for help and for the version are answered
 * first, so they work even where the rest of the line would not parse; anything else goes through
 * the parser and then to the function in the verb's table row. A line that does not parse ends in
 * wrongCommand, with the row of the verb if the first word names one.
 */
#include "edit/cli/run_edit.h"

#include <algorithm>
#include <ostream>

#include "edit/cli/command_line.h"
#include "edit/cli/verbs.h"

#ifndef CAPWAV_VERSION
#error "CAPWAV_VERSION is the project's version, from CMakeLists.txt"
#endif

namespace edit {
namespace {

constexpr std::string_view INTRODUCTION =
    "Makes new I/Q WAV recordings out of existing ones, every sample as it was, with the auxi's\n"
    "start and stop times made right; the inputs are never changed, and an output appears only\n"
    "once it is complete and on the disk.\n";

constexpr std::string_view CLOSING =
    "  --help, --version\n"
    "Exit status: 0 when every output was written, 1 when one could not be or the request does\n"
    "not fit the recording, 2 for a wrong command line.";

// Every verb's usage, then what each does.
std::string help() {
    std::string text = usageText() + "\n" + std::string(INTRODUCTION);
    for (const VerbRow& verb : verbTable()) {
        text += verb.paragraph;
    }
    return text + std::string(CLOSING);
}

// Null when no row has the name. The pointer refers to the table's row, not to the local span, so
// it outlasts this call.
const VerbRow* verbNamed(std::string_view name) {
    std::span<const VerbRow> verbs = verbTable();
    auto row = std::find_if(verbs.begin(), verbs.end(),
                            [&](const VerbRow& verb) { return verb.name == name; });
    return row == verbs.end() ? nullptr : &*row;
}

// Whether "--help" stands among the options, before any "--".
bool asksForHelp(const std::vector<std::string>& arguments) {
    // Starts after the verb. For {"cut", "--", "--help", "0", "end"} it stops at index 1, and
    // "--help" remains a file name.
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        if (arguments[i] == "--help") {
            return true;
        }
    }
    return false;
}

}  // namespace

int runEdit(const std::vector<std::string>& arguments, std::ostream& out, platform::Disk& disk,
            bool showProgress) {
    if (!arguments.empty() && arguments[0] == "--help") {
        out << help() << std::endl;
        return EXIT_WRITTEN;
    }
    if (!arguments.empty() && arguments[0] == "--version") {
        out << "capwav-edit " << CAPWAV_VERSION << std::endl;
        return EXIT_WRITTEN;
    }
    // A verb's own help: "capwav-edit help VERB" or "capwav-edit VERB --help", as git's.
    if (!arguments.empty() && arguments[0] == "help") {
        if (arguments.size() == 1) {
            out << help() << std::endl;
            return EXIT_WRITTEN;
        }
        if (const VerbRow* verb = verbNamed(arguments[1])) {
            out << verbHelp(*verb) << std::endl;
            return EXIT_WRITTEN;
        }
        return wrongCommand(out, "unknown verb " + arguments[1]);
    }
    // An unknown verb with --help falls through, so that the parser gives the complaint.
    if (!arguments.empty() && asksForHelp(arguments)) {
        if (const VerbRow* verb = verbNamed(arguments[0])) {
            out << verbHelp(*verb) << std::endl;
            return EXIT_WRITTEN;
        }
    }
    platform::Expected<Command, std::string> command = parseCommandLine(arguments, verbTable());
    // With no arguments or an unknown verb the row is null, and the usage shown is that of all
    // verbs.
    if (!command) {
        return wrongCommand(out, command.error(),
                            arguments.empty() ? nullptr : verbNamed(arguments[0]));
    }
    Run run{disk, out, showProgress};
    return command->verb->run(*command, run);
}

}  // namespace edit
