// Captures of 8-bit and floating-point radios, turned into 16-bit samples on their way into the
// "data" chunk. A ConvertingSource stands where the capture would: it reads the capture and fills
// the caller's buffer with the converted samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace wav {

enum class SampleFormat {
    signed16,   // the payload is the capture's bytes unchanged
    unsigned8,  // each sample becomes (v - 128) * 256
    signed8,    // each sample becomes v * 256
    float32,    // little-endian, full scale +-1.0: round(x * 32768), limited; NaN 0
};

// How the settings line names a conversion: "unsigned 8-bit"; empty for 16-bit.
std::string_view conversionName(SampleFormat format);

// The bytes of the converted payload of a capture of `captureLength` bytes: every 8-bit byte is a
// sample of two bytes; a float's four bytes make two, and bytes short of a float are left out.
std::uint64_t convertedLength(SampleFormat format, std::uint64_t captureLength);

// Converts whole samples: `in` holds samples of `format` (one byte each for 8-bit, four for float,
// two for 16-bit, which are copied unchanged), `out` has two bytes for each. For 8-bit `in` may be
// the upper half of `out`'s own bytes. Returns how many were clipped.
std::uint64_t convertSamples(SampleFormat format, std::span<const std::byte> in,
                             std::span<std::byte> out);

class ConvertingSource final : public platform::Source {
  public:
    // `capture` must outlive this, and is read from its current position.
    ConvertingSource(platform::Source& capture, SampleFormat format);

    // The converted payload's length.
    std::optional<std::uint64_t> length() const override;
    platform::FileTimes times() const override { return capture_.times(); }
    // The capture's own, so that an output is never made over it.
    std::optional<platform::FileId> id() const override { return capture_.id(); }
    // Both read whole converted samples, an even number of bytes: a buffer of one byte reads
    // nothing, and so does an odd offset.
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override;
    platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                           std::span<std::byte> buffer) override;

    // How many of the capture's bytes are behind `copied` bytes of the converted payload; the
    // whole capture once all of it is copied, bytes left out included.
    std::uint64_t captureBytesBehind(std::uint64_t copied) const;
    // The samples clipped so far: NaN, infinities, and floats whose rounded value falls outside
    // -32768..32767.
    std::uint64_t clipped() const { return clipped_; }
    // The bytes at the capture's end that make no whole sample.
    std::uint64_t leftOut() const;

  private:
    std::size_t inputBytesPerSample() const {
        return format_ == SampleFormat::float32 ? 4 : format_ == SampleFormat::signed16 ? 2 : 1;
    }
    // Fills `out` (an even number of bytes) from capture bytes read by `readInput`.
    template <typename ReadInput>
    platform::Expected<std::size_t> convertInto(std::span<std::byte> out, ReadInput readInput);

    platform::Source& capture_;
    SampleFormat format_;
    std::optional<std::uint64_t> captureLength_;
    std::vector<std::byte> floats_;  // float input waits here; 8-bit input needs no room of its own
    std::uint64_t clipped_ = 0;
};

}  // namespace wav
