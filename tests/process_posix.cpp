/*
 * Runs a program by fork and execv, with a file as its standard input and a pipe on its standard
 * output. The constructor writes the input file, makes the pipe and forks; the child prepares
 * itself in startChild, while the parent keeps the process id and the pipe's read end in State.
 * Reading collects the output in received_ until the pipe ends, and finish() then waits for the
 * child. A value of -1 in State means there is nothing to reap or close, and the destructor relies
 * on that.
 */
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "tests/process.h"

namespace testing_support {
namespace {

// Handed to alarm() in the child just before execv. A pending alarm survives execv, so it still
// counts against the program itself.
constexpr unsigned TIME_LIMIT_SECONDS = 60;

[[noreturn]] void startChild(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments, const RunOptions& options,
                             const std::filesystem::path& inputPath, int output) {
    // The pointers lead into programName and copies, so neither may change or go out of scope
    // before execv. The copies exist because execv takes writable strings.
    std::vector<char*> argv;
    std::string programName = program.string();
    argv.push_back(programName.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // Opened before chdir, so a relative input path still starts from the runner's directory. The
    // program's own path is resolved afterwards, from options.directory.
    int input = ::open(inputPath.c_str(), O_RDONLY);
    if (input < 0 || output < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
        ::chdir(options.directory.c_str()) != 0) {
        ::_exit(126);
    }
    // The mounts are made private first; otherwise the empty tmpfs over /proc could spread from
    // the new namespace to the rest of the system.
    if (options.withoutProc && (::unshare(CLONE_NEWNS) != 0 ||
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)) {
        ::_exit(125);
    }
    // An ignored signal stays ignored across execv, which is how this setting reaches the program.
    if (options.fileSizeLimit) {
        // Writes past the limit then fail with EFBIG, like a full disk, instead of killing.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The test runner may ignore some of these; the program must see them as a user's shell
    // leaves them.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::signal(signal, SIG_DFL);
    }
    ::alarm(TIME_LIMIT_SECONDS);
    ::execv(programName.c_str(), argv.data());
    ::_exit(127);
}

}  // namespace

struct RunningProgram::State {
    // Above 0 while there is a child to reap. finish() resets it, so the destructor cannot signal
    // an id the system may have reused.
    pid_t child = -1;
    int output = -1;
};

bool RunningProgram::readMore() {
    char block[65536];
    while (state_->output >= 0) {
        ssize_t count = ::read(state_->output, block, sizeof block);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero means that no write end is open any more; a read error is treated as the end too.
        if (count <= 0) {
            return false;
        }
        received_.append(block, static_cast<std::size_t>(count));
        return true;
    }
    return false;
}

RunningProgram::RunningProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments, const RunOptions& options)
    : state_(new State) {
    // Writing to a pipe whose reader left must fail here, not end the test runner.
    ::signal(SIGPIPE, SIG_IGN);
    // Placed beside the working directory, not in it, so a test that lists its files does not see
    // it.
    std::filesystem::path inputPath = options.directory.parent_path() / "stdin";
    std::ofstream(inputPath, std::ios::binary) << options.input;
    // Standard output goes through a pipe: a file size limit must not cut what the program says.
    int ends[2];
    // Close-on-exec keeps the read end out of the program; if it held one itself, closing ours
    // would not break the pipe. On failure finish() reports -1 and no output.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    state_->child = ::fork();
    if (state_->child == 0) {
        // dup() gives a descriptor without close-on-exec, so dup2 onto 1 works even if the pipe's
        // end was itself number 1.
        startChild(program, arguments, options, inputPath, ::dup(ends[1]));
    }
    ::close(ends[1]);
    // The parent's write end had to be closed first: while it is open, read() never reports the
    // end of the output.
    state_->output = ends[0];
}

RunningProgram::~RunningProgram() {
    if (state_->child > 0) {
        ::kill(state_->child, SIGKILL);
        ::waitpid(state_->child, nullptr, 0);
    }
    if (state_->output >= 0) {
        ::close(state_->output);
    }
    delete state_;
}

void RunningProgram::stop(Stop how) {
    switch (how) {
        case Stop::interrupt:
            ::kill(state_->child, SIGINT);
            break;
        case Stop::terminate:
            ::kill(state_->child, SIGTERM);
            break;
        case Stop::hangUp:
            ::kill(state_->child, SIGHUP);
            break;
        case Stop::kill:
            ::kill(state_->child, SIGKILL);
            break;
        case Stop::closeOutput:
            ::close(state_->output);
            // Makes readMore() return false at once and keeps the destructor from closing the
            // descriptor again.
            state_->output = -1;
            break;
    }
}

RunResult RunningProgram::finish() {
    RunResult result;
    // Drained before waiting, because a program blocked on a full pipe would never exit.
    while (readMore()) {
    }
    result.output = received_;
    int status = 0;
    if (state_->child > 0 && ::waitpid(state_->child, &status, 0) == state_->child) {
        // As a shell reports it: exit code 3 gives 3 and signal 0, while SIGKILL (9) gives 137 and
        // signal 9.
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        state_->child = -1;
    }
    return result;
}

bool canStop(Stop) {
    return true;
}

int signalEnding(Stop how) {
    switch (how) {
        case Stop::interrupt:
            return SIGINT;
        case Stop::terminate:
            return SIGTERM;
        case Stop::hangUp:
            return SIGHUP;
        case Stop::kill:
            return SIGKILL;
        case Stop::closeOutput:
            return SIGPIPE;
    }
    return 0;
}

std::string consoleText(std::string text) {
    return text;
}

}  // namespace testing_support
