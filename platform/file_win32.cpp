// Windows files: the wide Win32 calls, opened without sharing.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/file.h"

namespace platform {

using detail::closeQuietly;

namespace {

using detail::NO_HANDLE;

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring widen(const std::string& text) {
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

// FILETIME counts 100 ns ticks from 1601; the calendar fields come from <chrono> on every build.
Milliseconds toMilliseconds(const FILETIME& time) {
    constexpr std::int64_t MILLISECONDS_FROM_1601_TO_1970 = 11'644'473'600'000;
    std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return Milliseconds{std::chrono::milliseconds{ticks / 10'000 - MILLISECONDS_FROM_1601_TO_1970}};
}

bool sameFile(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool writeAll(HANDLE out, const std::byte* bytes, std::size_t count) {
    while (count > 0) {
        DWORD step = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(out, bytes, step, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

}  // namespace

void detail::closeHandle(std::intptr_t handle) {
    if (handle != NO_HANDLE) {
        ::CloseHandle(native(handle));
    }
}

std::string_view directorySeparators() { return "\\"; }

std::optional<InputFile> InputFile::open(const std::string& path) {
    // Share mode 0: a capture another program holds open cannot be opened. A directory does not
    // open without backup semantics, and anything but a disk file is refused below.
    HANDLE handle = ::CreateFileW(widen(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return std::nullopt;
    }
    return InputFile{reinterpret_cast<std::intptr_t>(handle)};
}

std::uint64_t InputFile::length() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(native(handle_), &size) || size.QuadPart < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

FileTimes InputFile::times() const {
    FileTimes times{};
    FILETIME created{};
    FILETIME written{};
    if (::GetFileTime(native(handle_), &created, nullptr, &written)) {
        times.modified = toMilliseconds(written);
        if (created.dwHighDateTime != 0 || created.dwLowDateTime != 0) {
            times.created = toMilliseconds(created);
        }
    }
    return times;
}

std::optional<std::size_t> InputFile::read(std::span<std::byte> buffer) {
    DWORD count = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (!::ReadFile(native(handle_), buffer.data(), want, &count, nullptr)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(count);
}

OutputFile::Created OutputFile::create(const std::string& path, const InputFile& source) {
    // Opened before it is truncated, so that a name leading to the capture itself is refused
    // with the capture intact.
    HANDLE handle = ::CreateFileW(widen(path).c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {std::nullopt, CreateError::cannotCreate};
    }
    if (sameFile(handle, native(source.handle()))) {
        ::CloseHandle(handle);
        return {std::nullopt, CreateError::sameAsSource};
    }
    if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle)) {
        ::CloseHandle(handle);
        return {std::nullopt, CreateError::cannotCreate};
    }
    return {OutputFile{reinterpret_cast<std::intptr_t>(handle), path}, CreateError::none};
}

bool OutputFile::write(std::span<const std::byte> bytes) {
    return writeAll(native(handle_), bytes.data(), bytes.size());
}

bool OutputFile::close() {
    if (handle_ == NO_HANDLE) {
        return false;
    }
    bool closed = ::CloseHandle(native(handle_)) != 0;
    handle_ = NO_HANDLE;
    return closed;
}

void OutputFile::discard() {
    if (handle_ == NO_HANDLE) {
        return;
    }
    bool disk = ::GetFileType(native(handle_)) == FILE_TYPE_DISK;
    closeQuietly(handle_);
    if (disk) {
        ::DeleteFileW(widen(path_).c_str());
    }
}

CopyError copyBytes(InputFile& input, OutputFile& output, std::uint64_t length,
                    std::span<std::byte> buffer) {
    std::uint64_t copied = 0;
    while (copied < length) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - copied, buffer.size()));
        std::optional<std::size_t> count = input.read(buffer.first(want));
        if (!count || *count == 0) {
            return CopyError::read;  // an error, or the capture ended before its length
        }
        if (!writeAll(native(output.handle()), buffer.data(), *count)) {
            return CopyError::write;
        }
        copied += *count;
    }
    return CopyError::none;
}

}  // namespace platform
