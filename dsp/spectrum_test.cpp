#include "dsp/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace spectrum {
namespace {

constexpr double RATE = 1'024'000;  // one bin is 1 kHz

// Interleaved little-endian I and Q of a tone `offsetHz` from the centre, at `amplitude` of full
// scale: I = cos, Q = sin, so a positive offset turns anticlockwise.
std::vector<std::byte> toneBytes(double offsetHz, double amplitude, std::size_t frames) {
    std::vector<std::byte> bytes;
    for (std::size_t n = 0; n < frames; ++n) {
        double phase = 2 * std::numbers::pi * offsetHz * static_cast<double>(n) / RATE;
        for (double part : {std::cos(phase), std::sin(phase)}) {
            auto value = static_cast<std::int16_t>(std::lround(part * amplitude * 32767));
            auto bits = static_cast<std::uint16_t>(value);
            bytes.push_back(static_cast<std::byte>(bits & 0xFF));
            bytes.push_back(static_cast<std::byte>(bits >> 8));
        }
    }
    return bytes;
}

std::size_t brightest(const std::vector<float>& row) {
    return static_cast<std::size_t>(std::max_element(row.begin(), row.end()) - row.begin());
}

TEST(RowSpectrum, AToneLandsInItsColumnAtItsLevel) {
    struct Case {
        double offsetHz;
        double amplitude;
        std::size_t column;
        float db;
    } cases[] = {
        {0, 1.0, 512, 0.0f},           // the centre frequency in the middle
        {200'000, 1.0, 712, 0.0f},     // above the centre: to the right, not mirrored
        {-300'000, 0.1, 212, -20.0f},  // below it: to the left, 20 dB down
        {-512'000, 1.0, 0, 0.0f},      // the left edge is centre - rate/2
        {511'000, 0.5, 1023, -6.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsetHz);
        std::vector<float> row =
            rowSpectrum(samplesFromBytes(toneBytes(c.offsetHz, c.amplitude, ROW_FRAMES)));
        ASSERT_EQ(row.size(), FFT_SIZE);
        EXPECT_EQ(brightest(row), c.column);
        EXPECT_NEAR(row[c.column], c.db, 0.05);
        EXPECT_NEAR(columnOffsetHz(c.column, RATE), c.offsetHz, 1e-6);
        // Hann's side lobes fall away: far from the tone the power is more than 60 dB down.
        EXPECT_LT(row[(c.column + 100) % FFT_SIZE], c.db - 60);
    }
}

TEST(RowSpectrum, AToneBetweenBinsLeaksLittleFarAway) {
    // Half a bin off, where windows part: Hann's leakage 50 bins away is near -112 dB, a
    // Hamming window's near -60 dB.
    std::vector<float> row = rowSpectrum(samplesFromBytes(toneBytes(100'500, 1.0, ROW_FRAMES)));
    ASSERT_EQ(row.size(), FFT_SIZE);
    std::size_t tone = FFT_SIZE / 2 + 100;  // the lower of the two bins the tone lies between
    EXPECT_GT(row[tone], -2.0f);            // Hann loses 1.4 dB half a bin off
    for (std::size_t column : {tone - 50, tone + 1 + 50}) {
        SCOPED_TRACE(column);
        EXPECT_LT(row[column], -90.0f);
    }
}

TEST(RowSpectrum, SilenceAndAShortBlockStayFinite) {
    std::vector<float> silent = rowSpectrum(samplesFromBytes(std::vector<std::byte>(4 * FFT_SIZE)));
    EXPECT_NEAR(silent[100], -200.0f, 0.01);
    // A block of one transform and a frame's worth of bytes too many.
    std::vector<std::byte> bytes = toneBytes(1000, 1.0, FFT_SIZE);
    bytes.resize(bytes.size() + 3);
    EXPECT_EQ(samplesFromBytes(bytes).size(), FFT_SIZE);
    EXPECT_EQ(brightest(rowSpectrum(samplesFromBytes(bytes))), 513u);
}

TEST(PlanRows, ABoundedNumberOfBlocksEachWithinTheCapture) {
    struct Case {
        std::uint64_t frames;
        std::size_t rows;
        std::size_t framesPerBlock;
    } cases[] = {
        {FFT_SIZE - 1, 0, 0},
        {FFT_SIZE, 1, FFT_SIZE},
        {ROW_FRAMES - 1, 1, ROW_FRAMES - 1},
        {3 * ROW_FRAMES + 5, 3, ROW_FRAMES},
        {MAX_ROWS * ROW_FRAMES, MAX_ROWS, ROW_FRAMES},
        {(std::uint64_t{100} << 30) / 4, MAX_ROWS, ROW_FRAMES},  // 100 GiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        std::vector<RowBlock> plan = planRows(c.frames);
        ASSERT_EQ(plan.size(), c.rows);
        std::uint64_t previousEnd = 0;
        for (std::size_t row = 0; row < plan.size(); ++row) {
            EXPECT_EQ(plan[row].frames, c.framesPerBlock);
            // At the start of the row's own slice of time, after the block before it.
            EXPECT_EQ(plan[row].firstFrame, c.frames * row / plan.size());
            EXPECT_GE(plan[row].firstFrame, previousEnd);
            previousEnd = plan[row].firstFrame + plan[row].frames;
        }
        EXPECT_LE(previousEnd, c.frames);
        EXPECT_LE(plan.size() * c.framesPerBlock * 4, std::uint64_t{64} << 20);
    }
}

TEST(Spectra, TheAverageIsOfPowerAndTheRangeFromFloorToPeak) {
    std::vector<std::vector<float>> rows(10, std::vector<float>(FFT_SIZE, -90.0f));
    rows[0][7] = -10.0f;
    rows[1][7] = -20.0f;
    std::vector<float> average = averageSpectrum(rows);
    EXPECT_NEAR(average[7], 10 * std::log10((0.1 + 0.01 + 8e-9) / 10), 0.01);
    EXPECT_NEAR(average[8], -90.0f, 0.01);
    DbRange range = chooseRange(rows);
    EXPECT_FLOAT_EQ(range.low, -90.0f);
    EXPECT_FLOAT_EQ(range.high, -10.0f);
    // Noise alone still spans 10 dB, so the colour map is not stretched over nothing.
    DbRange flat = chooseRange({std::vector<float>(FFT_SIZE, -50.0f)});
    EXPECT_FLOAT_EQ(flat.high - flat.low, 10.0f);
}

}  // namespace
}  // namespace spectrum
