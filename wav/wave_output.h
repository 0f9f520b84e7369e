// The output file: a RIFF/WAVE header with "fmt ", "auxi" and "data" chunks, then the capture's
// bytes unchanged. Captures too long for 32-bit sizes are written as RF64.
#pragma once

#include "wav/auxi.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "wav/payload_copy.h"
#include "wav/recording_times.h"

namespace wav {

// What the header records of a capture, in whole hertz.
struct CaptureSettings {
    std::uint32_t frequencyInt = 0;
    std::uint32_t sampleRateInt = 0;
};

inline constexpr std::size_t WAVE_HEADER_SIZE = 218;
inline constexpr std::size_t RF64_HEADER_SIZE = WAVE_HEADER_SIZE + 36;  // plus the "ds64" chunk
// The largest sample rate whose byte rate (four bytes a frame) still fits 32 bits.
inline constexpr std::uint32_t MAX_SAMPLE_RATE_HZ = (std::uint32_t{1} << 30) - 1;
inline constexpr std::uint32_t MAX_FREQUENCY_HZ = 0xFFFFFFFF;

// A chunk of the header, in front of "data": its four-character id and its body.
struct HeaderChunk {
    std::string_view id;
    std::span<const std::uint8_t> body;
};

// Every byte in front of a payload of `dataLength` bytes (`frames` frames): the chunks in order,
// each padded to an even length, then the "data" chunk's own header. RIFF while every size fits
// 32 bits, else RF64 with "ds64" first, whose sizes are 64-bit and whose 32-bit fields say
// 0xFFFFFFFF. No pad byte is counted after an odd payload.
std::vector<std::uint8_t> buildHeader(std::span<const HeaderChunk> chunks, std::uint64_t dataLength,
                                      std::uint64_t frames);

// The 18-byte "fmt " body capwav writes: 16-bit PCM in two channels at `sampleRateInt`.
std::vector<std::uint8_t> formatBody(std::uint32_t sampleRateInt);

// Every byte in front of the payload.
std::vector<std::uint8_t> buildWaveHeader(std::uint64_t dataLength, const CaptureSettings& settings,
                                          const RecordingTimes& times);

// Which side failed, if any, and why: a failed header write is a write error like a failed payload
// write.
using WriteError = platform::CopyError;
using WriteResult = platform::CopyResult;

// Writes the header and exactly dataLength bytes of the input after it, calling onDot for each
// progress dot (counted on the capture's bytes, as `behind` gives them). The sizes and times come
// from dataLength. Commits nothing: the caller decides whether the output is put in place.
WriteResult writeWaveFile(platform::Sink& output, platform::Source& input, std::uint64_t dataLength,
                          const CaptureSettings& settings, std::span<std::byte> buffer,
                          const std::function<void()>& onDot,
                          const CaptureBytesBehind& behind = {});

}  // namespace wav
