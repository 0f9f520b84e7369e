// Copying a capture's bytes into the "data" chunk, with progress dots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/file.h"

namespace wav {

// Progress is counted in blocks of this size whatever the copy really moves at a time.
inline constexpr std::uint64_t COPY_BLOCK_SIZE = 4096;

// The size of the run's one copy buffer, used where the kernel cannot copy by itself. Large reads
// keep the copy near the speed of the disk; the size does not grow with the capture.
inline constexpr std::size_t COPY_BUFFER_SIZE = 1024 * 1024;

// A long copy moves in steps of this size, each ending at a multiple of it from the payload's
// start: after each one the output's write-back is started and the caller is told how far the
// copy has come. A dot's worth of blocks, 16 MiB.
inline constexpr std::uint64_t COPY_STEP_SIZE = COPY_BLOCK_SIZE * 4096;

// How many progress dots are due once `copied` bytes of a `total`-byte payload have been copied.
// Counted over COPY_BLOCK_SIZE blocks: a dot after every 4096 full blocks (16 MiB), and one more
// at the end when the final short block holds exactly as many bytes as the block counter then
// reaches (4096 + 2 bytes: one dot; 1 byte: one dot; 4096 bytes: none).
std::uint64_t progressDotsDue(std::uint64_t copied, std::uint64_t total);

// Copies exactly `total` bytes from the input's position to the output's, step by step, calling
// `onStep` with the bytes copied so far after each step.
platform::CopyResult copyInSteps(platform::Source& input, platform::Sink& output,
                                 std::uint64_t total, std::span<std::byte> buffer,
                                 const std::function<void(std::uint64_t copied)>& onStep);

// How many of the capture's bytes are behind `copied` bytes of the payload. Dots count the
// capture's bytes, which a converted payload does not hold one for one; empty: the same number.
using CaptureBytesBehind = std::function<std::uint64_t(std::uint64_t copied)>;

// Writes `header`, then copies exactly `total` bytes after it, calling `onDot` once for every dot
// as the copy passes its point in the capture.
platform::CopyResult copyWithProgress(std::span<const std::byte> header, platform::Source& input,
                                      platform::Sink& output, std::uint64_t total,
                                      std::span<std::byte> buffer,
                                      const std::function<void()>& onDot,
                                      const CaptureBytesBehind& behind = {});

}  // namespace wav
