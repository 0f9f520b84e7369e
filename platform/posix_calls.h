// What the POSIX files and outputs (file_posix.cpp, output_posix.cpp) both need of the system.
#pragma once

#include <sys/stat.h>

#include <cerrno>

#include "platform/failure.h"
#include "platform/file_id.h"

namespace platform::posix {

inline FileId idOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Done, or the error the call that was not done just set.
inline Status statusOf(bool done) {
    return done ? Status{} : Status{Failure::lastSystemError()};
}

// Retries a call interrupted by a signal.
template <typename Call>
auto retrying(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace platform::posix
