// A capture just over 4 GiB, made sparse so it costs little to create: written as RF64, with every
// byte of the payload in place. Needs room for the output on the disk, and skips itself without.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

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

// Room on the disk beside `scratch` for `bytes` of outputs, or a skip with its reason; CI must
// run these tests for real, so there a lack of room is a failure.
#define SKIP_OR_FAIL_WITHOUT_ROOM(scratch, bytes)                                 \
    if (std::optional<std::string> why = lackOfRoom((scratch).work(), (bytes))) { \
        const char* ci = std::getenv("CI");                                       \
        if (ci && std::string_view(ci) == "true") {                               \
            FAIL() << "CI has too little room: it " << *why;                      \
        }                                                                         \
        GTEST_SKIP() << *why;                                                     \
    }

// What the test lacks beside `directory` for `bytes` of outputs, or nothing.
std::optional<std::string> lackOfRoom(const std::filesystem::path& directory, std::uint64_t bytes) {
    std::uint64_t available = std::filesystem::space(directory).available;
    if (available >= bytes) {
        return std::nullopt;
    }
    std::ostringstream why;  // in steps: GCC 12 sees a false overlap in "text" + std::string
    why << "needs " << bytes / GIB << " GiB free beside " << directory.string() << ", has "
        << available / GIB << " GiB";
    return why.str();
}

// Whether the output's payload equals the capture, read side by side in blocks.
bool payloadMatches(const std::filesystem::path& wave, const std::filesystem::path& capture) {
    std::ifstream written(wave, std::ios::binary);
    std::ifstream source(capture, std::ios::binary);
    written.seekg(RF64_HEADER);
    std::vector<char> a(1 << 20), b(1 << 20);
    while (source) {
        source.read(b.data(), static_cast<std::streamsize>(b.size()));
        written.read(a.data(), source.gcount());
        if (written.gcount() != source.gcount() ||
            !std::equal(b.begin(), b.begin() + source.gcount(), a.begin())) {
            return false;
        }
    }
    return written.peek() == std::char_traits<char>::eof();
}

TEST(LargeCapture, BeyondFourGibibytesIsWrittenAsRf64) {
    Scratch scratch;
    SKIP_OR_FAIL_WITHOUT_ROOM(scratch, CAPTURE_LENGTH + GIB);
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
    EXPECT_EQ(result.output,
              "long: 137.5 MHz @ 2 Msps\n\n"
              "long-1.dat\n"
              "4294971394 bytes (137.5 MHz @ 2 Msps) -> long-1.dat.wav\n" +
                  std::string(257, '.') + "\n");

    std::ifstream wave(scratch.path("long-1.dat.wav"), std::ios::binary);
    std::string header(RF64_HEADER, '\0');
    wave.read(header.data(), RF64_HEADER);
    ASSERT_EQ(std::filesystem::file_size(scratch.path("long-1.dat.wav")),
              RF64_HEADER + CAPTURE_LENGTH);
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
    for (const char* line :
         {"  container: RF64/WAVE\n", "  duration: 536.871 s, 1073742848 frames\n",
          "  data: 4294971394 bytes at offset 254, complete\n"}) {
        EXPECT_NE(info.output.find(testing_support::consoleText(line)), std::string::npos)
            << info.output;
    }
}

// A recording of 5 GiB under a 44-byte header whose 32-bit data size wrapped past 4 GiB or was
// capped at its largest value; sparse, with known bytes at its start, at the old 4 GiB boundary
// and at its end.
struct Outgrown {
    const char* what;
    std::uint32_t declared;
    const char* dataLine;
};

std::string readAt(const std::filesystem::path& path, std::uint64_t offset, std::size_t count) {
    std::ifstream file(path, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

std::string firstLineOf(const std::string& command) {
    std::string line;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, pipe)) {
            line = buffer;
        }
        ::pclose(pipe);
    }
    return line.substr(0, line.find('\n'));
}

