#include "dsp/signals.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsp {
namespace {

constexpr std::size_t BINS = 1024;
constexpr std::size_t STEPS = 100;

// Noise of power 1 in every bin of every step.
std::vector<std::vector<double>> noiseSteps() {
    return std::vector<std::vector<double>>(STEPS, std::vector<double>(BINS, 1.0));
}

// A bin over the threshold in one step is a row only where its mean SNR while on is still the
// least asked for: 10.5 is 9.8 dB of signal over the noise of 1, 12 is 10.4 dB.
TEST(FindSignals, ARowHasTheSnrAskedFor) {
    struct Case {
        double power;
        std::size_t rows;
    } cases[] = {{10.5, 0}, {12, 1}};
    for (const Case& c : cases) {
        std::vector<std::vector<double>> steps = noiseSteps();
        steps[7][300] = c.power;
        FoundSignals found = findSignals(steps, 10);
        EXPECT_DOUBLE_EQ(found.floor, 1.0);
        ASSERT_EQ(found.signals.size(), c.rows) << c.power;
        if (c.rows == 1) {
            EXPECT_EQ(found.signals[0].low, 300u);
            EXPECT_EQ(found.signals[0].high, 300u);
            EXPECT_EQ(found.signals[0].stepsOn, 1u);
        }
    }
}

// A strong signal's skirt (3 dB over the noise, under the threshold) with a noise peak in it that
// crosses the threshold once: one signal, the strong one's band alone, not the skirt's.
TEST(FindSignals, APeakInAStrongSignalsSkirtIsItsOwn) {
    std::vector<std::vector<double>> steps = noiseSteps();
    for (std::vector<double>& step : steps) {
        for (std::size_t k = 480; k <= 530; ++k) {
            step[k] = 3;
        }
        for (std::size_t k = 500; k <= 504; ++k) {
            step[k] = 10'000;
        }
    }
    steps[0][485] = 15;
    FoundSignals found = findSignals(steps, 10);
    ASSERT_EQ(found.signals.size(), 1u);
    EXPECT_EQ(found.signals[0].low, 500u);
    EXPECT_EQ(found.signals[0].high, 504u);
    EXPECT_EQ(found.signals[0].stepsOn, STEPS);
}

// An FSK's two tones, the spectrum between them more than 20 dB down: one band from the lower
// tone to the upper.
TEST(FindSignals, TwoTonesOfOneRunAreOneBand) {
    std::vector<std::vector<double>> steps = noiseSteps();
    for (std::vector<double>& step : steps) {
        for (std::size_t k = 401; k < 420; ++k) {
            step[k] = 50;
        }
        step[400] = 10'000;
        step[420] = 8'000;
    }
    FoundSignals found = findSignals(steps, 10);
    ASSERT_EQ(found.signals.size(), 1u);
    EXPECT_EQ(found.signals[0].low, 400u);
    EXPECT_EQ(found.signals[0].high, 420u);
}

}  // namespace
}  // namespace dsp
