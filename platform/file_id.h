// Which file a name or handle leads to, so that two names of one file can be told apart from two
// files.
#pragma once

#include <compare>
#include <cstdint>

namespace platform {

// Device (volume) and inode (file index).
struct FileId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileId&) const = default;
};

}  // namespace platform
