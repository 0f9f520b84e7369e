// Turning the frequency and rate in hertz into the settings a capture is written with.
#pragma once

#include "wav/wave_output.h"

namespace app {

enum class SettingsVerdict {
    usable,
    skipped,                // a value truncates to 0 Hz: the capture is passed over silently
    frequencyOutOfRange,    // negative, or beyond the header's 32 bits
    sampleRateOutOfRange,   // negative, or so high that the byte rate overflows 32 bits
};

struct FormedSettings {
    wav::CaptureSettings settings;
    SettingsVerdict verdict = SettingsVerdict::skipped;
};

// Truncates both values toward zero to whole hertz and judges them.
FormedSettings formSettings(double frequencyHz, double sampleRateHz);

}  // namespace app
