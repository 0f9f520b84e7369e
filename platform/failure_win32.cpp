#include <windows.h>

#include "platform/failure.h"
#include "platform/text.h"

namespace platform {

Failure Failure::lastSystemError() {
    return {Kind::system, static_cast<std::uint32_t>(::GetLastError())};
}

Failure Failure::diskFull() {
    return {Kind::system, ERROR_DISK_FULL};
}

Failure Failure::deviceError() {
    return {Kind::system, ERROR_IO_DEVICE};
}

bool Failure::isMissingFile() const {
    return kind == Kind::system && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND);
}

std::string systemReason(std::uint32_t code) {
    // In the system's language; the message table's trailing "." and line end are dropped, so
    // that the reason reads as a part of our line.
    wchar_t buffer[512];
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, code, 0, buffer, 512, nullptr);
    std::wstring text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                             text.back() == L'.')) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(code) : narrow(text);
}

}  // namespace platform
