/*
 * Draws synthetic captures through drawWaterfallOf and judges the result by the decoded pixels,
 * the bytes read and the error text. MemoryFile takes the place of a file on disk: its reader
 * serves readWave and the drawing alike and records how much was read and where. threeTones fills
 * one with a known signal, decode turns the PNG back into pixels, and layoutFor tells where in
 * them the waterfall lies.
 */
#include "info/waterfall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "info/waterfall_picture.h"
#include "tests/reports.h"
#include "wav/wave_output.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace info {
namespace {

constexpr std::uint32_t RATE = 1'024'000;  // one column is 1 kHz
constexpr std::uint32_t CENTRE = 137'500'000;
const wav::RecordingTimes PASS = {{2026, 12, 2, 22, 8, 30, 0, 0}, {2026, 12, 2, 22, 8, 30, 1, 20}};

// A whole file in memory; reads past its bytes are zeros up to `size`, as a sparse file reads.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    std::uint64_t bytesRead = 0;
    // Starts at the largest value, so that the first read replaces it.
    std::uint64_t lowest = ~std::uint64_t{0};
    std::uint64_t highest = 0;

    // The reader holds a pointer to this object and changes its counters, so the MemoryFile must
    // outlive it and stay where it is.
    wav::ReadAt reader() {
        return [this](std::uint64_t offset,
                      std::span<std::byte> buffer) -> std::optional<std::size_t> {
            // Taking min(offset, size) first keeps the unsigned subtraction from wrapping: with a
            // size of 100, a read of 20 at 90 gives 10 bytes and one at 150 gives none.
            std::size_t count = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer.size(), size - std::min(offset, size)));
            for (std::size_t i = 0; i < count; ++i) {
                buffer[i] = offset + i < bytes.size() ? std::byte{bytes[offset + i]} : std::byte{0};
            }
            bytesRead += count;
            lowest = std::min(lowest, offset);
            highest = std::max(highest, offset + count);
            return count;
        };
    }
    wav::WaveReport report() { return wav::readWave(reader(), size); }
};

// A capture of three tones, one a third of the time each: below the centre, above it, and near
// the upper edge, over a little noise.
constexpr double TONES_HZ[] = {-300'000, 200'000, 500'000};

// The phase runs on from sample to sample, also where the tone changes, so no jump smears the
// spectrum. n * 3 / frames picks the tone: of 12 frames, 0 to 3 take the first and 4 to 7 the
// second.
MemoryFile threeTones(std::uint64_t frames) {
    std::vector<std::uint8_t> file = wav::buildWaveHeader(frames * 4, {CENTRE, RATE}, PASS);
    std::uint32_t noise = 1;
    double phase = 0;
    for (std::uint64_t n = 0; n < frames; ++n) {
        phase += 2 * std::numbers::pi * TONES_HZ[n * 3 / frames] / RATE;
        for (double part : {std::cos(phase), std::sin(phase)}) {
            // A fixed seed and wrapping unsigned arithmetic give the same noise in every run. The
            // jitter stays within 100 either way, so a sample stays within 8100 and fits 16 bits.
            noise = noise * 1664525u + 1013904223u;
            double jitter = (static_cast<double>(noise >> 16) / 65536.0 - 0.5) * 200;
            auto bits = static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(part * 8000 + jitter)));
            file.push_back(static_cast<std::uint8_t>(bits & 0xFF));
            file.push_back(static_cast<std::uint8_t>(bits >> 8));
        }
    }
    // Taken before the move: braces are evaluated left to right, so file.size() beside
    // std::move(file) would see the emptied vector.
    std::uint64_t size = file.size();
    return {std::move(file), size};
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    double lightness(int x, int y) const {
        const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
        return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
    }
};

// Asks stb for three channels whatever the PNG holds, as lightness() steps by three bytes. A PNG
// that cannot be decoded leaves rgb empty.
Decoded decode(const std::vector<std::uint8_t>& png) {
    Decoded out;
    int channels = 0;
    unsigned char* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()),
                                                  &out.width, &out.height, &channels, 3);
    if (pixels) {
        out.rgb.assign(pixels, pixels + static_cast<std::size_t>(out.width) * out.height * 3);
        stbi_image_free(pixels);
    }
    return out;
}

