/*
 * Writes the chunk body from recording times and a frequency, and patches either of them in an
 * existing body. Patching the times borrows the bytes of a freshly built body, so the layout of
 * the times is written in one place.
 */
#include "wav/auxi.h"

#include <algorithm>

#include "wav/little_endian.h"

namespace wav {
namespace {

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

}  // namespace

std::vector<std::uint8_t> buildAuxiInfo(const RecordingTimes& times, std::uint32_t frequencyInt) {
    ByteWriter out;
    putSystemTime(out, times.start);
    putSystemTime(out, times.stop);
    out.u32(frequencyInt);
    // 24 zeros, from byte 36 up to the second frequency at 60.
    out.zeros(AUXI_SECOND_FREQUENCY_AT - AUXI_TIMES_SIZE);
    out.u32(frequencyInt);
    out.zeros(AUXI_INFO_SIZE - out.size());
    return out.bytes();
}

std::vector<std::uint8_t> auxiWithTimes(std::span<const std::uint8_t> auxi,
                                        const RecordingTimes& times) {
    std::vector<std::uint8_t> body(auxi.begin(), auxi.end());
    // The frequency of 0 is not copied: only bytes 0 to 31 are, and `auxi` must hold at least
    // those.
    std::vector<std::uint8_t> fresh = buildAuxiInfo(times, 0);
    std::copy(fresh.begin() + AUXI_START_AT, fresh.begin() + AUXI_FREQUENCY_AT,
              body.begin() + AUXI_START_AT);
    return body;
}

void setAuxiCentre(std::vector<std::uint8_t>& auxi, std::uint32_t hertz) {
    for (std::size_t at : {AUXI_FREQUENCY_AT, AUXI_SECOND_FREQUENCY_AT}) {
        // Each place is tested by itself: a 40-byte body gets the first and not the second.
        if (auxi.size() >= at + 4) {
            putU32(auxi, at, hertz);
        }
    }
}

}  // namespace wav
