// The program's entry on Windows: UTF-16 arguments, turned into UTF-8 here at the edge.
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/run_driver.h"

namespace {

std::string toUtf8(const wchar_t* text) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string result(static_cast<std::size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Names and paths are printed as UTF-8; a console shows them right with this code page.
    ::SetConsoleOutputCP(CP_UTF8);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(toUtf8(argv[i]));
    }
    return app::runConversion(arguments, std::cin, std::cout);
}