TEST(Waterfall, EachToneShowsWhereTheAxisSaysAndWhenItSounded) {
    const std::uint64_t frames = 120 * spectrum::ROW_FRAMES;
    MemoryFile file = threeTones(frames);
    Waterfall waterfall = drawWaterfallOf(file.report(), file.reader(), "tones.wav");
    ASSERT_TRUE(waterfall) << waterfall.error();
    Decoded picture = decode(*waterfall);
    Layout layout = layoutFor(120);
    ASSERT_EQ(picture.width, layout.width);
    ASSERT_EQ(picture.height, layout.height);
    int height = layout.rows * layout.rowHeight;
    for (int third = 0; third < 3; ++third) {
        SCOPED_TRACE(TONES_HZ[third]);
        // The rows well inside this third of the time, top to bottom.
        int top = layout.waterfallTop + height * third / 3 + 4;
        // Four pixels less at each end keep the change of tone out of the sums.
        int bottom = layout.waterfallTop + height * (third + 1) / 3 - 4;
        int brightestX = 0;
        double brightest = -1;
        for (int x = layout.waterfallLeft; x < layout.waterfallLeft + 1024; ++x) {
            double sum = 0;
            for (int y = top; y < bottom; ++y) {
                sum += picture.lightness(x, y);
            }
            if (sum > brightest) {
                brightest = sum;
                brightestX = x;
            }
        }
        // The left edge is -512 kHz, so the tone at -300 kHz belongs in column 212.
        double hz = spectrum::columnOffsetHz(
            static_cast<std::size_t>(brightestX - layout.waterfallLeft), RATE);
        EXPECT_NEAR(hz, TONES_HZ[third], 1000.0) << "one column is 1 kHz";
    }
    EXPECT_LE(file.bytesRead, std::uint64_t{64} << 20);
}

TEST(Waterfall, AFileWithoutAuxiOrTruncatedStillDraws) {
    MemoryFile file = threeTones(4 * spectrum::ROW_FRAMES);
    wav::WaveReport report = file.report();
    report.auxi.reset();
    EXPECT_TRUE(drawWaterfallOf(report, file.reader(), "x.wav").has_value());
    // Half the data missing: only what is there is read.
    MemoryFile truncated = threeTones(4 * spectrum::ROW_FRAMES);
    truncated.bytes.resize(truncated.bytes.size() / 2);
    // The header still declares the full length, while the file now ends halfway.
    truncated.size = truncated.bytes.size();
    wav::WaveReport cut = truncated.report();
    ASSERT_LT(cut.data->present, cut.data->declared);
    EXPECT_TRUE(drawWaterfallOf(cut, truncated.reader(), "x.wav").has_value());
    // The reader cuts a read short at the end of the file, so highest passes size only when a read
    // starts beyond it.
    EXPECT_LE(truncated.highest, truncated.size);
}

TEST(Waterfall, AHugeCaptureReadsOnlyItsRowsBlocks) {
    const std::uint64_t length = std::uint64_t{5} << 30;
    std::vector<std::uint8_t> header = wav::buildWaveHeader(length, {CENTRE, RATE}, PASS);
    // Only the header is in memory; the 5 GiB of samples, more than a 32-bit size can state, read
    // as zeros.
    MemoryFile file{header, header.size() + length};
    wav::WaveReport report = file.report();
    // readWave went through the same counters; from here bytesRead and lowest show the drawing
    // alone.
    file.bytesRead = 0;
    file.lowest = ~std::uint64_t{0};
    ASSERT_TRUE(drawWaterfallOf(report, file.reader(), "long.wav").has_value());
    EXPECT_LE(file.bytesRead, std::uint64_t{64} << 20);
    EXPECT_EQ(file.bytesRead, spectrum::MAX_ROWS * spectrum::ROW_FRAMES * 4);
    EXPECT_EQ(file.lowest, wav::RF64_HEADER_SIZE);
    EXPECT_LE(file.highest, file.size);
}

TEST(Waterfall, WhatCannotBeDrawnSaysWhy) {
    struct Case {
        const char* what;
        void (*change)(wav::WaveReport&);
        const char* reason;
    } cases[] = {
        {"one channel", [](wav::WaveReport& r) { r.format->channels = 1; },
         "only 16-bit 2-channel PCM is drawn"},
        {"float", [](wav::WaveReport& r) { r.format->formatTag = 3; },
         "only 16-bit 2-channel PCM is drawn"},
        {"a rate of 0", [](wav::WaveReport& r) { r.format->sampleRate = 0; },
         "only 16-bit 2-channel PCM is drawn"},
        {"too short", [](wav::WaveReport& r) { r.data->present = 4 * 1023; },
         "fewer than 1024 frames"},
        {"no data", [](wav::WaveReport& r) { r.data.reset(); }, "no data to draw"},
    };
    // Drawable as it stands, so each refusal comes from the change made to the report. 4 * 1023
    // bytes is one frame short of the 1024 needed.
    MemoryFile file = threeTones(2 * spectrum::ROW_FRAMES);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh report for each case, so that one change does not carry into the next.
        wav::WaveReport report = file.report();
        c.change(report);
        Waterfall waterfall = drawWaterfallOf(report, file.reader(), "x.wav");
        ASSERT_FALSE(waterfall);
        EXPECT_EQ(waterfall.error(), c.reason);
    }
}

TEST(Waterfall, ThePictureSitsBesideTheFile) {
    // Only the last ending is replaced, so the ".dat" inside the name stays.
    EXPECT_EQ(waterfallPathFor("pass-a-0830.dat.wav"), "pass-a-0830.dat.png");
    EXPECT_EQ(waterfallPathFor("dir/REC.WAV"), "dir/REC.png");
}

}  // namespace
}  // namespace info
