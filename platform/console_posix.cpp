/*
 * Sends text to std::cout unchanged and asks isatty about standard output.
 */
#include <unistd.h>

#include <iostream>

#include "platform/console.h"

namespace platform {

std::ostream& consoleOutput() {
    return std::cout;
}

bool outputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace platform
