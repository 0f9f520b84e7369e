// capwav-info --mend: a whole copy of a recording that outgrew its header (a size that wrapped
// past 4 GiB, was capped or never written) or lost its end, planned and written by the edit
// executor in wav/: the same "fmt " and "auxi" chunks, then the data really there in whole
// frames, under sizes that say so. The original is never touched.
#pragma once

#include "info/line.h"

#include <string>

#include "platform/file.h"
#include "wav/executor.h"
#include "wav/wave_reader.h"

namespace info {

// The mended copy beside a WAV file: its name without ".wav", then ".mended.wav".
std::string mendedPathFor(const std::string& wavePath);

// Mends the file at `path` when it needs it: the line that says what came of it, the error when
// a mend was needed and none was made. An earlier mended copy is replaced only with `replace`.
Line mendFile(const std::string& path, const wav::WaveReport& report, platform::Source& source,
              platform::Disk& disk, bool replace, const wav::CopyProgress& progress);

}  // namespace info
