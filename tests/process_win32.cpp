#include <windows.h>

#include <fstream>

#include "tests/process.h"

namespace testing_support {
namespace {

constexpr DWORD TIME_LIMIT_MILLISECONDS = 60'000;

std::wstring widen(const std::string& text) {
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// Quotes one argument so that the C run time's parser gives it back unchanged: backslashes are
// literal except before a quote.
std::wstring quoted(const std::wstring& argument) {
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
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
    if (!path.empty() && path.front() == L'/') {
        for (wchar_t& c : path) {
            c = c == L'/' ? L'\\' : c;
        }
        path = L"Z:" + path;
    }
    return path;
}

}  // namespace

RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
    RunResult result;
    std::filesystem::path inputPath = options.directory.parent_path() / "stdin";
    std::ofstream(inputPath, std::ios::binary) << options.input;

    std::wstring commandLine = quoted(programPath(program));
    for (const std::string& argument : arguments) {
        commandLine += L" " + quoted(widen(argument));
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input = ::CreateFileW(inputPath.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                 &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (input == INVALID_HANDLE_VALUE || !::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        return result;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring directory = options.directory.wstring();
    BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    directory.c_str(), &startup, &process);
    ::CloseHandle(writeEnd);
    ::CloseHandle(input);
    if (started) {
        char block[65536];
        DWORD count = 0;
        while (::ReadFile(readEnd, block, sizeof block, &count, nullptr) && count > 0) {
            result.output.append(block, count);
        }
        if (::WaitForSingleObject(process.hProcess, TIME_LIMIT_MILLISECONDS) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.hProcess, 124);
        }
        DWORD exitCode = 0;
        ::GetExitCodeProcess(process.hProcess, &exitCode);
        result.exitStatus = static_cast<int>(exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(readEnd);
    return result;
}

std::string consoleText(std::string text) {
    // Standard output is in text mode on Windows: every line ends in CR LF.
    std::string result;
    for (char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

}  // namespace testing_support
