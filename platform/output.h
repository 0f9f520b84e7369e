// How an output takes its place. One header, one implementation per platform (output_posix.cpp,
// output_win32.cpp), chosen by CMake.
//
// The promise, kept here and nowhere else: an output appears under its name only when it is
// complete and on the disk. It is written under a temporary name in its directory (or none at
// all), and commit() flushes its data to the disk, then gives it its name in one rename, then
// flushes the directory that holds the name, before it returns. Until then an earlier file of
// that name stays as it was; an output abandoned, interrupted by a signal or cut short by a power
// failure leaves that earlier file or nothing, never a part. A disk that acknowledges a flush it
// has only cached is beyond what a program can see.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/failure.h"
#include "platform/file_id.h"

namespace platform {

// Both platforms mark "no file" with -1: INVALID_HANDLE_VALUE on Windows, an invalid descriptor on
// POSIX.
inline constexpr std::intptr_t NO_HANDLE = -1;

// An output being written. A Sink destroyed without a successful commit leaves nothing.
class Sink {
  public:
    virtual ~Sink() = default;
    // Sets aside room for `size` bytes where the file system can, so that a full disk shows at
    // once; a failure when the room is not there.
    virtual Status reserve(std::uint64_t size) = 0;
    virtual Status write(std::span<const std::byte> bytes) = 0;
    // Starts putting on the disk what has been written since the last call, and waits for the
    // oldest of the steps still on their way once there are a few; a long copy calls it after each
    // step, so that commit() has little left to flush and the system's cache never holds more
    // than a few steps of this output unwritten. A failure here shows again in commit().
    virtual void startWriteBack() {}
    // Gives the file the modification time `instant` (in UTC, to the millisecond), once its last
    // byte is written: what readers that place a recording by its file's time go by.
    virtual Status setModified(std::chrono::sys_time<std::chrono::milliseconds> instant) = 0;
    // Flushes the data, puts the file under its name and flushes the name: which file it now is,
    // or why the flush, close or renaming failed and nothing was placed.
    virtual Expected<FileId> commit() = 0;
    // The operating system's handle where the kernel may copy into it directly.
    virtual std::intptr_t nativeHandle() const { return NO_HANDLE; }
};

enum class CreateError { none, cannotCreate, sameAsSource };

struct Created {
    std::unique_ptr<Sink> sink;
    CreateError error = CreateError::none;
    std::optional<FileId> replacing = {};  // the file the name leads to now, if any
    Failure cause = {};                    // with cannotCreate
};

// An output for `path` that will replace whatever file the name leads to (through a symbolic
// link, whose target is replaced and whose link stays), with that file's permissions. A device or
// FIFO is written as it stands, and one that cannot take the bytes at once (a FIFO without a
// reader) is not created. Never `capture`: replacing that would destroy it.
Created createOutput(const std::string& path, std::optional<FileId> capture);

// From now on, a signal that ends the process (interrupt, terminate, hang-up, broken pipe) first
// removes any temporary file an unfinished output has left, then ends it as the signal would.
void removeTemporariesOnSignals();

// For as long as it lives, a signal that ends the process waits, on every thread, and ends it
// once the last HeldSignals is gone: outputs committed together under one stand together.
class HeldSignals {
  public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
};

// For as long as it lives, a signal that ends the process first says "LABEL interrupted" on
// standard output, on a line of its own (after a line the progress left open: `afterLine`).
class SaidOnSignal {
  public:
    explicit SaidOnSignal(const std::string& label);
    ~SaidOnSignal();
    SaidOnSignal(const SaidOnSignal&) = delete;
    SaidOnSignal& operator=(const SaidOnSignal&) = delete;
    void afterLine();
};

}  // namespace platform
