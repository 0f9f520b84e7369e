// capwav-edit's entry on Windows: UTF-16 arguments, turned into UTF-8 here at the edge.
#include <string>
#include <vector>

#include "edit/cli/run_edit.h"
#include "platform/console.h"
#include "platform/text.h"

int wmain(int argc, wchar_t** argv) {
    platform::removeTemporariesOnSignals();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(platform::narrow(argv[i]));
    }
    return edit::runEdit(arguments, platform::consoleOutput(), platform::systemDisk(),
                         platform::outputIsTerminal());
}
