// Running the built program as a user would: in a folder, with standard input, reading what it
// prints, and stopping it part-way when a test needs to. One implementation per platform
// (process_posix.cpp, process_win32.cpp). Every run is bounded in time as a whole: a program that
// hangs is ended instead of stalling the suite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct RunOptions {
    std::filesystem::path directory;
    std::string input;                           // all of standard input; it ends after this
    std::optional<std::uint64_t> fileSizeLimit;  // bytes a file may grow to, where supported
    bool withoutProc = false;                    // run where /proc is hidden (POSIX, as root)
};

// How a test stops a running program.
enum class Stop {
    interrupt,    // Ctrl-C: SIGINT
    terminate,    // SIGTERM
    hangUp,       // SIGHUP: the terminal went away
    kill,         // SIGKILL, or TerminateProcess on Windows: nothing of the program runs
    closeOutput,  // the reader of standard output goes away, as `capwav ... | head -2` does
};

struct RunResult {
    int exitStatus = -1;
    int signal = 0;      // the signal that ended it, if one did
    std::string output;  // standard output, as bytes
};

class RunningProgram {
  public:
    RunningProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const RunOptions& options);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Reads standard output until it holds `text`; false when the program ended first.
    bool waitForOutput(std::string_view text);
    void stop(Stop how);
    // Reads the rest of standard output and waits for the end.
    RunResult finish();

  private:
    // Reads what the program printed next into received_; false once its output has ended.
    bool readMore();

    struct State;  // the platform's handles on the program
    State* state_;
    std::string received_;
};

RunResult runProgram(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments, const RunOptions& options);

// Whether this platform can stop a program that way.
bool canStop(Stop how);

// The signal that ends a program stopped that way; 0 where the platform has no signals.
int signalEnding(Stop how);

// What a program's console text looks like on this platform's standard output.
std::string consoleText(std::string text);

}  // namespace testing_support
