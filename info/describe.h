// capwav-info's description of an I/Q WAV file: a block of "name: value" lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wav/wave_reader.h"

namespace info {

struct Description {
    std::string text;      // the indented lines under the file's path, each ending in a newline
    bool problem = false;  // something a complete recording would not lack
    std::vector<std::string> problems;    // the lines that name one, without indent or line end
    std::optional<std::uint64_t> frames;  // as the duration line counts them, where it is given
};

Description describeWave(const wav::WaveReport& report);

// The block's words for a format tag ("PCM", "IEEE float", "format tag 85") and a container
// ("RIFF/WAVE", "RF64/WAVE").
std::string formatName(std::uint16_t tag);
std::string containerName(wav::Container container);

}  // namespace info
