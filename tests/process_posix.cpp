#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "tests/process.h"

namespace testing_support {
namespace {

// A run that hangs (a FIFO opened for reading, say) is ended instead of stalling the suite.
constexpr unsigned TIME_LIMIT_SECONDS = 60;

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

[[noreturn]] void startChild(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments, const RunOptions& options,
                             const std::filesystem::path& inputPath, int output) {
    std::vector<char*> argv;
    std::string programName = program.string();
    argv.push_back(programName.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int input = ::open(inputPath.c_str(), O_RDONLY);
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::chdir(options.directory.c_str()) != 0) {
        ::_exit(126);
    }
    if (options.fileSizeLimit) {
        // Writes past the limit then fail with EFBIG, like a full disk, instead of killing.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::alarm(TIME_LIMIT_SECONDS);
    ::execv(programName.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
    std::filesystem::path inputPath = options.directory.parent_path() / "stdin";
    writeFile(inputPath, options.input);
    // Standard output goes through a pipe: a file size limit must not cut what the program says.
    int output[2];
    if (::pipe(output) != 0) {
        return {};
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::close(output[0]);
        startChild(program, arguments, options, inputPath, output[1]);
    }
    ::close(output[1]);
    RunResult result;
    char block[65536];
    for (ssize_t count; (count = ::read(output[0], block, sizeof block)) != 0;) {
        if (count < 0 && errno != EINTR) {
            break;
        }
        result.output.append(block, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    ::close(output[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

}  // namespace testing_support

namespace testing_support {

std::string consoleText(std::string text) { return text; }

}  // namespace testing_support
