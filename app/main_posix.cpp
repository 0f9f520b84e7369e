// The program's entry on POSIX: arguments arrive as the bytes the shell passed, taken as UTF-8.
#include <iostream>
#include <string>
#include <vector>

#include "app/run_driver.h"
#include "platform/console.h"
#include "platform/file.h"

int main(int argc, char** argv) {
    platform::removeTemporariesOnSignals();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return app::runConversion(arguments, std::cin, platform::consoleOutput());
}
