// Why a call on a file did not succeed, handed back as a value with the system's own code, so that
// the programs that print can name the reason as the system words it.
#pragma once

#include "platform/expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform {

struct Failure {
    enum class Kind {
        system,          // `code` is the system's: errno on POSIX, GetLastError() on Windows
        notRegularFile,  // a directory, FIFO or device where a file was wanted
        endedEarly,      // a file that ended before the length it had when it was opened
        leadsToInput,    // an output's name that leads to the file it is made from
        changed,         // data whose digest is not the one its metadata gives
        readInOrder,     // a source made as it is read, which cannot be read from elsewhere
    };
    Kind kind = Kind::system;
    std::uint32_t code = 0;

    // The calling thread's last error, as the system set it just now.
    static Failure lastSystemError();
    // The system's codes for a full disk and for a device's I/O error, for those who stand in for
    // a disk.
    static Failure diskFull();
    static Failure deviceError();
    bool operator==(const Failure&) const = default;
    // Whether it says that no file of the name exists (nor the folder it would be in).
    bool isMissingFile() const;
};

// The reason in the system's words ("No space left on device"), without a trailing "." or line
// end; words of our own for the other kinds.
std::string reasonOf(const Failure& failure);
// The system's words for one of its codes (strerror on POSIX, FormatMessageW on Windows).
std::string systemReason(std::uint32_t code);

// Done, or why not.
using Status = Expected<void, Failure>;

}  // namespace platform
