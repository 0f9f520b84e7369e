// Running the built program as a user would: in a folder, with standard input, reading what it
// prints. One implementation per platform (process_posix.cpp, process_win32.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct RunOptions {
    std::filesystem::path directory;
    std::string input;                           // all of standard input; it ends after this
    std::optional<std::uint64_t> fileSizeLimit;  // bytes a file may grow to, where supported
};

struct RunResult {
    int exitStatus = -1;
    std::string output;  // standard output, as bytes
};

RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const RunOptions& options);

// What a program's console text looks like on this platform's standard output.
std::string consoleText(std::string text);

}  // namespace testing_support
