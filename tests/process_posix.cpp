#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/process.h"

namespace testing_support {
namespace {

// A run that hangs (a FIFO opened for reading, say) is ended instead of stalling the suite.
constexpr unsigned TIME_LIMIT_SECONDS = 60;

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

[[noreturn]] void startChild(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments, const RunOptions& options,
                             const std::filesystem::path& inputPath,
                             const std::filesystem::path& outputPath) {
    std::vector<char*> argv;
    std::string programName = program.string();
    argv.push_back(programName.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int input = ::open(inputPath.c_str(), O_RDONLY);
    int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    std::filesystem::path io = options.directory.parent_path();
    std::filesystem::path inputPath = io / "stdin";
    std::filesystem::path outputPath = io / "stdout";
    writeFile(inputPath, options.input);
    pid_t child = ::fork();
    if (child == 0) {
        startChild(program, arguments, options, inputPath, outputPath);
    }
    RunResult result;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.output = readFile(outputPath);
    return result;
}

}  // namespace testing_support
