#include "wav/wave_output.h"

#include <limits>

#include "wav/little_endian.h"
#include "wav/payload_copy.h"

namespace wav {
namespace {

constexpr std::uint32_t DS64_CHUNK_SIZE = 28;
constexpr std::uint32_t SIZE_IN_DS64 = 0xFFFFFFFF;  // the 32-bit field's marker: see "ds64"
constexpr std::uint16_t PCM = 1;
constexpr std::uint16_t CHANNELS = 2;
constexpr std::uint16_t BITS_PER_SAMPLE = 16;
constexpr std::uint16_t BLOCK_ALIGN = CHANNELS * BITS_PER_SAMPLE / 8;
constexpr std::uint64_t RESERVE_FROM = 16 * 1024 * 1024;

// What the header adds in front of the payload, given the chunks' bodies and whether "ds64" is
// there: everything after the RIFF size field.
std::uint64_t headerAfterSize(std::span<const HeaderChunk> chunks, bool rf64) {
    std::uint64_t size = 4 + (rf64 ? 8 + DS64_CHUNK_SIZE : 0) + 8;  // "WAVE", ds64, data's header
    for (const HeaderChunk& chunk : chunks) {
        size += 8 + chunk.body.size() + (chunk.body.size() & 1);
    }
    return size;
}

}  // namespace

std::vector<std::uint8_t> formatBody(std::uint32_t sampleRateInt) {
    ByteWriter out;
    out.u16(PCM);
    out.u16(CHANNELS);
    out.u32(sampleRateInt);
    out.u32(sampleRateInt * BLOCK_ALIGN);
    out.u16(BLOCK_ALIGN);
    out.u16(BITS_PER_SAMPLE);
    out.u16(0);  // cbSize: no extension follows
    return out.bytes();
}

std::vector<std::uint8_t> buildHeader(std::span<const HeaderChunk> chunks, std::uint64_t dataLength,
                                      std::uint64_t frames) {
    constexpr std::uint64_t MAX_32 = std::numeric_limits<std::uint32_t>::max();
    bool rf64 = headerAfterSize(chunks, false) + dataLength > MAX_32;
    std::uint64_t riffSize = headerAfterSize(chunks, rf64) + dataLength;
    ByteWriter out;
    out.tag(rf64 ? "RF64" : "RIFF");
    out.u32(rf64 ? SIZE_IN_DS64 : static_cast<std::uint32_t>(riffSize));
    out.tag("WAVE");
    if (rf64) {
        out.tag("ds64");
        out.u32(DS64_CHUNK_SIZE);
        out.u64(riffSize);
        out.u64(dataLength);
        out.u64(frames);
        out.u32(0);  // no table of further chunk sizes
    }
    for (const HeaderChunk& chunk : chunks) {
        out.tag(chunk.id);
        out.u32(static_cast<std::uint32_t>(chunk.body.size()));
        out.append({chunk.body.begin(), chunk.body.end()});
        out.zeros(chunk.body.size() & 1);
    }
    out.tag("data");
    out.u32(rf64 ? SIZE_IN_DS64 : static_cast<std::uint32_t>(dataLength));
    return out.bytes();
}

std::vector<std::uint8_t> buildWaveHeader(std::uint64_t dataLength, const CaptureSettings& settings,
                                          const RecordingTimes& times) {
    std::vector<std::uint8_t> format = formatBody(settings.sampleRateInt);
    std::vector<std::uint8_t> auxi = buildAuxiInfo(times, settings.frequencyInt);
    const HeaderChunk chunks[] = {{"fmt ", format}, {"auxi", auxi}};
    return buildHeader(chunks, dataLength, dataLength / BLOCK_ALIGN);
}

WriteResult writeWaveFile(platform::Sink& output, platform::Source& input, std::uint64_t dataLength,
                          const CaptureSettings& settings, std::span<std::byte> buffer,
                          const std::function<void()>& onDot, const CaptureBytesBehind& behind) {
    platform::FileTimes fileTimes = input.times();
    double duration = captureDurationSeconds(dataLength, settings.sampleRateInt);
    Milliseconds start = recordingStart(fileTimes.created, fileTimes.modified, duration);
    RecordingTimes times = computeRecordingTimes(start, dataLength, settings.sampleRateInt);
    std::vector<std::uint8_t> header = buildWaveHeader(dataLength, settings, times);
    // Room is set aside where a full disk would otherwise show only after a long copy; for a
    // short one the extra call would cost more than it saves.
    if (dataLength >= RESERVE_FROM) {
        if (platform::Status reserved = output.reserve(header.size() + dataLength); !reserved) {
            return {WriteError::write, reserved.error()};
        }
    }
    return copyWithProgress(std::as_bytes(std::span{header}), input, output, dataLength, buffer,
                            onDot, behind);
}

}  // namespace wav
