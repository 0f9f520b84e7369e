/*
 * Judges the asked rate and frequency separately, then folds the two judgements into one verdict.
 * The whole hertz are filled in whatever the verdict is, with 0 for a value that is not valid, so
 * a caller must look at the verdict before using them. The refusal texts are built from the limits
 * that the checks use.
 */
#include "app/capture_settings.h"

#include <cmath>

namespace app {
namespace {

enum class Hertz { zero, valid, outOfRange };

// Truncation comes before both comparisons: 0.9 and -0.5 count as zero, and 4294967295.9 still
// passes a limit of 4294967295.
Hertz judge(double hz, std::uint32_t limit) {
    double whole = std::trunc(hz);
    if (whole == 0.0) {
        return Hertz::zero;
    }
    // Written so that NaN, too, is out of range.
    return whole >= 1.0 && whole <= static_cast<double>(limit) ? Hertz::valid : Hertz::outOfRange;
}

// Converting a double that does not fit the integer type is undefined behaviour, so the cast runs
// only on a value already judged valid.
std::uint32_t wholeHertz(double hz, Hertz judged) {
    return judged == Hertz::valid ? static_cast<std::uint32_t>(std::trunc(hz)) : 0;
}

std::string rangeMessage(const char* setting, std::uint32_t limit) {
    return std::string(setting) + " out of range (1 Hz to " + std::to_string(limit) + " Hz)";
}

}  // namespace

FormedSettings formSettings(const AskedSettings& asked) {
    Hertz rate = judge(asked.sampleRateHz, wav::MAX_SAMPLE_RATE_HZ);
    Hertz frequency = judge(asked.frequencyHz, wav::MAX_FREQUENCY_HZ);
    FormedSettings formed;
    formed.settings = {wholeHertz(asked.frequencyHz, frequency),
                       wholeHertz(asked.sampleRateHz, rate)};
    // The order decides which verdict wins: a zero in either value skips even when the other is
    // out of range, and a bad rate is named before a bad frequency.
    if (rate == Hertz::zero || frequency == Hertz::zero) {
        formed.verdict = SettingsVerdict::skipped;
    } else if (rate == Hertz::outOfRange) {
        formed.verdict = SettingsVerdict::sampleRateOutOfRange;
    } else if (frequency == Hertz::outOfRange) {
        formed.verdict = SettingsVerdict::frequencyOutOfRange;
    } else {
        formed.verdict = SettingsVerdict::usable;
    }
    return formed;
}

std::string refusalMessage(SettingsVerdict verdict) {
    switch (verdict) {
        case SettingsVerdict::sampleRateOutOfRange:
            return rangeMessage("Sample rate", wav::MAX_SAMPLE_RATE_HZ);
        case SettingsVerdict::frequencyOutOfRange:
            return rangeMessage("Frequency", wav::MAX_FREQUENCY_HZ);
        case SettingsVerdict::usable:
        case SettingsVerdict::skipped:
            break;
    }
    return {};
}

}  // namespace app
