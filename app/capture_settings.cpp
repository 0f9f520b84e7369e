#include "app/capture_settings.h"

#include <cmath>
#include <limits>

namespace app {
namespace {

enum class Hertz { zero, valid, outOfRange };

Hertz judge(double hz, std::uint32_t limit) {
    double whole = std::trunc(hz);
    if (whole == 0.0) {
        return Hertz::zero;
    }
    // Written so that NaN, too, is out of range.
    return whole >= 1.0 && whole <= static_cast<double>(limit) ? Hertz::valid : Hertz::outOfRange;
}

std::uint32_t wholeHertz(double hz, Hertz judged) {
    return judged == Hertz::valid ? static_cast<std::uint32_t>(std::trunc(hz)) : 0;
}

}  // namespace

FormedSettings formSettings(double frequencyHz, double sampleRateHz) {
    Hertz rate = judge(sampleRateHz, wav::MAX_SAMPLE_RATE_HZ);
    Hertz frequency = judge(frequencyHz, std::numeric_limits<std::uint32_t>::max());
    FormedSettings formed;
    formed.settings = {frequencyHz, sampleRateHz, wholeHertz(frequencyHz, frequency),
                       wholeHertz(sampleRateHz, rate)};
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

}  // namespace app
