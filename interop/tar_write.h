// The headers of a tar archive as this program writes one: ustar, with a pax extended header
// before a member whose name is longer than ustar's 100 bytes or whose size reaches 8 GiB
// (ustar's octal size ends below it), as GNU tar and the SigMF library read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace interop {

inline constexpr std::uint64_t TAR_BLOCK = 512;

// The header blocks of one member: a folder ('5') or a regular file ('0') of `size` bytes,
// modified at `mtime` (seconds since 1970).
std::vector<std::uint8_t> tarMemberHeader(const std::string& name, std::uint64_t size, char type,
                                          std::uint64_t mtime);

// The zeros after a member's `size` bytes, up to its last block.
std::uint64_t tarPadding(std::uint64_t size);

// The two zero blocks that end an archive.
inline constexpr std::uint64_t TAR_END = 2 * TAR_BLOCK;

}  // namespace interop
