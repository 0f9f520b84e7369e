// POSIX files: Linux first (statx birth time, splice), plain POSIX elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file.h"

namespace platform {

using detail::closeQuietly;

namespace {

using detail::NO_HANDLE;

int fd(std::intptr_t handle) { return static_cast<int>(handle); }

Milliseconds toMilliseconds(std::int64_t seconds, std::int64_t nanoseconds) {
    // tv_nsec is never negative, so adding it keeps the truncation toward the past.
    return Milliseconds{std::chrono::seconds{seconds}} +
           std::chrono::milliseconds{nanoseconds / 1'000'000};
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

bool writeAll(int out, const std::byte* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = retrying([&] { return ::write(out, bytes, count); });
        if (written <= 0) {
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

struct KernelCopy {
    std::uint64_t copied = 0;
    bool writeFailed = false;
};

// Moves bytes from the capture's page cache to the output's through a pipe of our own, without a
// copy into this process. Measured here, this keeps up with cp, while copy_file_range (whose
// internal pipe is small) fell well behind it at the payload's 218-byte offset. Where it stops
// short on the reading side (refused by the file system, an error, or the end of the input) the
// caller carries on through a buffer, which also tells what went wrong.
KernelCopy copyInKernel(int in, int out, std::uint64_t length) {
    KernelCopy result;
#ifdef __linux__
    constexpr std::size_t PIPE_SIZE = 1024 * 1024;
    struct stat outputStatus{};
    int ends[2];
    // Every regular file can take spliced pages; a device or a socket may not.
    if (::fstat(out, &outputStatus) != 0 || !S_ISREG(outputStatus.st_mode) ||
        ::pipe2(ends, O_CLOEXEC) != 0) {
        return result;
    }
    ::fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(PIPE_SIZE));  // a smaller pipe is only slower
    while (result.copied < length) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - result.copied, PIPE_SIZE));
        ssize_t filled =
            retrying([&] { return ::splice(in, nullptr, ends[1], nullptr, want, SPLICE_F_MOVE); });
        if (filled <= 0) {
            break;
        }
        for (ssize_t drained = 0; drained < filled;) {
            ssize_t moved = retrying([&] {
                return ::splice(ends[0], nullptr, out, nullptr,
                                static_cast<std::size_t>(filled - drained), SPLICE_F_MOVE);
            });
            if (moved <= 0) {
                result.writeFailed = true;
                break;
            }
            drained += moved;
            result.copied += static_cast<std::uint64_t>(moved);
        }
        if (result.writeFailed) {
            break;
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
#else
    (void)in;
    (void)out;
    (void)length;
#endif
    return result;
}

}  // namespace

void detail::closeHandle(std::intptr_t handle) {
    if (handle != NO_HANDLE) {
        ::close(fd(handle));
    }
}

std::string_view directorySeparators() { return "/\\"; }

std::optional<InputFile> InputFile::open(const std::string& path) {
    // O_NONBLOCK so that a FIFO given as a capture cannot hang the run; it is refused below.
    int descriptor = retrying([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
    if (descriptor < 0) {
        return std::nullopt;
    }
    struct stat status{};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return std::nullopt;
    }
    int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return InputFile{descriptor};
}

std::uint64_t InputFile::length() const {
    struct stat status{};
    if (::fstat(fd(handle_), &status) != 0 || status.st_size < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

FileTimes InputFile::times() const {
    FileTimes times{};
#ifdef __linux__
    struct statx extended{};
    if (::statx(fd(handle_), "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &extended) == 0) {
        times.modified = toMilliseconds(extended.stx_mtime.tv_sec, extended.stx_mtime.tv_nsec);
        if (extended.stx_mask & STATX_BTIME) {
            times.created = toMilliseconds(extended.stx_btime.tv_sec, extended.stx_btime.tv_nsec);
        }
        return times;
    }
#endif
    struct stat status{};
    if (::fstat(fd(handle_), &status) == 0) {
#ifdef __APPLE__
        times.modified = toMilliseconds(status.st_mtimespec.tv_sec, status.st_mtimespec.tv_nsec);
#else
        times.modified = toMilliseconds(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
#endif
    }
    return times;
}

std::optional<std::size_t> InputFile::read(std::span<std::byte> buffer) {
    ssize_t count = retrying([&] { return ::read(fd(handle_), buffer.data(), buffer.size()); });
    if (count < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(count);
}

OutputFile::Created OutputFile::create(const std::string& path, const InputFile& source) {
    // Not truncated on open: the name may lead to the capture itself, which must survive. A FIFO
    // without a reader fails at once instead of blocking.
    int descriptor = retrying([&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    });
    if (descriptor < 0) {
        return {std::nullopt, CreateError::cannotCreate};
    }
    struct stat outputStatus{};
    struct stat sourceStatus{};
    if (::fstat(descriptor, &outputStatus) != 0 || ::fstat(fd(source.handle()), &sourceStatus) != 0) {
        ::close(descriptor);
        return {std::nullopt, CreateError::cannotCreate};
    }
    if (sameFile(outputStatus, sourceStatus)) {
        ::close(descriptor);
        return {std::nullopt, CreateError::sameAsSource};
    }
    int flags = ::fcntl(descriptor, F_GETFL);
    bool ready = flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
    // A new file is already empty; truncating it anyway would make ext4 flush it to disk on
    // close (its guard for files rewritten in place), which costs more than the whole copy.
    if (ready && S_ISREG(outputStatus.st_mode) && outputStatus.st_size > 0) {
        ready = retrying([&] { return ::ftruncate(descriptor, 0); }) == 0;
    }
    if (!ready) {
        ::close(descriptor);
        return {std::nullopt, CreateError::cannotCreate};
    }
    return {OutputFile{descriptor, path}, CreateError::none};
}

bool OutputFile::write(std::span<const std::byte> bytes) {
    return writeAll(fd(handle_), bytes.data(), bytes.size());
}

bool OutputFile::close() {
    if (handle_ == NO_HANDLE) {
        return false;
    }
    int result = ::close(fd(handle_));
    handle_ = NO_HANDLE;
    return result == 0;
}

void OutputFile::discard() {
    if (handle_ == NO_HANDLE) {
        return;
    }
    struct stat opened{};
    struct stat named{};
    bool regular = ::fstat(fd(handle_), &opened) == 0 && S_ISREG(opened.st_mode);
    if (regular) {
        // Remove the name only when it is this very file; through a link, empty the target
        // instead, so that nothing incomplete is left either way.
        if (::lstat(path_.c_str(), &named) == 0 && sameFile(opened, named)) {
            ::unlink(path_.c_str());
        } else {
            retrying([&] { return ::ftruncate(fd(handle_), 0); });
        }
    }
    closeQuietly(handle_);
}

CopyError copyBytes(InputFile& input, OutputFile& output, std::uint64_t length,
                    std::span<std::byte> buffer) {
    int in = fd(input.handle());
    int out = fd(output.handle());
    KernelCopy kernel = copyInKernel(in, out, length);
    if (kernel.writeFailed) {
        return CopyError::write;
    }
    std::uint64_t copied = kernel.copied;
    while (copied < length) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, buffer.size()));
        ssize_t count = retrying([&] { return ::read(in, buffer.data(), want); });
        if (count <= 0) {
            return CopyError::read;  // an error, or the capture ended before its length
        }
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(count))) {
            return CopyError::write;
        }
        copied += static_cast<std::uint64_t>(count);
    }
    return CopyError::none;
}

}  // namespace platform
