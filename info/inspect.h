// capwav-info: what an I/Q WAV file holds, told as a block of "name: value" lines, and the SigMF
// metadata that lets SigMF tools read the recording where it lies.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/file.h"
#include "wav/wave_reader.h"

namespace info {

struct Description {
    std::string text;      // the indented lines under the file's path, each ending in a newline
    bool problem = false;  // something a complete recording would not lack
};

Description describeWave(const wav::WaveReport& report);

// "2026-12-22T08:30:00.000Z", or nothing when the fields are not a valid UTC time.
std::optional<std::string> isoTime(const wav::SystemTime& time);

// The metadata file beside a WAV file: its name without ".wav", then ".sigmf-meta".
std::string sigmfPathFor(const std::string& wavePath);

// SigMF 1.2.0 metadata for the recording as a non-conforming dataset, or the reason there is
// none (a format that SigMF's ci16_le does not describe, no data).
struct SigmfMeta {
    std::optional<nlohmann::ordered_json> meta;
    std::string reason;
};
SigmfMeta sigmfFor(const wav::WaveReport& report, const std::string& datasetName);

// The program: `capwav-info [--sigmf] FILE...`. Returns the exit status: 0 when every file was
// read and is complete, 1 when any has a problem, 2 for a wrong command line.
int runInfo(const std::vector<std::string>& arguments, std::ostream& out,
            platform::Disk& disk = platform::systemDisk());

}  // namespace info
