#include "wav/payload_copy.h"

#include <algorithm>

namespace wav {
namespace {

constexpr std::uint64_t BLOCKS_PER_DOT = 4096;
constexpr std::uint64_t DOT_SPACING = COPY_BLOCK_SIZE * BLOCKS_PER_DOT;

}  // namespace

std::uint64_t progressDotsDue(std::uint64_t copied, std::uint64_t total) {
    std::uint64_t dots = copied / DOT_SPACING;
    std::uint64_t finalBlock = total % COPY_BLOCK_SIZE;
    if (copied == total && finalBlock != 0) {
        std::uint64_t counterAtFinalBlock = (total / COPY_BLOCK_SIZE) % BLOCKS_PER_DOT + 1;
        dots += counterAtFinalBlock == finalBlock ? 1 : 0;
    }
    return dots;
}

platform::CopyError copyWithProgress(platform::Source& input, platform::Sink& output,
                                     std::uint64_t total, std::span<std::byte> buffer,
                                     const std::function<void()>& onDot) {
    std::uint64_t copied = 0;
    std::uint64_t dotsShown = 0;
    while (copied < total) {
        // Each step ends at the next dot's point, so every dot shows when its bytes are written.
        std::uint64_t step = std::min(total - copied, DOT_SPACING - copied % DOT_SPACING);
        if (platform::CopyError error = platform::copyBytes(input, output, step, buffer);
            error != platform::CopyError::none) {
            return error;
        }
        copied += step;
        for (std::uint64_t due = progressDotsDue(copied, total); dotsShown < due; ++dotsShown) {
            onDot();
        }
    }
    return platform::CopyError::none;
}

}  // namespace wav
