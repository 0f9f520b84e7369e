// Windows captures: the wide Win32 calls, opened without sharing.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file.h"
#include "platform/kernel_copy.h"
#include "platform/win32_calls.h"

namespace platform {
namespace {

using win32::idOf;
using win32::systemPath;

// FILETIME counts 100 ns ticks from 1601; the calendar fields come from <chrono> on every build.
Milliseconds toMilliseconds(const FILETIME& time) {
    constexpr std::int64_t MILLISECONDS_FROM_1601_TO_1970 = 11'644'473'600'000;
    std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return Milliseconds{std::chrono::milliseconds{ticks / 10'000 - MILLISECONDS_FROM_1601_TO_1970}};
}

// The times as the file holds them, or nothing when they cannot be read.
std::optional<FileTimes> timesOf(HANDLE handle) {
    FileTimes times{};
    FILETIME created{};
    FILETIME written{};
    if (!::GetFileTime(handle, &created, nullptr, &written)) {
        return std::nullopt;
    }
    times.modified = toMilliseconds(written);
    if (created.dwHighDateTime != 0 || created.dwLowDateTime != 0) {
        times.created = toMilliseconds(created);
    }
    return times;
}

class WindowsSource final : public Source {
  public:
    WindowsSource(HANDLE handle, FileTimes times) : handle_(handle), times_(times) {}
    ~WindowsSource() override { ::CloseHandle(handle_); }
    WindowsSource(const WindowsSource&) = delete;
    WindowsSource& operator=(const WindowsSource&) = delete;

    std::optional<std::uint64_t> length() const override {
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(handle_, &size) || size.QuadPart < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    FileTimes times() const override { return times_; }

    std::optional<FileId> id() const override { return idOf(handle_); }

    Expected<std::size_t> read(std::span<std::byte> buffer) override {
        DWORD count = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        if (!::ReadFile(handle_, buffer.data(), want, &count, nullptr)) {
            return Failure::lastSystemError();
        }
        return static_cast<std::size_t>(count);
    }

    Expected<std::size_t> readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD count = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        if (!::ReadFile(handle_, buffer.data(), want, &count, &at)) {
            // Reading at or past the end is an empty read, as with pread.
            Failure failure = Failure::lastSystemError();
            if (failure.code == ERROR_HANDLE_EOF) {
                return std::size_t{0};
            }
            return failure;
        }
        return static_cast<std::size_t>(count);
    }

    Status seek(std::uint64_t offset) override {
        LARGE_INTEGER to{};
        to.QuadPart = static_cast<LONGLONG>(offset);
        if (::SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) == 0) {
            return Failure::lastSystemError();
        }
        return {};
    }

  private:
    HANDLE handle_;
    FileTimes times_;
};

class WindowsDisk final : public Disk {
  public:
    Opened openInput(const std::string& path) override {
        // Share mode 0: a capture another program holds open cannot be opened. A directory does
        // not open without backup semantics, and anything but a disk file is refused below.
        std::wstring name = systemPath(path);
        HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            Failure failure = Failure::lastSystemError();
            // A directory is refused as access denied; it is named for what it is, as on POSIX.
            DWORD attributes = ::GetFileAttributesW(name.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                return {nullptr, {Failure::Kind::notRegularFile}};
            }
            return {nullptr, failure};
        }
        if (::GetFileType(handle) != FILE_TYPE_DISK) {
            ::CloseHandle(handle);
            return {nullptr, {Failure::Kind::notRegularFile}};
        }
        // Times that cannot be read would date the recording wrongly: such a capture is refused.
        std::optional<FileTimes> times = timesOf(handle);
        if (!times) {
            Failure failure = Failure::lastSystemError();
            ::CloseHandle(handle);
            return {nullptr, failure};
        }
        return {std::make_unique<WindowsSource>(handle, *times)};
    }

    Created createOutput(const std::string& path, const Source& source) override {
        return platform::createOutput(path, source.id());
    }
};

}  // namespace

std::string_view directorySeparators() {
    return "\\";
}

Disk& systemDisk() {
    static WindowsDisk disk;
    return disk;
}

Status Disk::removePlaced(const std::string& path) {
    if (::DeleteFileW(systemPath(path).c_str()) == 0) {
        return Failure::lastSystemError();
    }
    return {};
}

namespace detail {

KernelCopy copyInKernel(std::intptr_t, std::intptr_t, std::uint64_t) {
    return {};
}

}  // namespace detail
}  // namespace platform
