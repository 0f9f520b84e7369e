// POSIX outputs. On Linux an output is an unnamed O_TMPFILE file in its directory, linked in by
// name at the end; elsewhere, or where /proc cannot name the file, a hidden ".NAME.PID-N.tmp"
// made with O_EXCL is renamed over it; the signal handlers (pending_posix) remove that hidden name.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "platform/output.h"
#include "platform/pending_posix.h"
#include "platform/posix_calls.h"

namespace platform {
namespace {

using posix::clearPending;
using posix::idOf;
using posix::retrying;
using posix::setPending;
using posix::SignalsHeld;
using posix::statusOf;

Status writeAll(int out, const std::byte* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = retrying([&] { return ::write(out, bytes, count); });
        if (written < 0) {
            return Failure::lastSystemError();
        }
        if (written == 0) {
            return Failure::diskFull();  // nothing taken and no error: no room
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

bool clearNonBlocking(int descriptor) {
    int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The file's data, and what is needed to read it back, on the disk.
Status flushData(int descriptor) {
#if defined(__linux__)
    return statusOf(retrying([&] { return ::fdatasync(descriptor); }) == 0);
#else
    return statusOf(retrying([&] { return ::fsync(descriptor); }) == 0);
#endif
}

// The directory's entries on the disk, so that a name just given survives a power failure. A
// failure is passed over: the complete file is already in place under its name, and some file
// systems (network, FUSE) refuse to flush a directory at all.
void flushDirectory(const std::string& directory) {
    int descriptor =
        retrying([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (descriptor >= 0) {
        retrying([&] { return ::fsync(descriptor); });
        ::close(descriptor);
    }
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside `target` that no one else uses: ".NAME.PID-N.tmp", hidden from listings.
std::string hiddenNameFor(const std::string& target) {
    static unsigned counter = 0;
    static const std::string process = std::to_string(::getpid());
    std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return directoryOf(target) + "/." + name + "." + process + "-" + std::to_string(++counter) +
           ".tmp";
}

bool procFdLinksWork() {
    // Linking /proc/self/fd/N needs no privilege, unlike linkat's AT_EMPTY_PATH.
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// How an output reaches its name.
enum class Placement {
    unnamed,    // an O_TMPFILE file, linked in at the end; it vanishes with the process otherwise
    hidden,     // a hidden name beside the output, renamed over it at the end
    asItStands  // a device or FIFO: written directly, there is nothing to replace
};

class PosixSink final : public Sink {
  public:
    PosixSink(int descriptor, Placement placement, std::string target, std::string temporary,
              bool replacing)
        : fd_(descriptor),
          placement_(placement),
          target_(std::move(target)),
          temporary_(std::move(temporary)),
          replacing_(replacing) {}

    ~PosixSink() override {
        if (fd_ < 0) {
            return;
        }
        if (placement_ == Placement::hidden) {
            SignalsHeld held;
            ::unlink(temporary_.c_str());
            clearPending();
        }
        ::close(fd_);
    }
    PosixSink(const PosixSink&) = delete;
    PosixSink& operator=(const PosixSink&) = delete;

    Status reserve(std::uint64_t size) override {
#ifdef __linux__
        if (placement_ != Placement::asItStands &&
            retrying([&] { return ::fallocate(fd_, 0, 0, static_cast<off_t>(size)); }) != 0) {
            // Only a lack of room is a failure; a file system without fallocate just goes on.
            if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) {
                return Failure::lastSystemError();
            }
        }
#else
        (void)size;
#endif
        return {};
    }

    Status write(std::span<const std::byte> bytes) override {
        return writeAll(fd_, bytes.data(), bytes.size());
    }

    void startWriteBack() override {
#ifdef __linux__
        if (placement_ == Placement::asItStands) {
            return;
        }
        // The position covers bytes the kernel copy wrote past write() too.
        off_t end = ::lseek(fd_, 0, SEEK_CUR);
        off_t started = stepEnds_.empty() ? waitedTo_ : stepEnds_.back();
        if (end <= started) {
            return;
        }
        ::sync_file_range(fd_, started, end - started, SYNC_FILE_RANGE_WRITE);
        stepEnds_.push_back(end);
        if (stepEnds_.size() > IN_FLIGHT) {
            // The oldest step reaches the disk before the copy goes on, so that no more than
            // IN_FLIGHT steps are ever unwritten; its pages are then let go, and the next steps
            // reuse them instead of taking fresh ones.
            off_t oldest = stepEnds_.front();
            ::sync_file_range(
                fd_, waitedTo_, oldest - waitedTo_,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
            ::posix_fadvise(fd_, waitedTo_, oldest - waitedTo_, POSIX_FADV_DONTNEED);
            waitedTo_ = oldest;
            stepEnds_.pop_front();
        }
#endif
    }

    Status setModified(std::chrono::sys_time<std::chrono::milliseconds> instant) override {
        const auto ms = instant.time_since_epoch().count();
        // Floor division: an instant before 1970 still has nanoseconds from 0 to 999,999,999.
        const auto seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        struct timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;  // the access time stays
        times[1].tv_sec = static_cast<time_t>(seconds);
        times[1].tv_nsec = static_cast<long>((ms - seconds * 1000) * 1'000'000);
        if (::futimens(fd_, times) != 0) {
            return Failure::lastSystemError();
        }
        return {};
    }

    Expected<FileId> commit() override {
        struct stat status {};
        if (fd_ < 0) {
            return Failure{Failure::Kind::system, EBADF};
        }
        if (::fstat(fd_, &status) != 0) {
            return Failure::lastSystemError();
        }
        Status placed;
        switch (placement_) {
            case Placement::asItStands:
                placed = flushDevice();
                if (placed) {
                    placed = closeOutput();
                }
                break;
            case Placement::hidden: {
                SignalsHeld held;  // from here the file is either complete under its name or gone
                placed = flushData(fd_);
                if (placed) {
                    placed = closeOutput();
                }
                if (placed) {
                    placed = statusOf(::rename(temporary_.c_str(), target_.c_str()) == 0);
                }
                if (!placed) {
                    ::unlink(temporary_.c_str());
                }
                clearPending();
                break;
            }
            case Placement::unnamed:
                placed = flushData(fd_);
                if (placed) {
                    placed = commitUnnamed();
                }
                break;
        }
        if (!placed) {
            return placed.error();
        }
        if (placement_ != Placement::asItStands) {
            flushDirectory(directoryOf(target_));
        }
        return idOf(status);
    }

    // Every regular file can take spliced pages; a device may not.
    std::intptr_t nativeHandle() const override {
        return placement_ == Placement::asItStands ? NO_HANDLE : fd_;
    }

  private:
    Status closeOutput() {
        int result = ::close(fd_);
        fd_ = -1;
        return statusOf(result == 0);
    }

    // A block device keeps a cache that can be flushed; a FIFO, a terminal or /dev/null has none,
    // and says so.
    Status flushDevice() const {
        Status flushed = flushData(fd_);
        if (!flushed && (flushed.error().code == EINVAL || flushed.error().code == ENOTSUP ||
                         flushed.error().code == EROFS)) {
            return {};
        }
        return flushed;
    }

    Status linkAs(const std::string& name) const {
        std::string self = "/proc/self/fd/" + std::to_string(fd_);
        return statusOf(
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0);
    }

    static bool exists(const Status& status) {
        return !status && status.error().code == EEXIST;
    }

    Status commitUnnamed() {
        // A new name takes the link at once; an existing one is replaced through a rename.
        if (!replacing_) {
            Status linked = linkAs(target_);
            if (linked) {
                Status closed = closeOutput();
                if (!closed) {
                    ::unlink(target_.c_str());
                }
                return closed;
            }
            if (!exists(linked)) {
                (void)closeOutput();
                return linked;
            }
        }
        // Signals wait while the file has a hidden name, so none can leave it behind.
        SignalsHeld held;
        std::string temporary;
        Status linked = Failure{Failure::Kind::system, EEXIST};
        for (int attempt = 0; attempt < 100 && exists(linked); ++attempt) {
            temporary = hiddenNameFor(target_);
            linked = linkAs(temporary);
        }
        if (!linked) {
            (void)closeOutput();
            return linked;
        }
        setPending(temporary);
        Status placed = closeOutput();
        if (placed) {
            placed = statusOf(::rename(temporary.c_str(), target_.c_str()) == 0);
        }
        if (!placed) {
            ::unlink(temporary.c_str());
        }
        clearPending();
        return placed;
    }

    int fd_;
    Placement placement_;
    std::string target_;     // the name the output goes under
    std::string temporary_;  // the hidden name, for Placement::hidden
    bool replacing_;         // whether a file of that name existed when the output was made
    // Write-back: on the disk up to waitedTo_, started up to each of stepEnds_.
    static constexpr std::size_t IN_FLIGHT = 4;
    off_t waitedTo_ = 0;
    std::deque<off_t> stepEnds_;
};

std::optional<std::string> resolvedLink(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        return std::nullopt;
    }
    std::string result = resolved;
    std::free(resolved);
    return result;
}

int openHidden(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = hiddenNameFor(target);
        SignalsHeld held;  // a signal right after the create must find the name registered
        int descriptor = retrying(
            [&] { return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
        if (descriptor >= 0) {
            setPending(name);
            return descriptor;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// No output, for the reason the last call gave.
Created notCreated(Failure cause = Failure::lastSystemError()) {
    return {nullptr, CreateError::cannotCreate, std::nullopt, cause};
}

}  // namespace

Created createOutput(const std::string& path, std::optional<FileId> capture) {
    std::string target = path;
    struct stat existing {};
    bool replacing = ::lstat(path.c_str(), &existing) == 0;
    if (!replacing && errno != ENOENT) {
        return notCreated();
    }
    if (replacing && S_ISLNK(existing.st_mode)) {
        // The link stays; the file it leads to is what gets replaced.
        std::optional<std::string> resolved = resolvedLink(path);
        if (!resolved || ::stat(resolved->c_str(), &existing) != 0) {
            return notCreated();
        }
        target = *resolved;
    }
    if (replacing && capture == idOf(existing)) {
        return {nullptr, CreateError::sameAsSource};
    }
    if (replacing && !S_ISREG(existing.st_mode)) {
        // A device or FIFO is written as it stands; a FIFO without a reader fails at once.
        int descriptor =
            retrying([&] { return ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); });
        if (descriptor < 0 || !clearNonBlocking(descriptor)) {
            Failure cause = Failure::lastSystemError();
            if (descriptor >= 0) {
                ::close(descriptor);
            }
            return notCreated(cause);
        }
        return {std::make_unique<PosixSink>(descriptor, Placement::asItStands, target, "", true),
                CreateError::none, idOf(existing)};
    }

    std::string directory = directoryOf(target);
    Placement placement = Placement::hidden;
    int descriptor = -1;
    std::string temporary;
#ifdef O_TMPFILE
    if (procFdLinksWork()) {
        descriptor = retrying(
            [&] { return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
        placement = Placement::unnamed;
    }
#endif
    if (descriptor < 0) {
        placement = Placement::hidden;
        descriptor = openHidden(target, temporary);
    }
    if (descriptor < 0) {
        return notCreated();
    }
    auto sink = std::make_unique<PosixSink>(descriptor, placement, target, temporary, replacing);
    if (!replacing) {
        return {std::move(sink), CreateError::none};
    }
    // The replaced file's permissions carry over to the one that takes its place.
    if (::fchmod(descriptor, existing.st_mode & 0777) != 0) {
        return notCreated();
    }
    return {std::move(sink), CreateError::none, idOf(existing)};
}

}  // namespace platform
