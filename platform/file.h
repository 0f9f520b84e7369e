// The thin layer over the operating system's files: one header, one implementation per platform
// (file_posix.cpp, file_win32.cpp), chosen by CMake. Callers see captures as Sources, outputs as
// Sinks (output.h) and the file system as a Disk, so that tests can stand in for any of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/file_id.h"
#include "platform/output.h"

namespace platform {

using Milliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

// The characters that separate directories in a path on this platform.
std::string_view directorySeparators();

struct FileTimes {
    std::optional<Milliseconds> created;  // absent where the file system keeps no birth time
    Milliseconds modified;
};

// A capture open for reading.
class Source {
  public:
    virtual ~Source() = default;
    virtual std::optional<std::uint64_t> length() const = 0;  // nothing when it cannot be queried
    virtual FileTimes times() const = 0;
    virtual std::optional<FileId> id() const = 0;
    // Reads up to buffer.size() bytes at the current position: the count read (0 at the end), or
    // why nothing could be.
    virtual Expected<std::size_t> read(std::span<std::byte> buffer) = 0;
    // The same at `offset`, for readers that seek; the position read() uses may move.
    virtual Expected<std::size_t> readAt(std::uint64_t offset, std::span<std::byte> buffer) = 0;
    // Moves the position read() and a copy start from, or says why it cannot.
    virtual Status seek(std::uint64_t /*offset*/) { return Failure{Failure::Kind::readInOrder}; }
    // The operating system's handle where the kernel may copy from it directly.
    virtual std::intptr_t nativeHandle() const { return NO_HANDLE; }
    // Nothing more will be read from it: whatever it holds for later reads may go.
    virtual void abandon() {}
    // Everything an output needs of it has been read, and the output is about to be committed:
    // a source that checks what it gave says here whether it held.
    virtual Status finished() { return {}; }
};

// A file opened for reading, or why it is not.
struct Opened {
    std::unique_ptr<Source> source;
    Failure failure{};  // when there is no source
};

// The files a run opens and creates.
class Disk {
  public:
    virtual ~Disk() = default;
    // A regular file; anything else (directory, FIFO, device) does not open, and opening never
    // blocks.
    virtual Opened openInput(const std::string& path) = 0;
    // An output for `path`, never the source itself (replacing that would destroy the capture).
    virtual Created createOutput(const std::string& path, const Source& source) = 0;
    // Takes away a file this run made and placed, where what goes with it could not be: a
    // recording's data whose metadata could not be written.
    virtual Status removePlaced(const std::string& path);
};

// The operating system's own files.
Disk& systemDisk();

// Exactly buffer.size() bytes at `offset`, in as many reads as it takes; a source that ends
// first has ended early.
Status readFullyAt(Source& source, std::uint64_t offset, std::span<std::byte> buffer);

// Whether a file (or anything else) stands under `path`: false where no file of the name exists,
// a failure where the system will not say (a name too long, a folder that cannot be looked in).
Expected<bool> nameTaken(Disk& disk, const std::string& path);

// A small file written whole and placed as every output is (never over `source`): done, or why
// not.
Status writeWholeFile(Disk& disk, const std::string& path, std::span<const std::byte> bytes,
                      const Source& source);

enum class CopyError { none, read, write };

// How a copy ended: every byte copied, or which side failed and why.
struct CopyResult {
    CopyError error = CopyError::none;
    Failure cause{};  // with read or write
};

// Copies exactly `length` bytes from the source's position to the sink's position, in the
// kernel where the platform can; `buffer` carries the bytes where it cannot. A source that ends
// early is a read error.
CopyResult copyBytes(Source& source, Sink& sink, std::uint64_t length, std::span<std::byte> buffer);

}  // namespace platform
