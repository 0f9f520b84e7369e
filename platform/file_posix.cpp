// POSIX files: Linux first (statx birth time, O_TMPFILE outputs, splice), plain POSIX elsewhere.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/kernel_copy.h"

namespace platform {
namespace {

int fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

Milliseconds toMilliseconds(std::int64_t seconds, std::int64_t nanoseconds) {
    // tv_nsec is never negative, so adding it keeps the truncation toward the past.
    return Milliseconds{std::chrono::seconds{seconds}} +
           std::chrono::milliseconds{nanoseconds / 1'000'000};
}

FileId idOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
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

bool clearNonBlocking(int descriptor) {
    int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// ---- Temporary names and the signals that must not leave them behind ----

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The one named temporary file that exists at a time, for the handler to remove. Written only
// with the signals blocked, so the handler never sees it half changed.
char pendingName[PATH_MAX];
volatile sig_atomic_t pendingSet = 0;
bool handlersInstalled = false;

extern "C" void removePendingAndDie(int signal) {
    if (pendingSet) {
        ::unlink(pendingName);  // async-signal-safe, as is all of this handler
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);  // delivered when the handler returns: the process ends by this signal
}

// Holds the cleanup signals back for as long as it lives.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : CLEANUP_SIGNALS) {
            sigaddset(&held, signal);
        }
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

void setPending(const std::string& name) {
    if (name.size() < sizeof pendingName) {
        std::memcpy(pendingName, name.c_str(), name.size() + 1);
        pendingSet = 1;
    }
}

void clearPending() {
    pendingSet = 0;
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

    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
        ssize_t count = retrying(
            [&] { return ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset)); });
        if (count < 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(count);
    }

    std::optional<FileId> id() const override { return idOf(status_); }

    std::optional<std::size_t> read(std::span<std::byte> buffer) override {
        ssize_t count = retrying([&] { return ::read(fd_, buffer.data(), buffer.size()); });
        if (count < 0) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(count);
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

// ---- Outputs ----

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

    bool reserve(std::uint64_t size) override {
#ifdef __linux__
        if (placement_ != Placement::asItStands &&
            retrying([&] { return ::fallocate(fd_, 0, 0, static_cast<off_t>(size)); }) != 0) {
            // Only a lack of room is a failure; a file system without fallocate just goes on.
            return errno != ENOSPC && errno != EFBIG && errno != EDQUOT;
        }
#else
        (void)size;
#endif
        return true;
    }

    bool write(std::span<const std::byte> bytes) override {
        return writeAll(fd_, bytes.data(), bytes.size());
    }

    std::optional<FileId> commit() override {
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
            return std::nullopt;
        }
        bool placed = false;
        switch (placement_) {
            case Placement::asItStands:
                placed = closeOutput();
                break;
            case Placement::hidden: {
                SignalsHeld held;  // from here the file is either complete under its name or gone
                placed = closeOutput() && ::rename(temporary_.c_str(), target_.c_str()) == 0;
                if (!placed) {
                    ::unlink(temporary_.c_str());
                }
                clearPending();
                break;
            }
            case Placement::unnamed:
                placed = commitUnnamed();
                break;
        }
        return placed ? std::optional<FileId>(idOf(status)) : std::nullopt;
    }

    // Every regular file can take spliced pages; a device may not.
    std::intptr_t nativeHandle() const override {
        return placement_ == Placement::asItStands ? NO_HANDLE : fd_;
    }

  private:
    bool closeOutput() {
        int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }

    bool linkAs(const std::string& name) const {
        std::string self = "/proc/self/fd/" + std::to_string(fd_);
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }

    bool commitUnnamed() {
        // A new name takes the link at once; an existing one is replaced through a rename.
        if (!replacing_ && linkAs(target_)) {
            if (!closeOutput()) {
                ::unlink(target_.c_str());
                return false;
            }
            return true;
        }
        if (!replacing_ && errno != EEXIST) {
            closeOutput();
            return false;
        }
        // Signals wait while the file has a hidden name, so none can leave it behind.
        SignalsHeld held;
        std::string temporary;
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temporary = hiddenNameFor(target_);
            linked = linkAs(temporary);
            if (!linked && errno != EEXIST) {
                break;
            }
        }
        if (!linked) {
            closeOutput();
            return false;
        }
        setPending(temporary);
        bool placed = closeOutput() && ::rename(temporary.c_str(), target_.c_str()) == 0;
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

Created createOutput(const std::string& path, const Source& source) {
    std::string target = path;
    struct stat existing {};
    bool replacing = ::lstat(path.c_str(), &existing) == 0;
    if (!replacing && errno != ENOENT) {
        return {nullptr, CreateError::cannotCreate};
    }
    if (replacing && S_ISLNK(existing.st_mode)) {
        // The link stays; the file it leads to is what gets replaced.
        std::optional<std::string> resolved = resolvedLink(path);
        if (!resolved || ::stat(resolved->c_str(), &existing) != 0) {
            return {nullptr, CreateError::cannotCreate};
        }
        target = *resolved;
    }
    if (replacing && source.id() == idOf(existing)) {
        return {nullptr, CreateError::sameAsSource};
    }
    if (replacing && !S_ISREG(existing.st_mode)) {
        // A device or FIFO is written as it stands; a FIFO without a reader fails at once.
        int descriptor =
            retrying([&] { return ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); });
        if (descriptor < 0 || !clearNonBlocking(descriptor)) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
            return {nullptr, CreateError::cannotCreate};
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
        return {nullptr, CreateError::cannotCreate};
    }
    auto sink = std::make_unique<PosixSink>(descriptor, placement, target, temporary, replacing);
    if (!replacing) {
        return {std::move(sink), CreateError::none};
    }
    // The replaced file's permissions carry over to the one that takes its place.
    if (::fchmod(descriptor, existing.st_mode & 0777) != 0) {
        return {nullptr, CreateError::cannotCreate};
    }
    return {std::move(sink), CreateError::none, idOf(existing)};
}

class PosixDisk final : public Disk {
  public:
    std::unique_ptr<Source> openInput(const std::string& path) override {
        // O_NONBLOCK so that a FIFO given as a capture cannot hang the run; it is refused below.
        int descriptor =
            retrying([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
        if (descriptor < 0) {
            return nullptr;
        }
        // O_NONBLOCK stays: it changes nothing for a regular file.
        struct stat status {};
        FileTimes times{};
        if (!describe(descriptor, status, times) || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return nullptr;
        }
        return std::make_unique<PosixSource>(descriptor, status, times);
    }

    Created createOutput(const std::string& path, const Source& source) override {
        return platform::createOutput(path, source);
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

void removeTemporariesOnSignals() {
    if (handlersInstalled) {
        return;
    }
    handlersInstalled = true;
    for (int signal : CLEANUP_SIGNALS) {
        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset(&action.sa_mask);
        for (int other : CLEANUP_SIGNALS) {
            sigaddset(&action.sa_mask, other);
        }
        struct sigaction previous {};
        // A signal the caller's parent chose to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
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
