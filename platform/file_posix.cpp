// POSIX captures and the kernel copy: Linux first (statx birth time, splice), plain POSIX
// elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/kernel_copy.h"
#include "platform/posix_calls.h"

namespace platform {
namespace {

using posix::idOf;
using posix::retrying;

int fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

Milliseconds toMilliseconds(std::int64_t seconds, std::int64_t nanoseconds) {
    // tv_nsec is never negative, so adding it keeps the truncation toward the past.
    return Milliseconds{std::chrono::seconds{seconds}} +
           std::chrono::milliseconds{nanoseconds / 1'000'000};
}

// ---- The kernel copy's pipe, made once a run ----

#ifdef __linux__
constexpr std::size_t PIPE_SIZE = 1024 * 1024;

class SplicePipe {
  public:
    // The pipe, made and sized on first use; false where none can be had.
    bool ready() {
        if (ends_[0] < 0 && ::pipe2(ends_, O_CLOEXEC) == 0) {
            ::fcntl(ends_[1], F_SETPIPE_SZ, static_cast<int>(PIPE_SIZE));  // smaller is only slower
        }
        return ends_[0] >= 0;
    }
    int in() const { return ends_[1]; }
    int out() const { return ends_[0]; }
    // After a failure bytes may be left inside; a fresh pipe next time starts clean.
    void reset() {
        ::close(ends_[0]);
        ::close(ends_[1]);
        ends_[0] = ends_[1] = -1;
    }

  private:
    int ends_[2] = {-1, -1};
};

SplicePipe splicePipe;
#endif

// ---- Captures ----

class PosixSource final : public Source {
  public:
    // `status` is the file as it was opened: its length is the one taken at the start.
    PosixSource(int descriptor, const struct stat& status, FileTimes times)
        : fd_(descriptor), status_(status), times_(times) {}
    ~PosixSource() override { ::close(fd_); }
    PosixSource(const PosixSource&) = delete;
    PosixSource& operator=(const PosixSource&) = delete;

    std::optional<std::uint64_t> length() const override {
        if (status_.st_size < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(status_.st_size);
    }

    FileTimes times() const override { return times_; }

    Expected<std::size_t> readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
        ssize_t count = retrying(
            [&] { return ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset)); });
        if (count < 0) {
            return Failure::lastSystemError();
        }
        return static_cast<std::size_t>(count);
    }

    std::optional<FileId> id() const override { return idOf(status_); }

    Expected<std::size_t> read(std::span<std::byte> buffer) override {
        ssize_t count = retrying([&] { return ::read(fd_, buffer.data(), buffer.size()); });
        if (count < 0) {
            return Failure::lastSystemError();
        }
        return static_cast<std::size_t>(count);
    }

    Status seek(std::uint64_t offset) override {
        if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
            return Failure::lastSystemError();
        }
        return {};
    }

    std::intptr_t nativeHandle() const override { return fd_; }

  private:
    int fd_;
    struct stat status_;
    FileTimes times_;
};

// What a capture is, with its times, in one call where the kernel has statx.
bool describe(int descriptor, struct stat& status, FileTimes& times) {
#ifdef __linux__
    struct statx extended {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &extended) == 0) {
        status = {};
        status.st_dev = makedev(extended.stx_dev_major, extended.stx_dev_minor);
        status.st_ino = extended.stx_ino;
        status.st_mode = extended.stx_mode;
        status.st_size = static_cast<off_t>(extended.stx_size);
        times.modified = toMilliseconds(extended.stx_mtime.tv_sec, extended.stx_mtime.tv_nsec);
        if (extended.stx_mask & STATX_BTIME) {
            times.created = toMilliseconds(extended.stx_btime.tv_sec, extended.stx_btime.tv_nsec);
        }
        return true;
    }
#endif
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
#ifdef __APPLE__
    times.modified = toMilliseconds(status.st_mtimespec.tv_sec, status.st_mtimespec.tv_nsec);
#else
    times.modified = toMilliseconds(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
#endif
    return true;
}

class PosixDisk final : public Disk {
  public:
    Opened openInput(const std::string& path) override {
        // O_NONBLOCK so that a FIFO given as a capture cannot hang the run; it is refused below.
        int descriptor =
            retrying([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
        if (descriptor < 0) {
            return {nullptr, Failure::lastSystemError()};
        }
        // O_NONBLOCK stays: it changes nothing for a regular file.
        struct stat status {};
        FileTimes times{};
        if (!describe(descriptor, status, times)) {
            Failure failure = Failure::lastSystemError();
            ::close(descriptor);
            return {nullptr, failure};
        }
        if (!S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return {nullptr, {Failure::Kind::notRegularFile}};
        }
        return {std::make_unique<PosixSource>(descriptor, status, times)};
    }

    Created createOutput(const std::string& path, const Source& source) override {
        return platform::createOutput(path, source.id());
    }
};

}  // namespace

std::string_view directorySeparators() {
    return "/\\";
}

Disk& systemDisk() {
    static PosixDisk disk;
    return disk;
}

Status Disk::removePlaced(const std::string& path) {
    if (retrying([&] { return ::unlink(path.c_str()); }) != 0) {
        return Failure::lastSystemError();
    }
    return {};
}

namespace detail {

// Moves bytes from the capture's page cache to the output's through a pipe of our own, without a
// copy into this process. Measured here, this keeps up with cp, while copy_file_range (whose
// internal pipe is small) fell well behind it at the payload's 218-byte offset.
KernelCopy copyInKernel(std::intptr_t source, std::intptr_t sink, std::uint64_t length) {
    KernelCopy result;
#ifdef __linux__
    int in = fd(source);
    int out = fd(sink);
    if (!splicePipe.ready()) {
        return result;
    }
    while (result.copied < length) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(length - result.copied, PIPE_SIZE));
        ssize_t filled = retrying(
            [&] { return ::splice(in, nullptr, splicePipe.in(), nullptr, want, SPLICE_F_MOVE); });
        if (filled <= 0) {
            break;
        }
        for (ssize_t drained = 0; drained < filled;) {
            ssize_t moved = retrying([&] {
                return ::splice(splicePipe.out(), nullptr, out, nullptr,
                                static_cast<std::size_t>(filled - drained), SPLICE_F_MOVE);
            });
            if (moved <= 0) {
                result.writeFailed = true;
                // A sink that takes nothing and says nothing is as full as a disk can be.
                result.writeFailure = moved < 0 ? Failure::lastSystemError() : Failure::diskFull();
                splicePipe.reset();
                return result;
            }
            drained += moved;
            result.copied += static_cast<std::uint64_t>(moved);
        }
    }
#else
    (void)source;
    (void)sink;
    (void)length;
#endif
    return result;
}

}  // namespace detail
}  // namespace platform
