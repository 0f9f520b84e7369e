/*
 * Checks the bytes that buildWaveHeader puts in front of a payload, from length, settings and
 * times alone: no payload exists, so lengths beyond 4 GiB cost nothing. One typical header is
 * compared whole with a table written by hand. The other tests read single fields back at fixed
 * offsets, on both sides of the length where RIFF gives way to RF64. Those offsets hold only while
 * the "fmt " and "auxi" bodies keep their 18 and 164 bytes.
 */
#include "wav/wave_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "wav/little_endian.h"

namespace wav {
namespace {

using namespace std::chrono;

// Four bytes must exist from `at` on, as nothing is checked here; the tests assert the header's
// size before they call it.
std::string tagAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::string(bytes.begin() + at, bytes.begin() + at + 4);
}

// The third number is the weekday, 0 for Sunday, and comes before the day of the month.
RecordingTimes passTimes() {
    // Sunday 1 March 2026, 08:30:15.250 to .252 UTC.
    return {{2026, 3, 0, 1, 8, 30, 15, 250}, {2026, 3, 0, 1, 8, 30, 15, 252}};
}

// The typical capture: 16384 bytes at 2 Msps and 137.5 MHz, written out by hand field by field.
TEST(WaveHeader, MatchesTheLayoutByteForByte) {
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 0xd2, 0x40, 0x00, 0x00,                      // RIFF size 16384 + 210
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 0x12, 0x00, 0x00, 0x00,  // 18
        0x01, 0x00, 0x02, 0x00,                                          // PCM, 2 channels
        0x80, 0x84, 0x1e, 0x00,                                          // 2000000 Hz
        0x00, 0x12, 0x7a, 0x00,                                          // 8000000 bytes per second
        0x04, 0x00, 0x10, 0x00, 0x00, 0x00,              // block 4, 16 bits, cbSize 0
        'a', 'u', 'x', 'i', 0xa4, 0x00, 0x00, 0x00,      // 164
        0xea, 0x07, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00,  // start 2026-03 Sunday 1
        0x08, 0x00, 0x1e, 0x00, 0x0f, 0x00, 0xfa, 0x00,  // 08:30:15.250
        0xea, 0x07, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00,  // stop
        0x08, 0x00, 0x1e, 0x00, 0x0f, 0x00, 0xfc, 0x00,  // 08:30:15.252
        0x60, 0x15, 0x32, 0x08,                          // 137500000 Hz
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60, 0x15, 0x32,
        0x08,  // the frequency
               // again
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 'd', 'a', 't', 'a', 0x00, 0x40, 0x00, 0x00,  // 16384
    };
    CaptureSettings settings{137'500'000, 2'000'000};
    std::vector<std::uint8_t> header = buildWaveHeader(16384, settings, passTimes());
    // Guards the table itself: 12 bytes up to "WAVE", 26 of "fmt ", 172 of "auxi" and 8 of "data"
    // make 218.
    ASSERT_EQ(expected.size(), WAVE_HEADER_SIZE);
    EXPECT_EQ(header, expected);
}

// The RIFF size leaves out its own tag and field, so it is the payload plus 218 - 8 = 210. The
// last case reaches exactly 0xFFFFFFFF, which still counts as fitting.
TEST(WaveHeader, SizesOfOddAndBoundaryLengths) {
    CaptureSettings settings{1'000'000, 1'000'000};
    struct Case {
        std::uint64_t dataLength;
        std::uint32_t riffSize;
    } cases[] = {
        {100, 310},                        // the file is 318 bytes
        {101, 311},                        // odd: no pad byte is counted
        {0xFFFFFFFFu - 210, 0xFFFFFFFFu},  // the largest payload a RIFF size can hold
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> header = buildWaveHeader(c.dataLength, settings, passTimes());
        ASSERT_EQ(header.size(), WAVE_HEADER_SIZE) << c.dataLength;
        EXPECT_EQ(tagAt(header, 0), "RIFF") << c.dataLength;
        EXPECT_EQ(u32At(header, 4), c.riffSize) << c.dataLength;
        EXPECT_EQ(u32At(header, 214), c.dataLength) << c.dataLength;
    }
}

TEST(WaveHeader, LongCapturesBecomeRf64WithDs64RightAfterWave) {
    CaptureSettings settings{137'500'000, 2'000'000};
    // The first length is one byte past the largest RIFF payload: 210 more makes 2^32. The second
    // no longer fits 32 bits by itself, and the third ends inside a frame.
    for (std::uint64_t dataLength :
         {std::uint64_t{0xFFFFFFFFu - 209}, std::uint64_t{1} << 32, (std::uint64_t{5} << 32) + 3}) {
        std::vector<std::uint8_t> header = buildWaveHeader(dataLength, settings, passTimes());
        ASSERT_EQ(header.size(), RF64_HEADER_SIZE);
        EXPECT_EQ(tagAt(header, 0), "RF64");
        EXPECT_EQ(u32At(header, 4), 0xFFFFFFFFu);
        EXPECT_EQ(tagAt(header, 8), "WAVE");
        EXPECT_EQ(tagAt(header, 12), "ds64");
        EXPECT_EQ(u32At(header, 16), 28u);
        EXPECT_EQ(u64At(header, 20), RF64_HEADER_SIZE + dataLength - 8);  // riff size
        EXPECT_EQ(u64At(header, 28), dataLength);                         // data size
        // Whole frames only: (5 << 32) + 3 bytes give 5 << 30, the three odd bytes dropped.
        EXPECT_EQ(u64At(header, 36), dataLength / 4);                     // frames
        EXPECT_EQ(u32At(header, 44), 0u);                                 // table length
        // The rest is the ordinary layout shifted by the 36 bytes of "ds64".
        std::vector<std::uint8_t> plain = buildWaveHeader(16, settings, passTimes());
        // Compares from "fmt " through the "data" tag, 12 + 36 = 48 being where "fmt " starts
        // here. The last four bytes stay out because the data size differs: 16 in the plain
        // header, the marker in this one.
        EXPECT_TRUE(std::equal(plain.begin() + 12, plain.end() - 4, header.begin() + 48));
        EXPECT_EQ(tagAt(header, 246), "data");
        EXPECT_EQ(u32At(header, 250), 0xFFFFFFFFu);
    }
}

}  // namespace
}  // namespace wav
