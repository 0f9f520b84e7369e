// capwav-info on recordings whose header no longer matches their data, and --mend, run as a user
// would: what it says of each, the mended copy byte for byte, and the original untouched.
#include <gtest/gtest.h>

#include "tests/scratch.h"
#include "wav/little_endian.h"
#include "wav/wave_output.h"

namespace {

using testing_support::consoleText;
using testing_support::recorderHeader;
using testing_support::RunResult;
using testing_support::Scratch;

// capwav's own 218-byte header, with "fmt " of 18 bytes and "auxi"; recorderHeader() has none
// (which capwav-info names as a problem of its own).
std::string capwavHeader(std::uint32_t declared) {
    std::vector<std::uint8_t> header =
        wav::buildWaveHeader(declared, {137'500'000, 2'000'000},
                             {{2026, 12, 2, 22, 8, 30, 0, 0}, {2026, 12, 2, 22, 8, 30, 0, 12}});
    // The iterator pair copies every byte, so the zero bytes in the header survive, as they would
    // not through a C string.
    return {header.begin(), header.end()};
}

// 102403 bytes are 25600 frames of 4 bytes and 3 bytes over, so the whole pattern always ends in a
// partial frame. MEND_CASES is built from this string and LIST at start-up, so both must stay
// defined above it.
const std::string PAYLOAD = testing_support::capturePattern(100 * 1024 + 3, 21);
// The length is given because the text holds zero bytes: without it the string would end after
// \x0C. That size, 12, counts what follows the first 8 of the 20 bytes.
const std::string LIST = std::string("LIST\x0C\0\0\0INFOISFTabcd", 20);

struct MendCase {
    const char* what;
    std::string file;
    std::string dataLine;          // what the block says of the data
    int infoStatus;                // capwav-info without --mend
    std::string mendLine;          // what --mend says
    // Zero means that no copy may appear, and the test then stops before looking at payloadBytes.
    std::size_t headerSize = 0;    // of the mended copy, when one is made
    std::size_t payloadBytes = 0;  // of PAYLOAD, in it
};

// GoogleTest finds this by argument-dependent lookup and prints the description for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const MendCase& c, std::ostream* out) {
    *out << c.what;
}

// The first three cases need mending and the last three must be left alone. A copy keeps whole
// frames only: of the 50002 bytes present in the truncated case, 50000 stay. An odd size such as
// 102401 is followed by one pad byte, which is not data.
const MendCase MEND_CASES[] = {
    {"a size never written", recorderHeader(0) + PAYLOAD,
     "  data: 0 bytes declared at offset 44, but 102403 bytes there: the size was never written, "
     "or capped\n",
     1,
     "  mend: rec.mended.wav, RIFF, 102400 bytes of data, the last 3 bytes left out: less than a "
     "frame\n",
     44, 102400},
    {"capwav's own header, its size never written", capwavHeader(0) + PAYLOAD.substr(0, 102400),
     "  data: 0 bytes declared at offset 218, but 102400 bytes there: the size was never written, "
     "or capped\n",
     1, "  mend: rec.mended.wav, RIFF, 102400 bytes of data\n", 218, 102400},
    {"truncated", recorderHeader(200'000) + PAYLOAD.substr(0, 50'002),
     "  data: 200000 bytes at offset 44, truncated, 50002 of 200000 bytes present\n", 1,
     "  mend: rec.mended.wav, RIFF, 50000 bytes of data, the last 2 bytes left out: less than a "
     "frame\n",
     44, 50000},
    {"a LIST chunk after the data is no problem",
     capwavHeader(102400) + PAYLOAD.substr(0, 102400) + LIST,
     "  data: 102400 bytes at offset 218, complete\n", 0, "  mend: not needed\n"},
    {"a pad byte after odd data is no problem",
     capwavHeader(102401) + PAYLOAD.substr(0, 102401) + std::string(1, '\0'),
     "  data: 102401 bytes at offset 218, complete\n", 0, "  mend: not needed\n"},
    {"stray bytes are noted, not counted", capwavHeader(102400) + PAYLOAD.substr(0, 102403),
     "  data: 102400 bytes at offset 218, complete\n"
     "  after the data: 3 stray bytes, fewer than a frame, not counted\n",
     0, "  mend: not needed\n"},
};

class Mending : public testing::TestWithParam<MendCase> {};

TEST_P(Mending, IsToldAndMendedWhereItIsNeeded) {
    const MendCase& c = GetParam();
    Scratch scratch;
    scratch.write("rec.wav", c.file);
    RunResult info = scratch.runInfo({"rec.wav"});
    EXPECT_EQ(info.exitStatus, c.infoStatus);
    // The line is searched for rather than compared with the whole output, which also names other
    // things, such as the missing "auxi" of recorderHeader().
    EXPECT_NE(info.output.find(consoleText(c.dataLine)), std::string::npos) << info.output;

    RunResult mend = scratch.runInfo({"--mend", "rec.wav"});
    EXPECT_EQ(mend.exitStatus, 0) << "every file was mended or needed none";
    EXPECT_TRUE(mend.output.ends_with(consoleText(c.mendLine))) << mend.output;
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("rec.wav"), c.file))
        << "the original changed";
    if (c.headerSize == 0) {
        EXPECT_FALSE(scratch.exists("rec.mended.wav"));
        return;
    }
    std::string mended = scratch.read("rec.mended.wav");
    // This has to be an ASSERT: the reads and substr calls below rely on the length.
    ASSERT_EQ(mended.size(), c.headerSize + c.payloadBytes);
    // The header as the original's, its sizes made true.
    EXPECT_EQ(mended.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own 8 bytes of tag and size: a 44-byte header with 102400 bytes
    // of data gives 102436.
    EXPECT_EQ(wav::u32At(mended, 4), mended.size() - 8);
    // Compares everything between the two size fields, which are at offset 4 and in the last 4
    // bytes of the header. With 44 bytes that is offsets 8 to 39.
    EXPECT_TRUE(testing_support::sameBytes(mended.substr(8, c.headerSize - 12),
                                           c.file.substr(8, c.headerSize - 12)));
    EXPECT_EQ(wav::u32At(mended, c.headerSize - 4), c.payloadBytes);
    EXPECT_TRUE(
        testing_support::sameBytes(mended.substr(c.headerSize), PAYLOAD.substr(0, c.payloadBytes)));
    // Mending must settle in one pass: its own result, given back, needs nothing more.
    RunResult again = scratch.runInfo({"--mend", "rec.mended.wav"});
    EXPECT_TRUE(again.output.ends_with(consoleText("  mend: not needed\n"))) << again.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, Mending, testing::ValuesIn(MEND_CASES),
                         [](const testing::TestParamInfo<MendCase>& info) {
                             // Test names may not hold the spaces and apostrophes of `what`, so
                             // the index stands in: "truncated" runs as case2.
                             return "case" + std::to_string(info.index);
                         });

TEST(Mending, WhatCannotBeMendedFailsTheRun) {
    Scratch scratch;
    scratch.write("good.wav", recorderHeader(0) + PAYLOAD);
    scratch.write("notes.txt", "not a recording");
    RunResult result = scratch.runInfo({"--mend", "good.wav", "notes.txt"});
    // One file that cannot be mended is enough for status 1, though the other one was mended.
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.output.find(
                  consoleText("notes.txt\n  not a RIFF/RF64 WAVE file\n"
                              "  mend: not possible, it is not a WAVE file that can be read\n")),
              std::string::npos)
        << result.output;
    // The failure of notes.txt must not cost the good recording its copy.
    EXPECT_TRUE(scratch.exists("good.mended.wav"));
}

}  // namespace
