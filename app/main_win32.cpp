// The program's entry on Windows: UTF-16 arguments, turned into UTF-8 here at the edge.
#include <iostream>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/text.h"

int wmain(int argc, wchar_t** argv) {
    platform::removeTemporariesOnSignals();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(platform::narrow(argv[i]));
    }
    return app::runConversion(arguments, std::cin, platform::consoleOutput());
}
