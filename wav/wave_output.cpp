#include "wav/wave_output.h"

#include <limits>

#include "wav/little_endian.h"
#include "wav/payload_copy.h"

namespace wav {
namespace {

constexpr std::uint32_t FMT_CHUNK_SIZE = 18;
constexpr std::uint32_t DS64_CHUNK_SIZE = 28;
constexpr std::uint32_t SIZE_IN_DS64 = 0xFFFFFFFF;  // the 32-bit field's marker: see "ds64"
constexpr std::uint16_t PCM = 1;
constexpr std::uint16_t CHANNELS = 2;
constexpr std::uint16_t BITS_PER_SAMPLE = 16;
constexpr std::uint16_t BLOCK_ALIGN = CHANNELS * BITS_PER_SAMPLE / 8;
constexpr std::uint64_t RESERVE_FROM = 16 * 1024 * 1024;

void putSystemTime(ByteWriter& out, const SystemTime& time) {
    out.u16(time.wYear);
    out.u16(time.wMonth);
    out.u16(time.wDayOfWeek);
    out.u16(time.wDay);
    out.u16(time.wHour);
    out.u16(time.wMinute);
    out.u16(time.wSecond);
    out.u16(time.wMilliseconds);
}

void putFormatChunk(ByteWriter& out, std::uint32_t sampleRateInt) {
    out.tag("fmt ");
    out.u32(FMT_CHUNK_SIZE);
    out.u16(PCM);
    out.u16(CHANNELS);
    out.u32(sampleRateInt);
    out.u32(sampleRateInt * BLOCK_ALIGN);
    out.u16(BLOCK_ALIGN);
    out.u16(BITS_PER_SAMPLE);
    out.u16(0);  // cbSize: no extension follows
}

}  // namespace

bool needsRf64(std::uint64_t dataLength) {
    return dataLength > std::numeric_limits<std::uint32_t>::max() - (WAVE_HEADER_SIZE - 8);
}

std::vector<std::uint8_t> buildAuxiInfo(const RecordingTimes& times, std::uint32_t frequencyInt) {
    ByteWriter out;
    putSystemTime(out, times.start);
    putSystemTime(out, times.stop);
    out.u32(frequencyInt);
    out.zeros(6 * 4);
    out.u32(frequencyInt);
    out.zeros(AUXI_INFO_SIZE - out.size());
    return out.bytes();
}

std::vector<std::uint8_t> buildWaveHeader(std::uint64_t dataLength, const CaptureSettings& settings,
                                          const RecordingTimes& times) {
    bool rf64 = needsRf64(dataLength);
    std::uint64_t headerSize = rf64 ? RF64_HEADER_SIZE : WAVE_HEADER_SIZE;
    std::uint64_t riffSize = headerSize + dataLength - 8;
    ByteWriter out;
    out.tag(rf64 ? "RF64" : "RIFF");
    out.u32(rf64 ? SIZE_IN_DS64 : static_cast<std::uint32_t>(riffSize));
    out.tag("WAVE");
    if (rf64) {
        out.tag("ds64");
        out.u32(DS64_CHUNK_SIZE);
        out.u64(riffSize);
        out.u64(dataLength);
        out.u64(dataLength / BLOCK_ALIGN);  // frames
        out.u32(0);                         // no table of further chunk sizes
    }
    putFormatChunk(out, settings.sampleRateInt);
    std::vector<std::uint8_t> auxi = buildAuxiInfo(times, settings.frequencyInt);
    out.tag("auxi");
    out.u32(static_cast<std::uint32_t>(auxi.size()));
    out.append(auxi);
    out.tag("data");
    out.u32(rf64 ? SIZE_IN_DS64 : static_cast<std::uint32_t>(dataLength));
    return out.bytes();
}

WriteError writeWaveFile(platform::Sink& output, platform::Source& input, std::uint64_t dataLength,
                         const CaptureSettings& settings, std::span<std::byte> buffer,
                         const std::function<void()>& onDot) {
    platform::FileTimes fileTimes = input.times();
    double duration = captureDurationSeconds(dataLength, settings.sampleRateInt);
    Milliseconds start = recordingStart(fileTimes.created, fileTimes.modified, duration);
    RecordingTimes times = computeRecordingTimes(start, dataLength, settings.sampleRateInt);
    std::vector<std::uint8_t> header = buildWaveHeader(dataLength, settings, times);
    // Room is set aside where a full disk would otherwise show only after a long copy; for a
    // short one the extra call would cost more than it saves.
    if (dataLength >= RESERVE_FROM && !output.reserve(header.size() + dataLength)) {
        return WriteError::write;
    }
    return copyWithProgress(std::as_bytes(std::span{header}), input, output, dataLength, buffer,
                            onDot);
}

}  // namespace wav
