// The settings a capture is converted with: the figures the schedule or the user gave, and the
// whole hertz that the header records of them.
#pragma once

#include <string>

#include "wav/wave_output.h"

namespace app {

// The schedule's or the user's MHz and Msps figures, in hertz; these are what the console shows.
struct AskedSettings {
    double frequencyHz = 0.0;
    double sampleRateHz = 0.0;
};

enum class SettingsVerdict {
    usable,
    skipped,               // a value truncates to 0 Hz: the capture is passed over silently
    frequencyOutOfRange,   // negative, or beyond the header's 32 bits
    sampleRateOutOfRange,  // negative, or so high that the byte rate overflows 32 bits
};

struct FormedSettings {
    wav::CaptureSettings settings;  // filled for the values that are in range
    SettingsVerdict verdict = SettingsVerdict::skipped;
};

// Truncates both values toward zero to whole hertz and judges them.
FormedSettings formSettings(const AskedSettings& asked);

// The console's words for a refused setting, naming the range it must lie in; empty for the
// verdicts that are not refusals.
std::string refusalMessage(SettingsVerdict verdict);

}  // namespace app
