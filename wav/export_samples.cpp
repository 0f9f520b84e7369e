/*
 * Turns 16-bit recording values into an export type and serves a range of a recording in that form
 * as a source. exportValues does the arithmetic and keeps nothing between calls;
 * ExportingSource::read works out how many values fit, fetches their bytes at an offset derived
 * from done_, converts them and moves done_ on. Widths come from the sample type table for both
 * length and read, so the two agree. Reading goes forward from the first frame, and the one seek
 * accepted is back to offset 0.
 */
#include "wav/export_samples.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace wav {
namespace {

// Shifts build the value from its low byte first whatever the host's order: 0x00 0x80 gives
// -32768. On a little-endian host nothing calls it, hence the attribute.
[[maybe_unused]] std::int16_t valueAt(const std::byte* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0]) |
                                     static_cast<std::uint16_t>(bytes[1]) << 8);
}

// The reads of the recording go in steps of this many values.
constexpr std::size_t STEP_VALUES = 128 * 1024;

}  // namespace

std::string_view exportTypeName(ExportType type) {
    return sampleTypeOf(type).name;
}

std::size_t exportedBytesPerValue(ExportType type) {
    return sampleTypeOf(type).bytes;
}

std::uint64_t exportValues(ExportType type, std::span<const std::byte> in,
                           std::span<std::byte> out) {
    const std::size_t count = in.size() / 2;
    if (type == ExportType::cs16) {
        std::copy(in.begin(), in.begin() + 2 * count, out.begin());
        return 0;
    }
    // A chunk at a time through arrays of plain numbers, in loops the compiler turns into vector
    // instructions: a value at a time through its bytes ran at a sixth of a copy's speed.
    constexpr std::size_t CHUNK = 4096;
    std::array<std::int16_t, CHUNK> values;
    std::array<float, CHUNK> floats;
    std::array<std::uint8_t, CHUNK> bytes;
    // cs8 and cu8 share the rounding below; the lift moves -128..127 to 0..255 for cu8.
    const int lift = type == ExportType::cu8 ? 128 : 0;
    std::uint64_t clipped = 0;
    for (std::size_t first = 0; first < count; first += CHUNK) {
        const std::size_t n = std::min(CHUNK, count - first);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(values.data(), in.data() + 2 * first, 2 * n);
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                values[k] = valueAt(in.data() + 2 * (first + k));
            }
        }
        if (type == ExportType::cf32) {
            for (std::size_t k = 0; k < n; ++k) {
                floats[k] = static_cast<float>(values[k]) * (1.0f / 32768.0f);  // exact
            }
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(out.data() + 4 * first, floats.data(), 4 * n);
            } else {
                for (std::size_t k = 0; k < n; ++k) {
                    auto bits = std::bit_cast<std::uint32_t>(floats[k]);
                    for (int b = 0; b < 4; ++b) {
                        out[4 * (first + k) + b] = static_cast<std::byte>(bits >> (8 * b));
                    }
                }
            }
            continue;
        }
        // round(s ÷ 256) half away from zero, without a branch (the signs of real samples are
        // unforeseeable): the magnitude's, its sign put back. Only 32640 and up reach 128, and are
        // limited.
        unsigned limited = 0;
        // For -384, which is -1.5 steps, sign is -1, the magnitude (384 + 128) >> 8 = 2, and the
        // result -2. 32640 rounds to 128, so 1 is taken off and it counts as limited; -32768
        // rounds to -128, which fits.
        for (std::size_t k = 0; k < n; ++k) {
            int v = values[k];
            int sign = v >> 15;  // -1 below zero, else 0
            int magnitude = (((v ^ sign) - sign) + 128) >> 8;
            int rounded = (magnitude ^ sign) - sign;
            limited += static_cast<unsigned>(v >= 32640);
            bytes[k] = static_cast<std::uint8_t>((rounded - (v >= 32640 ? 1 : 0)) + lift);
        }
        clipped += limited;
        std::memcpy(out.data() + first, bytes.data(), n);
    }
    return clipped;
}

ExportingSource::ExportingSource(platform::Source& recording, std::uint64_t dataOffset,
                                 std::uint64_t first, std::uint64_t frames, ExportType type)
    : recording_(recording), begin_(dataOffset + 4 * first), values_(2 * frames), type_(type) {}

std::optional<std::uint64_t> ExportingSource::length() const {
    return values_ * exportedBytesPerValue(type_);
}

platform::Expected<std::size_t> ExportingSource::read(std::span<std::byte> buffer) {
    const std::size_t width = exportedBytesPerValue(type_);
    // Whole values only: a buffer shorter than one value gives 0, as the end of the range does.
    std::size_t wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>({buffer.size() / width, values_ - done_, STEP_VALUES}));
    if (wanted == 0) {
        return std::size_t{0};
    }
    // Sized to exactly the values wanted, because exportValues converts whatever the span holds.
    in_.resize(2 * wanted);
    if (platform::Status read = platform::readFullyAt(recording_, begin_ + 2 * done_, in_); !read) {
        return read.error();
    }
    clipped_ += exportValues(type_, in_, buffer);
    // Moved on only after a successful read, so a failed one leaves the position where it was.
    done_ += wanted;
    return wanted * width;
}

platform::Expected<std::size_t> ExportingSource::readAt(std::uint64_t, std::span<std::byte>) {
    return platform::Failure{platform::Failure::Kind::readInOrder};
}

platform::Status ExportingSource::seek(std::uint64_t offset) {
    if (offset != 0) {
        return platform::Failure{platform::Failure::Kind::readInOrder};
    }
    // Reads take their offset from done_, so clearing it is the whole rewind.
    done_ = 0;
    return {};
}

}  // namespace wav
