/*
 * Writes a header and then an exact number of payload bytes, and reports how far the copy has
 * come. copyWithProgress() sends a small capture through the buffer in one write and hands larger
 * ones to copyInSteps(), which calls back after each step; progressDotsDue() turns the bytes
 * copied into a running count of dots. The first failure ends the copy and is returned.
 */
#include "wav/payload_copy.h"

#include <algorithm>

namespace wav {
namespace {

constexpr std::uint64_t BLOCKS_PER_DOT = COPY_STEP_SIZE / COPY_BLOCK_SIZE;
constexpr std::uint64_t DOT_SPACING = COPY_STEP_SIZE;
// Up to this size the kernel copy saves nothing over one read and one write.
constexpr std::uint64_t SHORT_CAPTURE = 64 * 1024;

// A capture that fits the buffer with its header goes out in one write: for many small captures
// the calls saved are a good part of the time.
platform::CopyResult copyShort(std::span<const std::byte> header, platform::Source& input,
                               platform::Sink& output, std::size_t total,
                               std::span<std::byte> buffer) {
    std::copy(header.begin(), header.end(), buffer.begin());
    std::size_t filled = header.size();
    // A read may give less than asked, so this goes on until the total is in; the output is
    // untouched until then.
    while (filled < header.size() + total) {
        platform::Expected<std::size_t> count =
            input.read(buffer.subspan(filled, header.size() + total - filled));
        if (!count) {
            return {platform::CopyError::read, count.error()};
        }
        // Without this the loop would never end once the input ran out before `total` bytes.
        if (*count == 0) {
            return {platform::CopyError::read, {platform::Failure::Kind::endedEarly}};
        }
        filled += *count;
    }
    if (platform::Status written = output.write(buffer.first(filled)); !written) {
        return {platform::CopyError::write, written.error()};
    }
    return {};
}

}  // namespace

std::uint64_t progressDotsDue(std::uint64_t copied, std::uint64_t total) {
    std::uint64_t dots = copied / DOT_SPACING;
    std::uint64_t finalBlock = total % COPY_BLOCK_SIZE;
    if (copied == total && finalBlock != 0) {
        // For 4098 bytes the final block holds 2 and the counter is 4098 / 4096 + 1 = 2, so a dot
        // is due. For 16 MiB + 1 the 4096 full blocks wrap the counter to 1, which matches the 1
        // byte left.
        std::uint64_t counterAtFinalBlock = (total / COPY_BLOCK_SIZE) % BLOCKS_PER_DOT + 1;
        dots += counterAtFinalBlock == finalBlock ? 1 : 0;
    }
    return dots;
}

platform::CopyResult copyWithProgress(std::span<const std::byte> header, platform::Source& input,
                                      platform::Sink& output, std::uint64_t total,
                                      std::span<std::byte> buffer,
                                      const std::function<void()>& onDot,
                                      const CaptureBytesBehind& behind) {
    auto dotsDue = [&](std::uint64_t copied) {
        // Both numbers go through `behind`, so that they are still equal when the copy is
        // complete.
        return behind ? progressDotsDue(behind(copied), behind(total))
                      : progressDotsDue(copied, total);
    };
    if (header.size() + total <= SHORT_CAPTURE && header.size() + total <= buffer.size()) {
        platform::CopyResult result =
            copyShort(header, input, output, static_cast<std::size_t>(total), buffer);
        // The dots wait for the write to succeed; a failed copy shows none.
        for (std::uint64_t dot = 0;
             result.error == platform::CopyError::none && dot < dotsDue(total); ++dot) {
            onDot();
        }
        return result;
    }
    if (platform::Status written = output.write(header); !written) {
        return {platform::CopyError::write, written.error()};
    }
    // Kept across the steps, because the due count is cumulative and a step may owe several dots
    // or none.
    std::uint64_t dotsShown = 0;
    return copyInSteps(input, output, total, buffer, [&](std::uint64_t copied) {
        for (std::uint64_t due = dotsDue(copied); dotsShown < due; ++dotsShown) {
            onDot();
        }
    });
}

platform::CopyResult copyInSteps(platform::Source& input, platform::Sink& output,
                                 std::uint64_t total, std::span<std::byte> buffer,
                                 const std::function<void(std::uint64_t copied)>& onStep) {
    std::uint64_t copied = 0;
    while (copied < total) {
        // 40 MiB goes as 16, 16 and 8 MiB; a total of 0 takes no step and never calls `onStep`.
        std::uint64_t step = std::min(total - copied, COPY_STEP_SIZE - copied % COPY_STEP_SIZE);
        if (platform::CopyResult result = platform::copyBytes(input, output, step, buffer);
            result.error != platform::CopyError::none) {
            return result;
        }
        copied += step;
        output.startWriteBack();
        onStep(copied);
    }
    return {};
}

}  // namespace wav
