// capwav-edit's entry on POSIX: arguments arrive as the bytes the shell passed, taken as UTF-8.
#include <string>
#include <vector>

#include "edit/cli/run_edit.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    platform::removeTemporariesOnSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return edit::runEdit(arguments, platform::consoleOutput(), platform::systemDisk(),
                         platform::outputIsTerminal());
}
