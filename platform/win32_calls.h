// What the Windows files and outputs (file_win32.cpp, output_win32.cpp) both need of the system.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file_id.h"
#include "platform/local_time.h"
#include "platform/text.h"

namespace platform::win32 {

inline std::optional<FileId> idOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return FileId{info.dwVolumeSerialNumber,
                  static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// The full path, so that the output's directory and a rename target are unambiguous.
inline std::wstring fullPath(const std::wstring& path) {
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
inline std::wstring systemPath(const std::string& path) {
    return extendedLengthPath(fullPath(widen(path)));
}

// The offsets at which `zone` shows `local`, as utcOffsetsAt gives them for the machine's zone;
// tests name a zone of their own, since Wine takes the host's.
std::vector<std::int32_t> utcOffsetsIn(const TIME_ZONE_INFORMATION& zone, const WallClock& local);

}  // namespace platform::win32
