/*
 * Runs a program with CreateProcessW, with a file as its standard input and a pipe on its standard
 * output. The constructor builds one quoted command line, starts the process and then a watchdog
 * thread that waits for the process, the finished event or the time limit. Reading collects the
 * output in received_, and finish() drains the pipe before it asks for the exit code. The process
 * handles stay open until the destructor, which ends the process, wakes and joins the watchdog and
 * closes them last.
 */
#include <windows.h>

#include <fstream>
#include <thread>

#include "platform/text.h"
#include "tests/process.h"

namespace testing_support {
namespace {

constexpr DWORD TIME_LIMIT_MILLISECONDS = 60'000;

// Quotes one argument so that the C run time's parser gives it back unchanged: backslashes are
// literal except before a quote.
std::wstring quoted(const std::wstring& argument) {
    std::wstring result = L"\"";
    // Length of the current run of backslashes, held back until the next character shows whether
    // they must be doubled.
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two that parse as one, and one that escapes
        // the quote. Before another character, one stays one.
        result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

// Under Wine the build tree's Unix paths are reached through drive Z:.
std::wstring programPath(const std::filesystem::path& program) {
    std::wstring path = program.wstring();
    // For example, /build/capwav becomes Z:\build\capwav; a path that begins with a drive letter
    // passes through unchanged.
    if (!path.empty() && path.front() == L'/') {
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        path = L"Z:" + path;
    }
    return path;
}

}  // namespace

struct RunningProgram::State {
    PROCESS_INFORMATION process{};
    HANDLE output = nullptr;
    HANDLE finished = nullptr;  // set when the run is over, so the watchdog can stop waiting
    std::thread watchdog;
};

bool RunningProgram::readMore() {
    char block[65536];
    DWORD count = 0;
    // ReadFile fails once the last write end is closed, so failure is also the normal end of the
    // output.
    if (state_->output == nullptr ||
        !::ReadFile(state_->output, block, sizeof block, &count, nullptr) || count == 0) {
        return false;
    }
    received_.append(block, count);
    return true;
}

RunningProgram::RunningProgram(const std::filesystem::path& program,
                               const std::vector<std::string>& arguments, const RunOptions& options)
    : state_(new State) {
    std::filesystem::path inputPath = options.directory.parent_path() / "stdin";
    std::ofstream(inputPath, std::ios::binary) << options.input;

    // CreateProcessW gets no separate application name below, so it takes the program from the
    // first word; the quotes keep a path with spaces whole.
    std::wstring commandLine = quoted(programPath(program));
    for (const std::string& argument : arguments) {
        commandLine += L" " + quoted(platform::widen(argument));
    }
    // Makes the handles created with it inheritable. The pipe's read end loses that again before
    // the start, so the program does not hold a reader of its own output.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = ::CreateFileW(inputPath.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE writeEnd = nullptr;
    if (input == INVALID_HANDLE_VALUE ||
        !::CreatePipe(&state_->output, &writeEnd, &inheritable, 0)) {
        return;
    }
    ::SetHandleInformation(state_->output, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    std::wstring directory = options.directory.wstring();
    // The command line is passed as a writable buffer because CreateProcessW may modify it.
    BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    directory.c_str(), &startup, &state_->process);
    ::CloseHandle(writeEnd);
    ::CloseHandle(input);
    if (!started) {
        // A null process handle tells finish() and the destructor that nothing was started; the
        // exit status then stays -1.
        state_->process = {};
        return;
    }
    // The whole run is bounded: a program that hangs, printing or not, is ended.
    state_->finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The thread gets copies of the handles and does not touch State, but both handles must stay
    // open until it is joined.
    HANDLE process = state_->process.hProcess;
    HANDLE finished = state_->finished;
    state_->watchdog = std::thread([process, finished] {
        HANDLE either[] = {process, finished};
        // FALSE means either handle ends the wait. Only a timeout terminates the process, and the
        // exit status is then 124.
        if (::WaitForMultipleObjects(2, either, FALSE, TIME_LIMIT_MILLISECONDS) == WAIT_TIMEOUT) {
            ::TerminateProcess(process, 124);
        }
    });
}

RunningProgram::~RunningProgram() {
    if (state_->process.hProcess) {
        ::TerminateProcess(state_->process.hProcess, 1);
        ::WaitForSingleObject(state_->process.hProcess, INFINITE);
    }
    // Wakes the watchdog if it is still waiting, so that the join below does not last until the
    // time limit.
    if (state_->finished) {
        ::SetEvent(state_->finished);
    }
    if (state_->watchdog.joinable()) {
        state_->watchdog.join();
    }
    // Closed after the join, since the watchdog may be waiting on two of these.
    for (HANDLE handle :
         {state_->output, state_->finished, state_->process.hThread, state_->process.hProcess}) {
        if (handle) {
            ::CloseHandle(handle);
        }
    }
    delete state_;
}

void RunningProgram::stop(Stop how) {
    if (how == Stop::closeOutput) {
        ::CloseHandle(state_->output);
        // Null makes readMore() return false and keeps the destructor from closing the handle
        // twice.
        state_->output = nullptr;
    } else {
        ::TerminateProcess(state_->process.hProcess, 1);
    }
}

RunResult RunningProgram::finish() {
    RunResult result;
    // Drained before waiting, because a program blocked on a full pipe would never exit.
    while (readMore()) {
    }
    result.output = received_;
    if (state_->process.hProcess) {
        ::WaitForSingleObject(state_->process.hProcess, INFINITE);
        DWORD exitCode = 0;
        ::GetExitCodeProcess(state_->process.hProcess, &exitCode);
        result.exitStatus = static_cast<int>(exitCode);
    }
    return result;
}

// Windows has no signals to send; it can only end a process outright.
bool canStop(Stop how) {
    // stop() ends the process for interrupt, terminate and hangUp as well, but the program gets no
    // chance to react as it would to a signal.
    return how == Stop::kill;
}

int signalEnding(Stop) {
    return 0;
}

std::string consoleText(std::string text) {
    // Standard output is in text mode on Windows: every line ends in CR LF.
    std::string result;
    for (char c : text) {
        // A carriage return already in the text is kept, so "\r\n" becomes "\r\r\n", as text mode
        // writes it.
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

}  // namespace testing_support
