// Windows files: the wide Win32 calls, opened without sharing. An output is written to a hidden
// file beside it that is marked for deletion from the moment it exists, so that a closed console,
// TerminateProcess or a crash leave nothing; only a complete file is unmarked and renamed over it.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/kernel_copy.h"
#include "platform/text.h"

namespace platform {
namespace {

// FILETIME counts 100 ns ticks from 1601; the calendar fields come from <chrono> on every build.
Milliseconds toMilliseconds(const FILETIME& time) {
    constexpr std::int64_t MILLISECONDS_FROM_1601_TO_1970 = 11'644'473'600'000;
    std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return Milliseconds{std::chrono::milliseconds{ticks / 10'000 - MILLISECONDS_FROM_1601_TO_1970}};
}

std::optional<FileId> idOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return FileId{info.dwVolumeSerialNumber,
                  static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// The full path, so that the output's directory and a rename target are unambiguous.
std::wstring fullPath(const std::wstring& path) {
    DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::wstring result(size, L'\0');
    DWORD written = ::GetFullPathNameW(path.c_str(), size, result.data(), nullptr);
    result.resize(written < size ? written : 0);
    return result.empty() ? path : result;
}

// The path as the wide calls take it: full, and in the extended form where it is too long for
// the 260-character limit.
std::wstring systemPath(const std::string& path) {
    return extendedLengthPath(fullPath(widen(path)));
}

bool markForDeletion(HANDLE handle, bool deleteOnClose) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteOnClose ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                        sizeof disposition);
}

bool renameOver(HANDLE handle, const std::wstring& target) {
    std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + nameBytes);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(target.begin(), target.end(), info->FileName);
    return ::SetFileInformationByHandle(handle, FileRenameInfo, info,
                                        static_cast<DWORD>(buffer.size()));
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

    std::optional<std::size_t> read(std::span<std::byte> buffer) override {
        DWORD count = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        if (!::ReadFile(handle_, buffer.data(), want, &count, nullptr)) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(count);
    }

    std::optional<std::size_t> readAt(std::uint64_t offset, std::span<std::byte> buffer) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD count = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        if (!::ReadFile(handle_, buffer.data(), want, &count, &at)) {
            // Reading at or past the end is an empty read, as with pread.
            return ::GetLastError() == ERROR_HANDLE_EOF ? std::optional<std::size_t>(0)
                                                        : std::nullopt;
        }
        return static_cast<std::size_t>(count);
    }

  private:
    HANDLE handle_;
    FileTimes times_;
};

class WindowsSink final : public Sink {
  public:
    // `target` empty: a device written as it stands, with nothing to rename.
    WindowsSink(HANDLE handle, std::wstring target) : handle_(handle), target_(std::move(target)) {}
    ~WindowsSink() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);  // still marked: the unfinished file goes with its handle
        }
    }
    WindowsSink(const WindowsSink&) = delete;
    WindowsSink& operator=(const WindowsSink&) = delete;

    bool reserve(std::uint64_t size) override {
        if (target_.empty()) {
            return true;
        }
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        if (::SetFileInformationByHandle(handle_, FileAllocationInfo, &allocation,
                                         sizeof allocation)) {
            return true;
        }
        DWORD error = ::GetLastError();
        return error != ERROR_DISK_FULL && error != ERROR_HANDLE_DISK_FULL;
    }

    bool write(std::span<const std::byte> bytes) override {
        while (!bytes.empty()) {
            DWORD step = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handle_, bytes.data(), step, &written, nullptr) || written == 0) {
                return false;
            }
            bytes = bytes.subspan(written);
        }
        return true;
    }

    std::optional<FileId> commit() override {
        std::optional<FileId> id = handle_ == INVALID_HANDLE_VALUE ? std::nullopt : idOf(handle_);
        if (!id) {
            return std::nullopt;
        }
        // The rename goes through the open handle, so the file is unmarked only once it has
        // its name; a failed rename marks it again and it goes on close.
        bool placed = target_.empty() ||
                      (markForDeletion(handle_, false) &&
                       (renameOver(handle_, target_) || (markForDeletion(handle_, true), false)));
        bool closed = ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return placed && closed ? id : std::nullopt;
    }

  private:
    HANDLE handle_;
    std::wstring target_;
};

class WindowsDisk final : public Disk {
  public:
    std::unique_ptr<Source> openInput(const std::string& path) override {
        // Share mode 0: a capture another program holds open cannot be opened. A directory does
        // not open without backup semantics, and anything but a disk file is refused below.
        HANDLE handle =
            ::CreateFileW(systemPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return nullptr;
        }
        // Times that cannot be read would date the recording wrongly: such a capture is refused.
        std::optional<FileTimes> times =
            ::GetFileType(handle) == FILE_TYPE_DISK ? timesOf(handle) : std::nullopt;
        if (!times) {
            ::CloseHandle(handle);
            return nullptr;
        }
        return std::make_unique<WindowsSource>(handle, *times);
    }

    Created createOutput(const std::string& path, const Source& source) override {
        std::wstring target = systemPath(path);
        // Look at what the name holds now, without taking it from anyone.
        HANDLE existing =
            ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        std::optional<FileId> replacing;
        if (existing != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info{};
            bool known = ::GetFileInformationByHandle(existing, &info);
            bool disk = ::GetFileType(existing) == FILE_TYPE_DISK;
            replacing = known ? idOf(existing) : std::nullopt;
            ::CloseHandle(existing);
            if (replacing && source.id() == replacing) {
                return {nullptr, CreateError::sameAsSource};
            }
            if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                return {nullptr, CreateError::cannotCreate};
            }
            if (!disk) {
                Created created = writeAsItStands(target);
                created.replacing = replacing;
                return created;
            }
        }
        Created created = createHidden(target);
        created.replacing = replacing;
        return created;
    }

  private:
    static Created writeAsItStands(const std::wstring& target) {
        HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return {nullptr, CreateError::cannotCreate};
        }
        return {std::make_unique<WindowsSink>(handle, L""), CreateError::none};
    }

    static Created createHidden(const std::wstring& target) {
        std::size_t slash = target.find_last_of(L'\\');
        std::wstring directory = slash == std::wstring::npos ? L"." : target.substr(0, slash);
        std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring name = extendedLengthPath(directory + L"\\." + base + L"." +
                                                   std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                                   std::to_wstring(++counter) + L".tmp");
            HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) {
                if (::GetLastError() == ERROR_FILE_EXISTS) {
                    continue;
                }
                return {nullptr, CreateError::cannotCreate};
            }
            if (!markForDeletion(handle, true)) {
                ::CloseHandle(handle);
                ::DeleteFileW(name.c_str());
                return {nullptr, CreateError::cannotCreate};
            }
            return {std::make_unique<WindowsSink>(handle, target), CreateError::none};
        }
        return {nullptr, CreateError::cannotCreate};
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

// Windows ends a process without running its code, and the delete-on-close mark already removes
// an unfinished output then.
void removeTemporariesOnSignals() {}

namespace detail {

KernelCopy copyInKernel(std::intptr_t, std::intptr_t, std::uint64_t) {
    return {};
}

}  // namespace detail
}  // namespace platform
