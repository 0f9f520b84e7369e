// capwav-info --mend: a whole copy of a recording that outgrew its header (a size that wrapped
// past 4 GiB, was capped or never written) or lost its end: the same "fmt " and "auxi" chunks,
// then the data really there in whole frames, under sizes that say so. The original is never
// touched; the copy is put in place as capwav's outputs are, complete and on the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "wav/wave_reader.h"

namespace info {

// The mended copy beside a WAV file: its name without ".wav", then ".mended.wav".
std::string mendedPathFor(const std::string& wavePath);

// Whether the header's sizes do not match the data the file holds.
bool needsMending(const wav::WaveReport& report);

// What a mend writes: `header`, then `dataBytes` bytes from `dataOffset` of the original.
struct MendPlan {
    std::vector<std::uint8_t> header;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;  // whole frames
    std::uint64_t cutBytes = 0;   // the part of a frame at the end that is left out
    bool rf64 = false;
};
// From the report and the bodies of its "fmt " and "auxi" chunks as they stand (`auxi` empty
// when the file has none). The report must have a format with a frame size and data.
MendPlan planMend(const wav::WaveReport& report, std::span<const std::uint8_t> format,
                  std::optional<std::span<const std::uint8_t>> auxi);

// Told after each step of the copy: bytes copied of the total.
using MendProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;

// Mends the file at `path` when it needs it; the line that says what came of it. `failed` is set
// when a mend was needed and none was made.
std::string mendFile(const std::string& path, const wav::WaveReport& report,
                     platform::Source& source, platform::Disk& disk, const MendProgress& progress,
                     bool& failed);

}  // namespace info
