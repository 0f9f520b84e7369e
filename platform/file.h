// The thin layer over the operating system's files: one header, one implementation per platform
// (file_posix.cpp, file_win32.cpp), chosen by CMake.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

using Milliseconds = std::chrono::sys_time<std::chrono::milliseconds>;

namespace detail {
// Both platforms mark "no file" with -1: INVALID_HANDLE_VALUE on Windows, an invalid descriptor on
// POSIX.
inline constexpr std::intptr_t NO_HANDLE = -1;
void closeHandle(std::intptr_t handle);  // per platform; ignores NO_HANDLE

// Closes the handle, if any, and leaves NO_HANDLE in its place.
inline void closeQuietly(std::intptr_t& handle) {
    closeHandle(std::exchange(handle, NO_HANDLE));
}
}  // namespace detail

// The characters that separate directories in a path on this platform.
std::string_view directorySeparators();

struct FileTimes {
    std::optional<Milliseconds> created;  // absent where the file system keeps no birth time
    Milliseconds modified;
};

// A regular file open for reading. Anything else (directory, FIFO, device) does not open, and
// opening never blocks.
class InputFile {
public:
    static std::optional<InputFile> open(const std::string& path);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    std::uint64_t length() const;
    FileTimes times() const;

    // Reads up to buffer.size() bytes at the current position: the count read (0 at the end), or
    // nothing on a read error.
    std::optional<std::size_t> read(std::span<std::byte> buffer);

    std::intptr_t handle() const { return handle_; }

private:
    explicit InputFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

enum class CreateError { none, cannotCreate, sameAsSource };

// A file created (or truncated) for writing. It is never the source file itself: truncating that
// would destroy the capture.
class OutputFile {
public:
    struct Created;
    static Created create(const std::string& path, const InputFile& source);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool write(std::span<const std::byte> bytes);
    bool close();  // false when the last data could not be flushed
    // Closes and removes what was written, for an output left incomplete by an error.
    void discard();

    std::intptr_t handle() const { return handle_; }

private:
    OutputFile(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    std::intptr_t handle_;
    std::string path_;
};

struct OutputFile::Created {
    std::optional<OutputFile> file;
    CreateError error = CreateError::none;
};

enum class CopyError { none, read, write };

// Copies exactly `length` bytes from the input's position to the output's position, in the
// kernel where the platform can; `buffer` carries the bytes where it cannot. An input that ends
// early is a read error.
CopyError copyBytes(InputFile& input, OutputFile& output, std::uint64_t length,
                    std::span<std::byte> buffer);

}  // namespace platform
