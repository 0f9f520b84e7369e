// SigMF metadata beside an I/Q WAV file, so that SigMF tools read the recording where it lies.
#pragma once

#include "info/line.h"

#include <optional>
#include <string>

#include "interop/sigmf.h"
#include "platform/file.h"
#include "wav/wave_reader.h"

namespace info {

// The metadata file beside a WAV file: its name without ".wav", then ".sigmf-meta".
std::string sigmfPathFor(const std::string& wavePath);

// Writes the metadata beside the file at `path`, complete or not at all: the line that says so.
Line writeSigmf(const std::string& path, const wav::WaveReport& report,
                const platform::Source& source, platform::Disk& disk);

}  // namespace info