TEST(LargeCapture, ARecordingThatOutgrewItsHeaderIsToldAndMendedToRf64) {
    constexpr std::uint64_t LENGTH = 5 * GIB;
    const Outgrown cases[] = {
        {"wrapped", static_cast<std::uint32_t>(LENGTH),
         "  data: 1073741824 bytes declared at offset 44, but 5368709120 bytes there: the size "
         "wrapped past 4 GiB\n"},
        {"capped", 0xFFFFFFFF,
         "  data: 4294967295 bytes declared at offset 44, but 5368709120 bytes there: the size was "
         "never written, or capped\n"},
    };
    for (const Outgrown& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        SKIP_OR_FAIL_WITHOUT_ROOM(scratch, LENGTH + GIB);
        const std::string header = testing_support::recorderHeader(c.declared);
        const std::string start = testing_support::capturePattern(4096, 31);
        const std::string boundary = testing_support::capturePattern(8192, 32);
        const std::string end = testing_support::capturePattern(4096, 33);
        {
            std::ofstream file(scratch.path("rec.wav"), std::ios::binary);
            file << header << start;
            file.seekp(static_cast<std::streamoff>(44 + (std::uint64_t{1} << 32) - 4096));
            file << boundary;
            file.seekp(static_cast<std::streamoff>(44 + LENGTH - end.size()));
            file << end;
        }
        ASSERT_EQ(std::filesystem::file_size(scratch.path("rec.wav")), 44 + LENGTH);

        testing_support::RunResult info = scratch.runInfo({"rec.wav"});
        EXPECT_EQ(info.exitStatus, 1);
        EXPECT_NE(info.output.find(c.dataLine), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("  duration: 671.088 s, 1342177280 frames\n"), std::string::npos)
            << info.output;

        testing_support::RunResult mend = scratch.runInfo({"--mend", "rec.wav"});
        EXPECT_EQ(mend.exitStatus, 0);
        EXPECT_TRUE(
            mend.output.ends_with("  mend: rec.mended.wav, RF64, 5368709120 bytes of data\n"))
            << mend.output;
        std::filesystem::path mended = scratch.path("rec.mended.wav");
        constexpr std::uint64_t MENDED_HEADER = 12 + 36 + 24 + 8;
        ASSERT_EQ(std::filesystem::file_size(mended), MENDED_HEADER + LENGTH);
        std::string head = readAt(mended, 0, MENDED_HEADER);
        EXPECT_EQ(head.substr(0, 16), std::string("RF64\xFF\xFF\xFF\xFFWAVEds64", 16));
        EXPECT_EQ(u64At(head, 20), MENDED_HEADER + LENGTH - 8);
        EXPECT_EQ(u64At(head, 28), LENGTH);
        EXPECT_EQ(u64At(head, 36), LENGTH / 4);
        EXPECT_EQ(head.substr(48, 24), header.substr(12, 24)) << "fmt as it stands";
        EXPECT_EQ(head.substr(72, 8), "data\xFF\xFF\xFF\xFF");
        EXPECT_EQ(readAt(mended, MENDED_HEADER, start.size()), start);
        EXPECT_EQ(readAt(mended, MENDED_HEADER + (std::uint64_t{1} << 32) - 4096, boundary.size()),
                  boundary);
        EXPECT_EQ(readAt(mended, MENDED_HEADER + LENGTH - end.size(), end.size()), end);
        EXPECT_EQ(readAt(scratch.path("rec.wav"), 0, 44), header) << "the original changed";

        // Readers of the format see the whole recording.
        std::string path = mended.string();
        EXPECT_EQ(firstLineOf("sox --i -D '" + path + "'"), "671.088640");
        EXPECT_EQ(firstLineOf("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                              path + "'"),
                  "671.088640");
    }
}

// An 8-bit capture of 2.1 GiB becomes a 4.2 GiB output: RF64, its sizes from the converted
// samples, its dots from the capture.
TEST(LargeCapture, AnEightBitCaptureOverTwoGibibytesBecomesRf64) {
    constexpr std::uint64_t LENGTH = 2 * GIB + 100 * 1024 * 1024 + 1;  // odd: an I alone at the end
    Scratch scratch;
    SKIP_OR_FAIL_WITHOUT_ROOM(scratch, 2 * LENGTH + GIB);
    const std::string head = "\x01\x02\xFF\x80";
    const std::string tail("\x7F\x00\x81", 3);
    scratch.write("schedule.txt", "1 137.5 rtl 2.4\n");
    {
        std::ofstream capture(scratch.path("rtl-1.cu8"), std::ios::binary);
        capture.write(head.data(), static_cast<std::streamsize>(head.size()));
        capture.seekp(static_cast<std::streamoff>(LENGTH - tail.size()));
        capture.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    testing_support::RunResult result = scratch.run({"rtl-1.cu8"});
    EXPECT_EQ(result.exitStatus, 0);
    // 2 GiB + 100 MiB is 134 whole runs of 16 MiB, plus a final block of 1 byte: 0 dots more.
    EXPECT_EQ(result.output,
              "rtl: 137.5 MHz @ 2.4 Msps\n\n"
              "rtl-1.cu8\n"
              "2252341249 bytes (137.5 MHz @ 2.4 Msps) -> rtl-1.cu8.wav (from unsigned 8-bit)\n" +
                  std::string(134, '.') + "\n");
    const std::uint64_t data = 2 * LENGTH;
    const std::filesystem::path wavePath = scratch.path("rtl-1.cu8.wav");
    ASSERT_EQ(std::filesystem::file_size(wavePath), RF64_HEADER + data);
    std::ifstream wave(wavePath, std::ios::binary);
    std::string header(RF64_HEADER + 8, '\0');
    wave.read(header.data(), static_cast<std::streamsize>(header.size()));
    EXPECT_EQ(header.substr(0, 4), "RF64");
    EXPECT_EQ(u64At(header, 20), RF64_HEADER + data - 8);
    EXPECT_EQ(u64At(header, 28), data);
    EXPECT_EQ(u64At(header, 36), data / 4);
    EXPECT_EQ(u32At(header, 60), 2'400'000u);
    // 1126170624 frames at 2.4 Msps: 469.237 s.
    testing_support::WaveTimes times = testing_support::readWaveTimes(header, 82);
    EXPECT_EQ(times.stop - times.start, std::chrono::milliseconds{469'237});
    EXPECT_EQ(header.substr(RF64_HEADER, 8), std::string("\0\x81\0\x82\0\x7F\0\0", 8));
    std::string end(6, '\0');
    wave.seekg(static_cast<std::streamoff>(RF64_HEADER + data - 6));
    wave.read(end.data(), 6);
    EXPECT_EQ(end, std::string("\0\xFF\0\x80\0\x01", 6));
    // In the middle, the sparse capture's zeros: -128 * 256.
    std::string middle(4, '\0');
    wave.seekg(static_cast<std::streamoff>(RF64_HEADER + data / 2 / 4 * 4));
    wave.read(middle.data(), 4);
    EXPECT_EQ(middle, std::string("\0\x80\0\x80", 4));
}

// capwav-edit on a sparse RF64 recording of 5 GiB at 2 Msps: a minute cut from its middle is
// RIFF, its split under 4 GiB a part gives two RIFF parts, and those joined back are RF64 again
// with every byte in place. sox and ffprobe read the durations.
TEST(LargeEdit, CutSplitAndJoinAroundTheRiffLimit) {
    constexpr std::uint64_t LENGTH = 5 * GIB;
    constexpr std::uint32_t RATE = 2'000'000;
    Scratch scratch;
    SKIP_OR_FAIL_WITHOUT_ROOM(scratch, 2 * LENGTH + 2 * GIB);
    const wav::Milliseconds start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22}};
    const wav::RecordingTimes times{
        wav::toSystemTime(start),
        wav::toSystemTime(wav::instantAfterFrames(start, LENGTH / 4, RATE))};
    const std::vector<std::uint8_t> bytes =
        wav::buildWaveHeader(LENGTH, {137'500'000, RATE}, times);
    const std::string header(bytes.begin(), bytes.end());
    ASSERT_EQ(header.size(), RF64_HEADER);
    // Known bytes where the cut starts and ends, and where the split's first part ends.
    const std::uint64_t cutFrom = 600ull * RATE * 4;
    const std::uint64_t cutTo = 660ull * RATE * 4;
    const std::uint64_t partEnd = (4 * GIB - 218) / 4 * 4;
    const std::string marks[] = {testing_support::capturePattern(4096, 41),
                                 testing_support::capturePattern(4096, 42),
                                 testing_support::capturePattern(4096, 43)};
    const std::uint64_t at[] = {cutFrom, cutTo - 4096, partEnd - 2048};
    {
        std::ofstream file(scratch.path("big.wav"), std::ios::binary);
        file << header;
        for (int i = 0; i < 3; ++i) {
            file.seekp(static_cast<std::streamoff>(RF64_HEADER + at[i]));
            file << marks[i];
        }
    }
    std::filesystem::resize_file(scratch.path("big.wav"), RF64_HEADER + LENGTH);
    auto duration = [](const std::filesystem::path& path, const char* tool) {
        std::string quoted = "'";  // in steps: GCC 12 sees a false overlap in "'" + std::string
        quoted += path.string();
        quoted += "'";
        return firstLineOf(std::string(tool) == "sox"
                               ? "sox --i -D " + quoted
                               : "ffprobe -v error -show_entries format=duration -of csv=p=0 " +
                                     quoted);
    };

    testing_support::RunResult cut = scratch.runEdit({"cut", "big.wav", "600", "+60"});
    EXPECT_EQ(cut.exitStatus, 0);
    EXPECT_EQ(cut.output,
              "big.cut.wav: 2026-12-22T00:10:00.000Z to 2026-12-22T00:11:00.000Z, "
              "120000000 frames, RIFF\n");
    std::filesystem::path cutPath = scratch.path("big.cut.wav");
    ASSERT_EQ(std::filesystem::file_size(cutPath), 218 + (cutTo - cutFrom));
    EXPECT_EQ(readAt(cutPath, 0, 4), "RIFF");
    EXPECT_EQ(readAt(cutPath, 218, 4096), marks[0]);
    EXPECT_EQ(readAt(cutPath, 218 + cutTo - cutFrom - 4096, 4096), marks[1]);
    EXPECT_EQ(duration(cutPath, "sox"), "60.000000");
    EXPECT_EQ(duration(cutPath, "ffprobe"), "60.000000");

    testing_support::RunResult split = scratch.runEdit({"split", "big.wav", "--size", "4G"});
    EXPECT_EQ(split.exitStatus, 0);
    EXPECT_EQ(split.output,
              "big.part1.wav: 2026-12-22T00:00:00.000Z to 2026-12-22T00:08:56.870Z, 1073741769 "
              "frames, RIFF\n"
              "big.part2.wav: 2026-12-22T00:08:56.870Z to 2026-12-22T00:11:11.087Z, 268435511 "
              "frames, RIFF\n");
    std::filesystem::path part1 = scratch.path("big.part1.wav");
    ASSERT_EQ(std::filesystem::file_size(part1), 218 + partEnd);
    EXPECT_LE(std::filesystem::file_size(part1), 4 * GIB);
    EXPECT_EQ(readAt(part1, 218 + partEnd - 2048, 2048), marks[2].substr(0, 2048));
    EXPECT_EQ(readAt(scratch.path("big.part2.wav"), 218, 2048), marks[2].substr(2048));
    // 536.8708845 s, which the two round to 6 decimals each their own way.
    for (const char* tool : {"sox", "ffprobe"}) {
        EXPECT_NEAR(std::stod(duration(part1, tool)), 1073741769 / 2e6, 1e-6) << tool;
    }

    testing_support::RunResult join =
        scratch.runEdit({"join", "-o", "back.wav", "big.part1.wav", "big.part2.wav"});
    EXPECT_EQ(join.exitStatus, 0);
    EXPECT_EQ(join.output,
              "back.wav: 2026-12-22T00:00:00.000Z to 2026-12-22T00:11:11.088Z, "
              "1342177280 frames, RF64\n");
    std::filesystem::path back = scratch.path("back.wav");
    ASSERT_EQ(std::filesystem::file_size(back), RF64_HEADER + LENGTH);
    EXPECT_EQ(readAt(back, 0, RF64_HEADER), header) << "the header of the original, byte for byte";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readAt(back, RF64_HEADER + at[i], 4096), marks[i]) << i;
    }
    EXPECT_EQ(duration(back, "sox"), "671.088640");
    EXPECT_EQ(duration(back, "ffprobe"), "671.088640");
}

