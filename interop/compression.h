// The compressed formats that users keep recordings in, known by their first bytes: a capture or
// a SigMF data file that begins as one of them holds no samples until it is unpacked.
#pragma once

#include <optional>
#include <string_view>

namespace interop {

// "gzip", "xz", "zstd", "bzip2" or "zip" where `start` (the file's first bytes, 6 or more where
// the file has them) begins as that format does; nothing otherwise.
std::optional<std::string_view> compressionOf(std::string_view start);

// The same from a name's ending: ".gz", ".xz", ".zst", ".bz2", ".zip" (any case).
std::optional<std::string_view> compressionNamed(std::string_view fileName);

}  // namespace interop
