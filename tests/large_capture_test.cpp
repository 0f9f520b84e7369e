// A capture just over 4 GiB, made sparse so it costs little to create: written as RF64, with every
// byte of the payload in place. Needs room for the output on the disk, and skips itself without.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "tests/scratch.h"
#include "wav/little_endian.h"
#include "wav/wave_output.h"

namespace {

using testing_support::Scratch;

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
// 2^20 + 1 full blocks and a final block of 2 bytes: the block counter then stands at 2, so the
// last read prints a dot after the 256 of the full 16 MiB runs.
constexpr std::uint64_t CAPTURE_LENGTH = 4 * GIB + 4096 + 2;
constexpr std::size_t RF64_HEADER = wav::RF64_HEADER_SIZE;

using wav::u32At;
using wav::u64At;

// Whether the output's payload equals the capture, read side by side in blocks.
bool payloadMatches(const std::filesystem::path& wave, const std::filesystem::path& capture) {
    std::ifstream written(wave, std::ios::binary);
    std::ifstream source(capture, std::ios::binary);
    written.seekg(RF64_HEADER);
    std::vector<char> a(1 << 20), b(1 << 20);
    while (source) {
        source.read(b.data(), static_cast<std::streamsize>(b.size()));
        written.read(a.data(), source.gcount());
        if (written.gcount() != source.gcount() || !std::equal(b.begin(), b.begin() + source.gcount(), a.begin())) {
            return false;
        }
    }
    return written.peek() == std::char_traits<char>::eof();
}

TEST(LargeCapture, BeyondFourGibibytesIsWrittenAsRf64) {
    Scratch scratch;
    std::filesystem::space_info space = std::filesystem::space(scratch.work());
    if (space.available < CAPTURE_LENGTH + GIB) {
        // CI must check RF64 for real: there a lack of room is a failure, not a skip.
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true") {
            FAIL() << "CI has too little room for the large capture: "
                   << space.available / GIB << " GiB free beside " << scratch.work();
        }
        GTEST_SKIP() << "needs " << (CAPTURE_LENGTH + GIB) / GIB << " GiB free beside "
                     << scratch.work() << ", has " << space.available / GIB << " GiB";
    }
    const std::string head = testing_support::capturePattern(1 << 20, 5);
    const std::string tail = testing_support::capturePattern(4096 + 2, 6);
    scratch.write("schedule.txt", "1 137.5 long 2\n");
    {
        std::ofstream capture(scratch.path("long-1.dat"), std::ios::binary);
        capture.write(head.data(), static_cast<std::streamsize>(head.size()));
        capture.seekp(static_cast<std::streamoff>(CAPTURE_LENGTH - tail.size()));
        capture.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    ASSERT_EQ(std::filesystem::file_size(scratch.path("long-1.dat")), CAPTURE_LENGTH);

    testing_support::RunResult result = scratch.run({"long-1.dat"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, "long: 137.5 MHz @ 2 Msps\n\n"
                             "long-1.dat\n"
                             "4294971394 bytes (137.5 MHz @ 2 Msps) -> long-1.dat.wav\n" +
                                 std::string(257, '.') + "\n");

    std::ifstream wave(scratch.path("long-1.dat.wav"), std::ios::binary);
    std::string header(RF64_HEADER, '\0');
    wave.read(header.data(), RF64_HEADER);
    ASSERT_EQ(std::filesystem::file_size(scratch.path("long-1.dat.wav")), RF64_HEADER + CAPTURE_LENGTH);
    EXPECT_EQ(header.substr(0, 4), "RF64");
    EXPECT_EQ(u32At(header, 4), 0xFFFFFFFFu);
    EXPECT_EQ(header.substr(8, 8), std::string("WAVEds64"));
    EXPECT_EQ(u32At(header, 16), 28u);
    EXPECT_EQ(u64At(header, 20), RF64_HEADER + CAPTURE_LENGTH - 8);
    EXPECT_EQ(u64At(header, 28), CAPTURE_LENGTH);
    EXPECT_EQ(u64At(header, 36), CAPTURE_LENGTH / 4);
    EXPECT_EQ(u32At(header, 44), 0u);
    EXPECT_EQ(header.substr(48, 4), "fmt ");
    EXPECT_EQ(u32At(header, 60), 2'000'000u);
    EXPECT_EQ(header.substr(74, 4), "auxi");
    EXPECT_EQ(u32At(header, 82 + 32), 137'500'000u);
    EXPECT_EQ(header.substr(246, 4), "data");
    EXPECT_EQ(u32At(header, 250), 0xFFFFFFFFu);
    // The duration comes from the full 64-bit length: 536.871 s.
    testing_support::WaveTimes times = testing_support::readWaveTimes(header, 82);
    EXPECT_EQ(times.stop - times.start, std::chrono::milliseconds{536'871});
    EXPECT_TRUE(payloadMatches(scratch.path("long-1.dat.wav"), scratch.path("long-1.dat")));

    // capwav-info reads the same sizes back from "ds64".
    testing_support::RunResult info = scratch.runInfo({"long-1.dat.wav"});
    EXPECT_EQ(info.exitStatus, 0);
    for (const char* line : {"  container: RF64/WAVE\n", "  duration: 536.871 s, 1073742848 frames\n",
                             "  data: 4294971394 bytes at offset 254, complete\n"}) {
        EXPECT_NE(info.output.find(testing_support::consoleText(line)), std::string::npos) << info.output;
    }
}

}  // namespace
