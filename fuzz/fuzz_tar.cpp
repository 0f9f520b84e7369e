// libFuzzer target: a .sigmf archive, outside input. No crash, no hang, no read outside the
// archive, and no member that reaches past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interop/tar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    wav::ReadAt readAt = [&](std::uint64_t offset,
                             std::span<std::byte> buffer) -> std::optional<std::size_t> {
        if (offset > size) {
            std::abort();  // the walk asked for bytes the archive does not have
        }
        std::size_t count = std::min<std::uint64_t>(buffer.size(), size - offset);
        std::memcpy(buffer.data(), data + offset, count);
        return count;
    };
    interop::TarListing listing = interop::listTar(readAt, size);
    for (const interop::TarMember& member : listing.value_or({})) {
        if (member.offset > size || member.size > size - member.offset) {
            std::abort();
        }
    }
    return 0;
}
