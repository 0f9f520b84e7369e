#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/failure.h"

namespace platform {

Failure Failure::lastSystemError() {
    return {Kind::system, static_cast<std::uint32_t>(errno)};
}

Failure Failure::diskFull() {
    return {Kind::system, ENOSPC};
}

Failure Failure::deviceError() {
    return {Kind::system, EIO};
}

std::string reasonOf(const Failure& failure) {
    switch (failure.kind) {
        case Failure::Kind::notRegularFile:
            return "not a regular file";
        case Failure::Kind::endedEarly:
            return "it ended early";
        case Failure::Kind::leadsToInput:
            return "the name leads to the file it is made from";
        case Failure::Kind::system:
            break;
    }
    // strerror_r in either of its forms: GNU's returns the text, POSIX's fills the buffer.
    char buffer[256] = "";
    auto text = [&](auto result) -> const char* {
        if constexpr (std::is_same_v<decltype(result), char*>) {
            return result;
        } else {
            return result == 0 ? buffer : "unknown error";
        }
    };
    std::string reason =
        text(::strerror_r(static_cast<int>(failure.code), buffer, sizeof buffer));
    return reason.empty() ? "error " + std::to_string(failure.code) : reason;
}

}  // namespace platform
