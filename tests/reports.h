// What capwav-info's tests describe: the report of a file as capwav writes it.
#pragma once

#include "wav/wave_reader.h"

namespace testing_support {

// 2 Msps, 137.5 MHz, 16384000 bytes at offset 218, recorded on 2026-12-22 from 08:30:00.
inline wav::WaveReport capwavReport() {
    wav::WaveReport report;
    report.format = wav::FormatChunk{1, false, 2, 2'000'000, 4, 16};
    wav::AuxiChunk auxi;
    auxi.size = 164;
    auxi.times =
        wav::RecordingTimes{{2026, 12, 2, 22, 8, 30, 0, 0}, {2026, 12, 2, 22, 8, 30, 2, 48}};
    auxi.frequency = 137'500'000;
    auxi.secondFrequency = 137'500'000;
    report.auxi = auxi;
    report.data = wav::DataChunk{218, 16'384'000, 16'384'000};
    report.fileSize = 218 + 16'384'000;
    return report;
}

}  // namespace testing_support
