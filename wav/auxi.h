// The "auxi" chunk's layout, known here and nowhere else: two Windows SYSTEMTIMEs (start and
// stop, UTC), the centre frequency in whole hertz, and the same frequency again further on, in a
// body of 164 bytes as capwav writes it. Readers take what a shorter body holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "wav/recording_times.h"

namespace wav {

inline constexpr std::size_t AUXI_START_AT = 0;  // a SYSTEMTIME of 16 bytes
inline constexpr std::size_t AUXI_STOP_AT = 16;
inline constexpr std::size_t AUXI_FREQUENCY_AT = 32;  // 32 bits
inline constexpr std::size_t AUXI_SECOND_FREQUENCY_AT = 60;
inline constexpr std::size_t AUXI_INFO_SIZE = 164;
// A body shorter than this holds no start, stop and centre frequency.
inline constexpr std::size_t AUXI_TIMES_SIZE = AUXI_FREQUENCY_AT + 4;

// The 164-byte body capwav writes.
std::vector<std::uint8_t> buildAuxiInfo(const RecordingTimes& times, std::uint32_t frequencyInt);

// A binary body with its start and stop replaced by `times`; every other byte kept.
std::vector<std::uint8_t> auxiWithTimes(std::span<const std::uint8_t> auxi,
                                        const RecordingTimes& times);

// The centre frequency set to `hertz` at both its places, where the body holds them.
void setAuxiCentre(std::vector<std::uint8_t>& auxi, std::uint32_t hertz);

}  // namespace wav
