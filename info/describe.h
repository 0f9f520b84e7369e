// capwav-info's description of an I/Q WAV file: a block of "name: value" lines.
#pragma once

#include <optional>
#include <string>

#include "wav/wave_reader.h"

namespace info {

struct Description {
    std::string text;      // the indented lines under the file's path, each ending in a newline
    bool problem = false;  // something a complete recording would not lack
};

Description describeWave(const wav::WaveReport& report);

// "2026-12-22T08:30:00.000Z", or nothing when the fields are not a valid UTC time.
std::optional<std::string> isoTime(const wav::SystemTime& time);

}  // namespace info
