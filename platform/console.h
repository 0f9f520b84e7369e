// Standard output as the programs write it: UTF-8 text, whatever the console beneath it speaks.
#pragma once

#include <iosfwd>

namespace platform {

// Where POSIX and a redirected Windows output get the UTF-8 bytes, a Windows console is given
// the same text as UTF-16, so that it shows every name right without its code page changed.
std::ostream& consoleOutput();

// Whether standard output is a terminal or console a person watches, where a long task may show
// its progress; a pipe or a file gets only the results.
bool outputIsTerminal();

}  // namespace platform
