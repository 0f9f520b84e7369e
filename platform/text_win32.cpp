/*
 * Goes by way of UTF-16: asks for the size, converts, then narrows to UTF-8.
 */
#include <windows.h>

#include "platform/text.h"

namespace platform {

std::optional<std::string> ansiToUtf8(std::string_view line) {
    // MultiByteToWideChar fails on a zero length, which would turn an empty line into nothing.
    if (line.empty()) {
        return std::string();
    }
    int size =
        ::MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    if (size <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, line.data(), static_cast<int>(line.size()), wide.data(), size);
    return narrow(wide);
}

}  // namespace platform
