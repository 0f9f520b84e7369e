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

}  // namespace info
