/*
 * Checks mend plans byte by byte against reports made up in memory, with no file read. Each case
 * sets how much data was declared, is present or lies beyond, then compares the range, the bytes
 * left out and the header's fields at offsets worked out from the chunks before them.
 */
#include "wav/edit_plan.h"

#include <gtest/gtest.h>

#include "wav/little_endian.h"

namespace wav {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Frames are 4 bytes and the data starts at byte 44. What is declared is also present, until a
// case lowers it.
WaveReport outgrown(std::uint64_t declared, std::uint64_t beyond) {
    WaveReport report;
    report.format = FormatChunk{1, false, 2, 2'000'000, 4, 16};
    report.data = DataChunk{44, declared, declared, beyond};
    return report;
}

TEST(PlanMend, TheSameChunksAroundTheDataInWholeFrames) {
    const std::vector<std::uint8_t> format = bytes("0123456789abcdef");
    const std::vector<std::uint8_t> xml = bytes("<SDR/>X");  // odd: padded in the copy
    struct Case {
        const char* what;
        WaveReport report;
        bool withAuxi;
        std::uint64_t dataBytes;
        std::uint64_t cutBytes;
        // The header is 60 bytes with this "auxi", 52 of them counted in the RIFF size. 52 +
        // 4,294,967,240 is 4,294,967,292 and fits; one frame more makes exactly 2^32.
        bool rf64;
    } cases[] = {
        {"a size never written", outgrown(0, 102'403), true, 102'400, 3, false},
        {"truncated",
         [] {
             WaveReport r = outgrown(200'000, 0);
             r.data->present = 1000;
             return r;
         }(),
         false, 1000, 0, false},
        {"wrapped past 4 GiB", outgrown(std::uint64_t{1} << 30, std::uint64_t{4} << 30), true,
         std::uint64_t{5} << 30, 0, true},
        // RIFF while the RIFF size (52 bytes of header after it, here, then the data) fits 32 bits.
        {"the largest RIFF", outgrown(0, 4'294'967'240), true, 4'294'967'240, 0, false},
        {"a frame more is RF64", outgrown(0, 4'294'967'245), true, 4'294'967'244, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recording recording;
        recording.report = c.report;
        recording.format = format;
        if (c.withAuxi) {
            recording.auxi = xml;
            AuxiChunk auxi;
            auxi.size = 7;
            auxi.isXml = true;
            recording.report.auxi = auxi;
        }
        MendPlan mend = planMend(recording, 0, "x.mended.wav");
        const PlannedOutput& plan = mend.output;
        const std::uint64_t cutBytes = mend.leftOut;
        // Stops the test here if it fails, since the next line indexes the range.
        ASSERT_EQ(plan.ranges.size(), 1u);
        EXPECT_EQ(plan.ranges[0].offset, 44u);
        EXPECT_EQ(plan.dataBytes(), c.dataBytes);
        EXPECT_EQ(cutBytes, c.cutBytes);
        EXPECT_EQ(plan.rf64, c.rf64);
        std::string header(plan.header.begin(), plan.header.end());
        // RF64 puts a "ds64" chunk of 8 + 28 bytes between "WAVE" and "fmt ", which moves it from
        // 12 to 48.
        std::size_t fmt = c.rf64 ? 48 : 12;
        EXPECT_EQ(header.substr(0, 4), c.rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(header.substr(fmt, 8), std::string("fmt \x10\0\0\0", 8));
        EXPECT_EQ(header.substr(fmt + 8, 16), "0123456789abcdef");
        std::size_t data = fmt + 24;
        if (c.withAuxi) {
            // The length is given because the literal holds NULs. The size says 7, and the pad
            // byte after the text makes the chunk 16 bytes.
            EXPECT_EQ(header.substr(fmt + 24, 16), std::string("auxi\x07\0\0\0<SDR/>X\0", 16));
            data += 16;
        }
        ASSERT_EQ(header.size(), data + 8);
        EXPECT_EQ(header.substr(data, 4), "data");
        std::uint64_t fileSize = header.size() + plan.dataBytes();
        if (c.rf64) {
            // In RF64 the 32-bit sizes are all ones and the real ones stand in "ds64": the RIFF
            // size at 20, the data size at 28 and the frame count at 36.
            EXPECT_EQ(u32At(header, 4), 0xFFFFFFFFu);
            EXPECT_EQ(u64At(header, 20), fileSize - 8);
            EXPECT_EQ(u64At(header, 28), plan.dataBytes());
            EXPECT_EQ(u64At(header, 36), plan.dataBytes() / 4);
            EXPECT_EQ(u32At(header, data + 4), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(u32At(header, 4), fileSize - 8);
            EXPECT_EQ(u32At(header, data + 4), plan.dataBytes());
        }
    }
}

}  // namespace
}  // namespace wav
