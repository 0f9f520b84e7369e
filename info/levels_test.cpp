#include "info/levels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace info {
namespace {

std::vector<std::byte> bytesOf(const std::vector<std::int16_t>& iq) {
    std::vector<std::byte> bytes(2 * iq.size());
    for (std::size_t k = 0; k < iq.size(); ++k) {
        const auto v = static_cast<std::uint16_t>(iq[k]);
        bytes[2 * k] = std::byte(v & 0xFF);
        bytes[2 * k + 1] = std::byte(v >> 8);
    }
    return bytes;
}

// The figures in exact integers, whole and by interval, whatever pieces they are fed in: the
// largest magnitude (-32768's is 32768), I² + Q², the sums, each clipped component once, and the
// frame of the first.
TEST(Levels, TalliedExactlyInIntervals) {
    const std::vector<std::int16_t> iq = {100, -200, -32768, 5, 3, 4, 32767, 32767, 0, -1, -7, 2};
    for (std::size_t piece : {1u, 2u, 6u}) {
        SCOPED_TRACE(piece);
        LevelMeter meter(2, 10);
        const std::vector<std::byte> bytes = bytesOf(iq);
        for (std::size_t at = 0; at < 6; at += piece) {
            meter.feed(bytes.data() + 4 * at, std::min<std::size_t>(piece, 6 - at));
        }
        const Levels whole = meter.whole();
        EXPECT_EQ(whole.frames, 6u);
        EXPECT_EQ(whole.peak, 32768u);
        std::uint64_t squares = 0;
        for (std::int16_t v : iq) {
            squares += static_cast<std::uint64_t>(std::int64_t{v} * v);
        }
        EXPECT_EQ(whole.squares, squares);
        EXPECT_EQ(whole.sumI, 100 - 32768 + 3 + 32767 + 0 - 7);
        EXPECT_EQ(whole.sumQ, -200 + 5 + 4 + 32767 - 1 + 2);
        EXPECT_EQ(whole.clipped, 3u);
        EXPECT_EQ(whole.firstClipped, 11u);  // frame 1 of a meter that starts at frame 10
        const std::vector<Levels> intervals = meter.intervals();
        ASSERT_EQ(intervals.size(), 3u);
        EXPECT_EQ(intervals[0].clipped, 1u);
        EXPECT_EQ(intervals[1].clipped, 2u);
        EXPECT_EQ(intervals[1].firstClipped, 13u);
        EXPECT_EQ(intervals[2].peak, 7u);
        EXPECT_EQ(intervals[2].clipped, 0u);
    }
}

// The line: dBFS of full scale 32768 to the hundredth, the DC as a fraction of it, the first clip
// placed in time from the start (or in seconds without one).
TEST(Levels, TheirWords) {
    Levels levels;
    levels.frames = 4;
    levels.peak = 16384;                                  // -6.02 dBFS
    levels.squares = 4 * std::uint64_t{8192} * 8192 * 2;  // RMS 8192 * sqrt(2): -9.03 dBFS
    levels.sumI = 4 * 328;                                // +0.01001
    levels.sumQ = -4 * 33;                                // -0.00101
    levels.clipped = 2;
    levels.firstClipped = 48'000;
    using namespace std::chrono;
    const wav::Milliseconds start{sys_days{2026y / 12 / 22} + 8h};
    EXPECT_EQ(levelsText(levels, start, 48'000),
              "peak -6.02 dBFS, RMS -9.03 dBFS, DC I +0.01001 Q -0.00101, 2 clipped, the first at "
              "2026-12-22T08:00:01.000Z");
    EXPECT_EQ(levelsText(levels, std::nullopt, 96'000).substr(70), "the first at 0.500 s");
    EXPECT_EQ(levelsText(Levels{}, std::nullopt, 1),
              "peak -inf dBFS, RMS -inf dBFS, DC I +0.00000 Q +0.00000, 0 clipped");
}

}  // namespace
}  // namespace info
