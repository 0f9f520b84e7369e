// capwav-info --signals: the signals a recording holds, found from every frame read once: spectra
// of 1024 bins averaged into about 600 time steps, and for each signal of `minSnrDb` or more over
// the noise its centre, its occupied band (20 dB below its peak), its peak and mean level, its
// SNR, when it is first and last on and its share of the time; and the noise floor.
#pragma once

#include "info/line.h"
#include "platform/file.h"
#include "wav/wave_reader.h"

namespace info {

Line findSignalsIn(const wav::WaveReport& report, platform::Source& source, double minSnrDb);

}  // namespace info
