// Windows outputs. An output is written to a hidden file beside it that is marked for deletion
// from the moment it exists, so that a closed console, TerminateProcess or a crash leave nothing;
// only a complete file, flushed, is unmarked and renamed over its name through its own handle.
// Windows has no call that flushes a directory: the flush after the rename writes the file's own
// metadata, and the rename itself rests on NTFS's log.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/output.h"
#include "platform/win32_calls.h"

namespace platform {
namespace {

using win32::idOf;
using win32::systemPath;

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

    Status reserve(std::uint64_t size) override {
        if (target_.empty()) {
            return {};
        }
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        if (::SetFileInformationByHandle(handle_, FileAllocationInfo, &allocation,
                                         sizeof allocation)) {
            return {};
        }
        // Only a lack of room is a failure; a file system without allocation just goes on.
        Failure failure = Failure::lastSystemError();
        if (failure.code == ERROR_DISK_FULL || failure.code == ERROR_HANDLE_DISK_FULL) {
            return failure;
        }
        return {};
    }

    Status setModified(std::chrono::sys_time<std::chrono::milliseconds> instant) override {
        // FILETIME counts 100 ns ticks from 1601.
        constexpr std::int64_t MILLISECONDS_FROM_1601_TO_1970 = 11'644'473'600'000;
        const auto ticks = static_cast<std::uint64_t>(
            (instant.time_since_epoch().count() + MILLISECONDS_FROM_1601_TO_1970) * 10'000);
        FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
        if (!::SetFileTime(handle_, nullptr, nullptr, &written)) {
            return Failure::lastSystemError();
        }
        return {};
    }

    Status write(std::span<const std::byte> bytes) override {
        while (!bytes.empty()) {
            DWORD step = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!::WriteFile(handle_, bytes.data(), step, &written, nullptr)) {
                return Failure::lastSystemError();
            }
            if (written == 0) {
                return Failure::diskFull();  // nothing taken and no error: no room
            }
            bytes = bytes.subspan(written);
        }
        return {};
    }

    // Windows can start no write-back of a range without waiting for the whole file, so the lazy
    // writer keeps the pace and commit() flushes the rest.

    Expected<FileId> commit() override {
        if (handle_ == INVALID_HANDLE_VALUE) {
            return Failure{Failure::Kind::system, ERROR_INVALID_HANDLE};
        }
        std::optional<FileId> id = idOf(handle_);
        if (!id) {
            return Failure::lastSystemError();
        }
        Status placed = target_.empty() ? flushDevice() : flushAndRename();
        Status closed = ::CloseHandle(handle_) ? Status{} : Status{Failure::lastSystemError()};
        handle_ = INVALID_HANDLE_VALUE;
        if (!placed) {
            return placed.error();
        }
        if (!closed) {
            return closed.error();
        }
        return *id;
    }

  private:
    // The rename goes through the open handle, so the file is unmarked only once its data is on
    // the disk; a failed rename marks it again and it goes on close.
    Status flushAndRename() {
        if (!::FlushFileBuffers(handle_) || !markForDeletion(handle_, false)) {
            return Failure::lastSystemError();
        }
        if (Status renamed = renameOverRetrying(); !renamed) {
            markForDeletion(handle_, true);
            return renamed;
        }
        ::FlushFileBuffers(handle_);  // the name is in place: a failure here costs only the name
        return {};
    }

    // Another program may hold the name open for a moment (a second run that has just placed its
    // own output there flushes it before it closes): wait a little for it, not forever.
    Status renameOverRetrying() {
        Failure failure{};
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (renameOver(handle_, target_)) {
                return {};
            }
            failure = Failure::lastSystemError();
            if (failure.code != ERROR_ACCESS_DENIED && failure.code != ERROR_SHARING_VIOLATION) {
                break;
            }
            ::Sleep(20);
        }
        return failure;
    }

    // A console or NUL has no buffers to flush, and says so.
    Status flushDevice() {
        if (::FlushFileBuffers(handle_)) {
            return {};
        }
        Failure failure = Failure::lastSystemError();
        if (failure.code == ERROR_INVALID_HANDLE || failure.code == ERROR_INVALID_FUNCTION ||
            failure.code == ERROR_NOT_SUPPORTED) {
            return {};
        }
        return failure;
    }

    HANDLE handle_;
    std::wstring target_;
};

// No output, for the reason the last call gave.
Created notCreated(Failure cause = Failure::lastSystemError()) {
    return {nullptr, CreateError::cannotCreate, std::nullopt, cause};
}

Created writeAsItStands(const std::wstring& target) {
    HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return notCreated();
    }
    return {std::make_unique<WindowsSink>(handle, L""), CreateError::none};
}

Created createHidden(const std::wstring& target) {
    std::size_t slash = target.find_last_of(L'\\');
    std::wstring directory = slash == std::wstring::npos ? L"." : target.substr(0, slash);
    std::wstring base = slash == std::wstring::npos ? target : target.substr(slash + 1);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = extendedLengthPath(directory + L"\\." + base + L"." +
                                               std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                               std::to_wstring(++counter) + L".tmp");
        HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return notCreated();
        }
        if (!markForDeletion(handle, true)) {
            Failure cause = Failure::lastSystemError();
            ::CloseHandle(handle);
            ::DeleteFileW(name.c_str());
            return notCreated(cause);
        }
        return {std::make_unique<WindowsSink>(handle, target), CreateError::none};
    }
    return notCreated({Failure::Kind::system, ERROR_FILE_EXISTS});
}

}  // namespace

Created createOutput(const std::string& path, std::optional<FileId> capture) {
    std::wstring target = systemPath(path);
    // Look at what the name holds now, without taking it from anyone.
    HANDLE existing = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    std::optional<FileId> replacing;
    if (existing != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        bool known = ::GetFileInformationByHandle(existing, &info);
        Failure unknown = known ? Failure{} : Failure::lastSystemError();
        bool disk = ::GetFileType(existing) == FILE_TYPE_DISK;
        replacing = known ? idOf(existing) : std::nullopt;
        ::CloseHandle(existing);
        if (replacing && capture == replacing) {
            return {nullptr, CreateError::sameAsSource};
        }
        if (!known) {
            return notCreated(unknown);
        }
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            return notCreated({Failure::Kind::notRegularFile});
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

// Windows ends a process without running its code, and the delete-on-close mark already removes
// an unfinished output then.
void removeTemporariesOnSignals() {}

// Nothing of the program runs when Windows ends it, so there is nothing to hold back or say.
HeldSignals::HeldSignals() {}
HeldSignals::~HeldSignals() {}
SaidOnSignal::SaidOnSignal(const std::string&) {}
SaidOnSignal::~SaidOnSignal() {}
void SaidOnSignal::afterLine() {}

}  // namespace platform
