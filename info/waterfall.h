// capwav-info --waterfall: a picture of what a capture holds, in frequency and time, drawn from
// a bounded number of blocks read by offset, so that any length of recording draws as fast.
#pragma once

#include "info/line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "wav/wave_reader.h"

namespace info {

// The picture beside a WAV file: its name without ".wav", then ".png".
std::string waterfallPathFor(const std::string& wavePath);

// A PNG of the data really there, or the reason there is none.
// The PNG, or why none was drawn.
using Waterfall = platform::Expected<std::vector<std::uint8_t>, std::string>;
// Reads only the rows' blocks, each within the data the file holds.
Waterfall drawWaterfallOf(const wav::WaveReport& report, const wav::ReadAt& readAt,
                          const std::string& fileName);

// Writes the picture beside the file at `path`, complete or not at all: the line that says so.
Line writeWaterfall(const std::string& path, const wav::WaveReport& report,
                    platform::Source& source, platform::Disk& disk);

}  // namespace info
