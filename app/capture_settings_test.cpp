/*
 * Checks the verdict and both stored values for figures on either side of each limit, then the
 * wording of the refusals. The stored values are compared even where the verdict is a refusal,
 * because a valid value is kept beside a bad one. The limits appear here as plain numbers, so a
 * changed constant shows up as a failure.
 */
#include "app/capture_settings.h"

#include <gtest/gtest.h>

#include <limits>

namespace app {
namespace {

TEST(FormSettings, TruncatesAndJudgesBothValues) {
    const double infinity = std::numeric_limits<double>::infinity();
    // The rate's limit follows from the byte rate at 4 bytes for each 16-bit I/Q pair: 1073741823
    // Hz gives 4294967292 bytes a second, which fits 32 bits, while 1073741824 Hz gives
    // 4294967296, which does not.
    struct Case {
        double frequencyHz;
        double sampleRateHz;
        SettingsVerdict verdict;
        std::uint32_t frequencyInt;
        std::uint32_t sampleRateInt;
    } cases[] = {
        {137.5e6, 2e6, SettingsVerdict::usable, 137'500'000, 2'000'000},
        {137.1 * 1e6, 0.25 * 1e6, SettingsVerdict::usable, 137'100'000, 250'000},
        {1.9, 1.9, SettingsVerdict::usable, 1, 1},
        {4294967295.9, 1073741823.0, SettingsVerdict::usable, 4'294'967'295u, 1'073'741'823},
        {137.5e6, 0.1, SettingsVerdict::skipped, 137'500'000, 0},  // 0.0000001 Msps
        {0.0, 2e6, SettingsVerdict::skipped, 0, 2'000'000},
        {-0.5, 2e6, SettingsVerdict::skipped, 0, 2'000'000},
        {-1e6, 0.0, SettingsVerdict::skipped, 0, 0},  // a zero skips before any range check
        {4294967296.0, 2e6, SettingsVerdict::frequencyOutOfRange, 0, 2'000'000},
        {-137.5e6, 2e6, SettingsVerdict::frequencyOutOfRange, 0, 2'000'000},
        {infinity, 2e6, SettingsVerdict::frequencyOutOfRange, 0, 2'000'000},
        {137.5e6, 1073741824.0, SettingsVerdict::sampleRateOutOfRange, 137'500'000, 0},
        {137.5e6, -2e6, SettingsVerdict::sampleRateOutOfRange, 137'500'000, 0},
        {-137.5e6, -2e6, SettingsVerdict::sampleRateOutOfRange, 0, 0},
    };
    for (const Case& c : cases) {
        // Both inputs go into the trace, as many rows share one of them.
        SCOPED_TRACE(testing::Message() << c.frequencyHz << " Hz, " << c.sampleRateHz << " Hz");
        FormedSettings formed = formSettings({c.frequencyHz, c.sampleRateHz});
        EXPECT_EQ(formed.verdict, c.verdict);
        EXPECT_EQ(formed.settings.frequencyInt, c.frequencyInt);
        EXPECT_EQ(formed.settings.sampleRateInt, c.sampleRateInt);
    }
}

// A skipped capture has no refusal text; the driver returns on that verdict before it asks for
// one.
TEST(FormSettings, RefusalsNameTheLimitsTheChecksUse) {
    EXPECT_EQ(refusalMessage(SettingsVerdict::sampleRateOutOfRange),
              "Sample rate out of range (1 Hz to 1073741823 Hz)");
    EXPECT_EQ(refusalMessage(SettingsVerdict::frequencyOutOfRange),
              "Frequency out of range (1 Hz to 4294967295 Hz)");
    EXPECT_EQ(refusalMessage(SettingsVerdict::skipped), "");
}

}  // namespace
}  // namespace app
