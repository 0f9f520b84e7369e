/*
 * Supplies the POSIX side of Failure: errno values become system failures, are tested for a
 * missing file, and are turned back into text.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/failure.h"

namespace platform {

Failure Failure::lastSystemError() {
    // Later calls may overwrite errno, so a caller takes this before any cleanup such as close().
    return {Kind::system, static_cast<std::uint32_t>(errno)};
}

Failure Failure::diskFull() {
    return {Kind::system, ENOSPC};
}

Failure Failure::deviceError() {
    return {Kind::system, EIO};
}

bool Failure::isMissingFile() const {
    // With a plain file `a`, opening `a/b` gives ENOTDIR rather than ENOENT, so both count.
    return kind == Kind::system && (code == ENOENT || code == ENOTDIR);
}

std::string systemReason(std::uint32_t code) {
    // strerror_r in either of its forms: GNU's returns the text, POSIX's fills the buffer.
    char buffer[256] = "";
    auto text = [&](auto result) -> const char* {
        // The choice is made at compile time, since each branch is valid for only one of the two
        // return types.
        if constexpr (std::is_same_v<decltype(result), char*>) {
            return result;
        } else {
            return result == 0 ? buffer : "unknown error";
        }
    };
    std::string reason = text(::strerror_r(static_cast<int>(code), buffer, sizeof buffer));
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

}  // namespace platform
