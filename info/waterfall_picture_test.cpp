/*
 * Checks the axes, text and colours by exact labels and pixels rather than against a stored image.
 * The tick tests fix which round values are chosen at several spans, the text test compares a
 * label drawn at once with the same label drawn character by character, and the colour test walks
 * the map from end to end.
 */
#include "info/waterfall_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace info {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> labels(const std::vector<Tick>& ticks) {
    std::vector<std::string> result;
    for (const Tick& tick : ticks) {
        result.push_back(tick.label);
    }
    return result;
}

TEST(Ticks, FrequenciesAreRoundMegahertz) {
    EXPECT_EQ(labels(frequencyTicks(136.5e6, 138.5e6)),
              (std::vector<std::string>{"136.6", "136.8", "137.0", "137.2", "137.4", "137.6",
                                        "137.8", "138.0", "138.2", "138.4"}));
    EXPECT_EQ(labels(frequencyTicks(1415e6, 1425e6)),
              (std::vector<std::string>{"1415", "1416", "1417", "1418", "1419", "1420", "1421",
                                        "1422", "1423", "1424", "1425"}));
    // 20 kHz in 8 parts gives a step of 2 kHz, which needs three decimals in MHz; the lower edge
    // is itself a multiple and so gets a tick.
    std::vector<Tick> narrow = frequencyTicks(433.91e6, 433.93e6);
    ASSERT_FALSE(narrow.empty());
    EXPECT_EQ(narrow.front().label, "433.910");
    EXPECT_DOUBLE_EQ(narrow.front().value, 433.91e6);
}

TEST(Ticks, TimesAreTheUtcClockOrSecondsWithoutAStart) {
    // Without "auxi": seconds from the start.
    EXPECT_EQ(labels(timeTicks(std::nullopt, 10.5)),
              (std::vector<std::string>{"0", "2", "4", "6", "8", "10"}));
    // 0.02 s would make 15 intervals, so 0.05 s is taken; the tick at the very end is kept.
    EXPECT_EQ(labels(timeTicks(std::nullopt, 0.3)),
              (std::vector<std::string>{"0.00", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30"}));
    // With a start, on round times of the clock: the first tick is after the start.
    UtcMilliseconds start{std::chrono::sys_days{2026y / 12 / 22} + 8h + 29min + 58s + 300ms};
    std::vector<Tick> clock = timeTicks(start, 150);
    EXPECT_EQ(labels(clock), (std::vector<std::string>{"08:30:00", "08:30:30", "08:31:00",
                                                       "08:31:30", "08:32:00"}));
    EXPECT_NEAR(clock.front().value, 1.7, 1e-9);
    // Half a second takes steps of 0.1 s, and the start is a multiple of that, so it has a tick
    // itself.
    EXPECT_EQ(timeTicks(start, 0.5).front().label, "08:29:58.300");
}

// Every label is drawn whole: the pixels of the text at once are those of its characters drawn
// one by one at their places, for the longest labels the axes write.
TEST(Text, EveryStrokeOfALabelIsDrawn) {
    UtcMilliseconds start{std::chrono::sys_days{2026y / 12 / 22} + 4h + 3min + 26s + 500ms};
    std::vector<std::string> texts = {"08:29:58.300", "433.88", "-80", "dBFS", "1420.0000"};
    for (const std::vector<Tick>& ticks :
         {timeTicks(start, 10), timeTicks(start, 0.5), frequencyTicks(433.8e6, 434.0e6)}) {
        for (const Tick& tick : ticks) {
            texts.push_back(tick.label);
        }
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const int width = textWidth(text) + 4;
        Picture whole{width, 16,
                      std::vector<std::uint8_t>(static_cast<std::size_t>(width) * 48, 255)};
        Picture apart = whole;
        drawText(whole, 2, 2, text, {0, 0, 0});
        for (std::size_t k = 0; k < text.size(); ++k) {
            // The width of the characters before it gives each one its place; strokes missing from
            // the text drawn at once would show as a difference.
            drawText(apart, 2 + textWidth(text.substr(0, k)), 2, text.substr(k, 1), {0, 0, 0});
        }
        EXPECT_TRUE(whole.rgb == apart.rgb);
        // Two blank pictures would be equal too, so some black must be there.
        EXPECT_NE(std::count(whole.rgb.begin(), whole.rgb.end(), 0), 0);
    }
    // Successive time labels of a short recording differ.
    std::vector<std::string> seconds = labels(timeTicks(start, 10));
    EXPECT_EQ(std::adjacent_find(seconds.begin(), seconds.end()), seconds.end());
    EXPECT_EQ(seconds.front(), "04:03:28");
}

TEST(ColourMap, LightnessRisesWithPower) {
    double previous = -1;
    for (int step = 0; step <= 100; ++step) {
        Rgb colour = colourFor(step / 100.0);
        double lightness = 0.2126 * colour.r + 0.7152 * colour.g + 0.0722 * colour.b;
        // Strictly greater, so a flat stretch fails as well; about 12 values fall between
        // neighbouring samples of the map, which tests the blending and not just the samples.
        EXPECT_GT(lightness, previous) << "at " << step << "%";
        previous = lightness;
    }
}

}  // namespace
}  // namespace info