// A sparse 5 GiB ci16_le SigMF recording becomes RF64, its first and last samples in place, and
// sox and ffprobe read its length.
TEST(LargeImport, ASigmfRecordingOfFiveGibibytesBecomesRf64) {
    constexpr std::uint64_t LENGTH = 5 * GIB;
    Scratch scratch;
    SKIP_OR_FAIL_WITHOUT_ROOM(scratch, LENGTH + GIB);
    scratch.write("pass.sigmf-meta",
                  R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 2000000},
                      "captures": [{"core:sample_start": 0, "core:frequency": 137500000,
                                    "core:datetime": "2026-12-22T00:00:00Z"}]})");
    const std::string first = testing_support::capturePattern(4096, 51);
    const std::string last = testing_support::capturePattern(4096, 52);
    {
        std::ofstream file(scratch.path("pass.sigmf-data"), std::ios::binary);
        file << first;
        file.seekp(static_cast<std::streamoff>(LENGTH - 4096));
        file << last;
    }
    testing_support::RunResult result = scratch.runEdit({"import", "pass.sigmf-meta"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output,
              "pass.wav: 2026-12-22T00:00:00.000Z to 2026-12-22T00:11:11.088Z, 1342177280 "
              "frames, RF64; 137500000 Hz, 2000000 Hz, frequency, rate and start from the file\n");
    std::filesystem::path out = scratch.path("pass.wav");
    ASSERT_EQ(std::filesystem::file_size(out), RF64_HEADER + LENGTH);
    EXPECT_EQ(readAt(out, 0, 4), "RF64");
    EXPECT_EQ(u64At(readAt(out, 20, 16), 8), LENGTH) << "the ds64 data size";
    EXPECT_EQ(readAt(out, RF64_HEADER, 4096), first);
    EXPECT_EQ(readAt(out, RF64_HEADER + LENGTH - 4096, 4096), last);
    std::string quoted = "'";  // in steps: GCC 12 sees a false overlap in "text" + std::string
    quoted += out.string();
    quoted += "'";
    EXPECT_EQ(firstLineOf("sox --i -D " + quoted), "671.088640");
    EXPECT_EQ(firstLineOf("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted),
              "671.088640");
}

// A channel out of a sparse 5 GiB RF64 recording at 2 Msps with a tone 100 kHz above its centre
// in its first and its last two seconds: both are found in place in the channel, and nothing
// between them.
TEST(LargeExtract, TonesAtBothEndsOfFiveGibibytesAreFoundInPlace) {
    constexpr std::uint64_t LENGTH = 5 * GIB;
    constexpr std::uint32_t RATE = 2'000'000;
    constexpr std::uint64_t TONE_FRAMES = 2 * RATE;
    Scratch scratch;
    SKIP_OR_FAIL_WITHOUT_ROOM(scratch, LENGTH + GIB);
    const wav::Milliseconds start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22}};
    const wav::RecordingTimes times{
        wav::toSystemTime(start),
        wav::toSystemTime(wav::instantAfterFrames(start, LENGTH / 4, RATE))};
    const std::vector<std::uint8_t> header =
        wav::buildWaveHeader(LENGTH, {137'500'000, RATE}, times);
    std::string tone;
    for (std::uint64_t n = 0; n < TONE_FRAMES; ++n) {
        double angle = 2 * 3.141592653589793 * 100'000.0 * static_cast<double>(n) / RATE;
        tone += testing_support::sample16(
            static_cast<std::int32_t>(std::lround(10000 * std::cos(angle))));
        tone += testing_support::sample16(
            static_cast<std::int32_t>(std::lround(10000 * std::sin(angle))));
    }
    {
        std::ofstream file(scratch.path("band.wav"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(header.data()),
                   static_cast<std::streamsize>(header.size()));
        file << tone;
        file.seekp(static_cast<std::streamoff>(header.size() + LENGTH - tone.size()));
        file << tone;
    }
    testing_support::RunResult result =
        scratch.runEdit({"extract", "band.wav", "--offset", "100k", "--width", "20k"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output,
              "band.137600000Hz.wav: 2026-12-22T00:00:00.000Z to 2026-12-22T00:11:11.088Z, "
              "16777216 frames, RIFF; 137600000 Hz, 25000 Hz from 2000000 Hz, peak -9.6 dBFS, "
              "RMS -35.6 dBFS\n");
    std::filesystem::path out = scratch.path("band.137600000Hz.wav");
    ASSERT_EQ(std::filesystem::file_size(out), 218 + 16'777'216ull * 4);
    // The tone is at 0 Hz in the channel: I near 10000, Q near 0, away from the filter's edges.
    auto level = [&](std::uint64_t frame) {
        std::string bytes = readAt(out, 218 + 4 * frame, 4);
        return std::pair{static_cast<std::int16_t>(wav::u16At(bytes, 0)),
                         static_cast<std::int16_t>(wav::u16At(bytes, 2))};
    };
    constexpr std::uint64_t OUT = 16'777'216;
    for (std::uint64_t frame :
         {std::uint64_t{1000}, std::uint64_t{49'000}, OUT - 49'000, OUT - 1000}) {
        auto [i, q] = level(frame);
        EXPECT_NEAR(i, 10000, 3) << frame;
        EXPECT_NEAR(q, 0, 3) << frame;
    }
    for (std::uint64_t frame : {std::uint64_t{60'000}, std::uint64_t{8'000'000}}) {
        auto [i, q] = level(frame);
        EXPECT_EQ(i, 0) << frame;
        EXPECT_EQ(q, 0) << frame;
    }
}

}  // namespace

namespace {

// A sparse 9 GiB RF64 recording exported as a SigMF archive: tar lists its members at their
// sizes, the data member (past ustar's 8 GiB, so with a pax size) holds the recording's first and
// last samples in place, and the metadata its digest.
TEST(LargeExport, AnArchiveOfNineGibibytes) {
    constexpr std::uint64_t LENGTH = 9 * GIB;
    Scratch scratch;
    SKIP_OR_FAIL_WITHOUT_ROOM(scratch, LENGTH + GIB);
    const std::string first = testing_support::capturePattern(4096, 61);
    const std::string last = testing_support::capturePattern(4096, 62);
    {
        // RF64 laid out as capwav writes it: ds64, fmt and auxi, then the data.
        std::string header = testing_support::capwavWave(
            "", 2'000'000, 137'500'000, testing_support::TimePoint{}, testing_support::TimePoint{});
        std::string chunks = header.substr(12, 218 - 12 - 8);  // fmt and auxi
        std::string rf64 = "RF64" + testing_support::le32(0xFFFFFFFF) + "WAVE" + "ds64" +
                           testing_support::le32(28);
        for (std::uint64_t value : {LENGTH + RF64_HEADER - 8, LENGTH, LENGTH / 4}) {
            rf64 += testing_support::le32(value & 0xFFFFFFFF) + testing_support::le32(value >> 32);
        }
        rf64 += testing_support::le32(0) + chunks + "data" + testing_support::le32(0xFFFFFFFF);
        ASSERT_EQ(rf64.size(), RF64_HEADER);
        std::ofstream file(scratch.path("big.wav"), std::ios::binary);
        file << rf64 << first;
        file.seekp(static_cast<std::streamoff>(RF64_HEADER + LENGTH - 4096));
        file << last;
    }
    testing_support::RunResult result = scratch.runEdit({"export", "big.wav", "--archive"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    std::string quoted = "'";
    quoted += scratch.path("big.sigmf").string();
    quoted += "'";
    // GNU tar's listing: the members and their sizes.
    std::string listing =
        firstLineOf("tar tvf " + quoted + " | awk '{ print $3, $6 }' | tr '\\n' ' '");
    EXPECT_TRUE(listing.starts_with("0 big/ " + std::to_string(LENGTH) + " big/big.sigmf-data "))
        << listing;
    EXPECT_TRUE(listing.ends_with(" big/big.sigmf-meta ")) << listing;
    // The data member after the folder's header, the pax header and its own.
    std::filesystem::path out = scratch.path("big.sigmf");
    const std::uint64_t data = 4 * 512;
    EXPECT_EQ(readAt(out, data, 4096), first);
    EXPECT_EQ(readAt(out, data + LENGTH - 4096, 4096), last);
}

// A sparse RF64 recording of 5 GiB at 2.048 Msps, a tone in its first and last second, taken to
// 48 kHz (3/128): the output has frames × 3 ÷ 128 frames, and the tone is at its level and in
// phase at both ends, where output frame k stands for input frame k × 128 ÷ 3, computed here in
// integers.
TEST(LargeExtract, FiveGibibytesToFortyEightKilohertzInPlaceAndInPhase) {
    constexpr std::uint64_t LENGTH = 5 * GIB;
    constexpr std::uint32_t RATE = 2'048'000;
    constexpr std::int64_t TONE = 2'500;  // from the channel's centre, 300 kHz up
    constexpr std::uint64_t FRAMES = LENGTH / 4;
    Scratch scratch;
    SKIP_OR_FAIL_WITHOUT_ROOM(scratch, GIB);
    const wav::Milliseconds start{std::chrono::sys_days{std::chrono::year{2026} / 12 / 22}};
    const std::vector<std::uint8_t> header =
        wav::buildWaveHeader(LENGTH, {137'500'000, RATE},
                             {wav::toSystemTime(start),
                              wav::toSystemTime(wav::instantAfterFrames(start, FRAMES, RATE))});
    // The tone's phase at input frame n, in turns: (300 kHz + TONE) × n ÷ RATE, in integers.
    auto toneAt = [](std::uint64_t n) {
        const std::uint64_t turn = (300'000 + TONE) * (n % RATE) % RATE;
        return 2 * std::acos(-1.0) * static_cast<double>(turn) / RATE;
    };
    {
        std::ofstream file(scratch.path("big.wav"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(header.data()),
                   static_cast<std::streamsize>(header.size()));
        for (std::uint64_t first : {std::uint64_t{0}, FRAMES - RATE}) {
            std::string second;
            for (std::uint64_t n = first; n < first + RATE; ++n) {
                for (double part : {std::cos(toneAt(n)), std::sin(toneAt(n))}) {
                    auto v = static_cast<std::int16_t>(std::lround(20000 * part));
                    second += static_cast<char>(v & 0xFF);
                    second += static_cast<char>((v >> 8) & 0xFF);
                }
            }
            file.seekp(static_cast<std::streamoff>(RF64_HEADER + 4 * first));
            file << second;
        }
    }
    std::filesystem::resize_file(scratch.path("big.wav"), RF64_HEADER + LENGTH);
    testing_support::RunResult result =
        scratch.runEdit({"extract", "big.wav", "--offset", "300k", "--width", "40k", "--rate",
                         "48000", "-o", "ch.wav"});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const std::uint64_t outputs = FRAMES * 3 / 128;
    EXPECT_EQ(result.output.substr(0, result.output.find("; ")),
              "ch.wav: 2026-12-22T00:00:00.000Z to 2026-12-22T00:10:55.360Z, " +
                  std::to_string(outputs) + " frames, RIFF");
    ASSERT_EQ(std::filesystem::file_size(scratch.path("ch.wav")), 218 + 4 * outputs);
    std::ifstream out(scratch.path("ch.wav"), std::ios::binary);
    for (std::uint64_t k0 : {std::uint64_t{1'000}, outputs - 2'000}) {
        out.seekg(static_cast<std::streamoff>(218 + 4 * k0));
        std::string frames(4 * 1'000, '\0');
        out.read(frames.data(), static_cast<std::streamsize>(frames.size()));
        double worstLevel = 0;
        double worstPhase = 0;
        for (std::uint64_t i = 0; i < 1'000; ++i) {
            auto value = [&](std::size_t at) {
                return static_cast<double>(
                    static_cast<std::int16_t>(static_cast<std::uint8_t>(frames[at]) |
                                              static_cast<std::uint8_t>(frames[at + 1]) << 8));
            };
            const std::complex<double> z(value(4 * i), value(4 * i + 2));
            // Input time (k0 + i) × 128 ÷ 3: the tone's turn there, the fraction exact.
            const std::uint64_t k = k0 + i;
            const std::uint64_t whole = k * 128 / 3;
            const double fraction = static_cast<double>(k * 128 % 3) / 3;
            const double sent =
                2 * std::acos(-1.0) *
                (static_cast<double>(TONE * (whole % RATE) % RATE) + TONE * fraction) / RATE;
            worstLevel = std::max(worstLevel, std::abs(20 * std::log10(std::abs(z) / 20000)));
            worstPhase = std::max(worstPhase, std::abs(std::arg(z * std::polar(1.0, -sent))));
        }
        EXPECT_LT(worstLevel, 0.05) << "from output frame " << k0;
        EXPECT_LT(worstPhase, 0.001) << "from output frame " << k0;
    }
}

}  // namespace
