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
#include "wav/sample_types.h"

namespace wav {

// How the settings line names a conversion: "unsigned 8-bit"; empty for 16-bit.
std::string_view conversionName(SampleFormat format);

// The bytes one sample of `format` takes in a capture: 1 to 8.
std::size_t bytesPerSample(SampleFormat format);

// The kind of sample capwav reads from a capture's extension (any case): .cu8, .cs8, .cf32 or
// .cfile; 16-bit for every other name.
SampleFormat formatForExtension(std::string_view fileName);

// The bytes of the converted payload of a capture of `captureLength` bytes: every sample becomes
// two bytes, and bytes short of a sample are left out; 16-bit captures are copied whole.
std::uint64_t convertedLength(SampleFormat format, std::uint64_t captureLength);

// `count` 16-bit samples as a WAV holds them, little-endian, into `bytes`.
void storeSamples(const std::int16_t* samples, std::size_t count, std::byte* bytes);

// Converts whole samples: `in` holds samples of `format` (bytesPerSample each; 16-bit ones are
// copied unchanged), `out` has two bytes for each. For 8-bit `in` may be the upper half of
// `out`'s own bytes. Returns how many were clipped: a float limited or NaN, an integer that
// rounds to 32768 limited to 32767.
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
    std::size_t inputBytesPerSample() const { return bytesPerSample(format_); }
    // Fills `out` (an even number of bytes) from capture bytes read by `readInput`.
    template <typename ReadInput>
    platform::Expected<std::size_t> convertInto(std::span<std::byte> out, ReadInput readInput);

    platform::Source& capture_;
    SampleFormat format_;
    std::optional<std::uint64_t> captureLength_;
    std::vector<std::byte> input_;  // wider input waits here; 8-bit input needs no room of its own
    std::uint64_t clipped_ = 0;
};

}  // namespace wav
