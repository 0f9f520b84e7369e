// Captures of 8-bit and float radios, named as the field names them, become 16-bit I/Q WAVs;
// every other name is wrapped byte for byte. The expected samples come from the formulas
// written out here, one sample at a time.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/scratch.h"

namespace {

using testing_support::floatBytes;
using testing_support::sample16;
using testing_support::Scratch;

constexpr std::uint64_t MIB = 1024 * 1024;

// Reads four bytes as a little-endian number, starting from the highest: 64 00 00 00 (hex) gives
// 100. The caller must make sure that at + 4 does not pass the end of the bytes.
std::uint32_t u32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

enum class Kind { u8, s8, f32, copied };

// Works out the data chunk a capture should become, apart from the program under test, so the two
// can be compared byte for byte. 8-bit input doubles in size, float input halves, and copied input
// stays as it is.
std::string expectedData(Kind kind, std::string_view capture) {
    std::string data;
    switch (kind) {
        case Kind::u8:
            for (unsigned char v : capture) {
                // Unsigned bytes have their middle at 128: 0 gives -32768, 128 gives 0 and 255
                // gives 32512, so nothing can clip.
                data += sample16((static_cast<int>(v) - 128) * 256);
            }
            break;
        case Kind::s8:
            for (unsigned char v : capture) {
                // The cast restores the sign: byte 80 (hex) is -128 and gives -32768, FF is -1 and
                // gives -256.
                data += sample16(static_cast<std::int8_t>(v) * 256);
            }
            break;
        case Kind::f32:
            // One to three bytes left at the end are less than a float and add no sample.
            for (std::size_t at = 0; at + 4 <= capture.size(); at += 4) {
                float x;
                std::memcpy(&x, capture.data() + at, 4);
                // NaN and the infinities are picked out first because lround has no defined result
                // for them. A tie rounds away from zero: 1/65536 times 32768 is 0.5 and gives 1.
                // For 1.0 the product is 32768, which the clamp below brings to 32767, while -1.0
                // fits exactly.
                long rounded = std::isnan(x)   ? 0
                               : std::isinf(x) ? (x > 0 ? 32767 : -32768)
                                               : std::lround(static_cast<double>(x) * 32768);
                data += sample16(static_cast<std::int32_t>(std::clamp(rounded, -32768L, 32767L)));
            }
            break;
        case Kind::copied:
            data = capture;
            break;
    }
    return data;
}

std::string everyByte() {
    std::string bytes;
    for (int v = 0; v < 256; ++v) {
        bytes += static_cast<char>(v);
    }
    return bytes;
}

const float INF = std::numeric_limits<float>::infinity();
// Edges: +-1.0, just past them, infinities, NaN, +-0, n / 32768, a tie, 32 floats in all.
const std::string FLOAT_EDGES =
    floatBytes({1.0f, -1.0f, 1.0001f, -1.0001f, INF, -INF, std::numeric_limits<float>::quiet_NaN(),
                0.0f, -0.0f, 1.0f / 65536, -1.0f / 65536, 3.0f / 65536, 1234.0f / 32768,
                -32768.0f / 32768, 32767.0f / 32768, 0.25f});

struct Converted {
    const char* name;
    std::string capture;
    Kind kind;
    const char* from;  // what the settings line adds
};

TEST(Conversion, TheNameSaysWhatTheCaptureHolds) {
    // The first 40 bytes of FLOAT_EDGES are ten floats and hold all the values that clip; the
    // rest, in a-4, clips nothing and so expects no closing line. a-5 has its extension in
    // capitals, and the two copied cases expect nothing added to the settings line.
    const Converted cases[] = {
        {"a-1.cu8", everyByte(), Kind::u8, " (from unsigned 8-bit)"},
        {"a-2.cs8", everyByte(), Kind::s8, " (from signed 8-bit)"},
        {"a-3.cf32", FLOAT_EDGES.substr(0, 40), Kind::f32, " (from 32-bit float)"},
        {"a-4.cfile", FLOAT_EDGES.substr(40), Kind::f32, " (from 32-bit float)"},
        {"a-5.CU8", everyByte().substr(100, 40), Kind::u8, " (from unsigned 8-bit)"},
        {"a-6.cs16", everyByte(), Kind::copied, ""},
        {"a-7.dat", everyByte().substr(0, 64), Kind::copied, ""},
    };
    Scratch scratch;
    scratch.write("schedule.txt", "1 137.5 a 0.0001\n");  // 100 Hz: the durations show
    std::vector<std::string> arguments;
    std::string console = "a: 137.5 MHz @ 0.0001 Msps\n\n";
    for (const Converted& c : cases) {
        scratch.write(c.name, c.capture);
        arguments.push_back(c.name);
        console += std::string(c.name) + "\n" + std::to_string(c.capture.size()) +
                   " bytes (137.5 MHz @ 0.0001 Msps) -> " + c.name + ".wav" + c.from + "\n";
        // The closing line for the floats that clip: +1.0, both just past, both infinities, NaN.
        console += c.kind == Kind::f32 && std::string_view(c.name) == "a-3.cf32"
                       ? "\n6 samples clipped\n"
                       : "\n";
    }
    // One run converts all the captures, so the console text also fixes their order and the single
    // echo of the schedule in front.
    testing_support::RunResult result = scratch.run(arguments);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(testing_support::sameBytes(result.output, testing_support::consoleText(console)));
    for (const Converted& c : cases) {
        SCOPED_TRACE(c.name);
        std::string wave = scratch.read(std::string(c.name) + ".wav");
        std::string data = expectedData(c.kind, c.capture);
        // The data begins at byte 218, straight after its own size at 214. The size at 4 leaves
        // out the first eight bytes of the file.
        ASSERT_EQ(wave.size(), 218 + data.size());
        EXPECT_EQ(u32At(wave, 4), wave.size() - 8);
        EXPECT_EQ(u32At(wave, 24), 100u);                               // the rate
        EXPECT_EQ(u32At(wave, 28), 400u);                               // bytes a second
        EXPECT_EQ(wave.substr(32, 4), std::string("\x04\0\x10\0", 4));  // block align, bits
        EXPECT_EQ(u32At(wave, 214), data.size());
        EXPECT_TRUE(testing_support::sameBytes(std::string_view(wave).substr(218), data));
        // For a-1, 256 bytes become 512, which is 128 frames of four bytes; at 100 Hz, 10 ms each,
        // that makes 1280 ms.
        testing_support::WaveTimes times = testing_support::readWaveTimes(wave);
        // The stop is the start plus the output's frames at 100 Hz.
        EXPECT_EQ((times.stop - times.start).count(), static_cast<long long>(data.size() / 4 * 10));
    }
}

// The float cases are cut from FLOAT_EDGES by byte offset. b-2 starts at 24 with NaN, the one
// clipped sample, then 0.0, then half of the next float. b-4 takes -0.0 from 32 and one byte more.
// b-1 has seven bytes, so its data is seven samples, 14 bytes, with no Q for the last I.
TEST(Conversion, ClosingLinesForWhatIsLeftOutOrClipped) {
    struct Case {
        const char* what;
        const char* name;
        std::string capture;
        Kind kind;
        std::string closing;
    } cases[] = {
        {"an odd 8-bit length ends with an I alone, kept", "b-1.cu8", everyByte().substr(0, 7),
         Kind::u8, ""},
        {"a float short of its fourth byte", "b-2.cf32", FLOAT_EDGES.substr(24, 10), Kind::f32,
         "1 sample clipped, the last 2 bytes left out: less than a sample\n"},
        {"a float capture of 3 bytes: an empty data chunk", "b-3.cf32", "abc", Kind::f32,
         "the last 3 bytes left out: less than a sample\n"},
        {"one byte short of a float, nothing clipped", "b-4.cfile", FLOAT_EDGES.substr(32, 5),
         Kind::f32, "the last 1 byte left out: less than a sample\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scratch directory for each case, so its schedule, capture and output stand alone.
        Scratch scratch;
        scratch.write("schedule.txt", "1 137.5 b 2\n");
        scratch.write(c.name, c.capture);
        testing_support::RunResult result = scratch.run({c.name});
        EXPECT_EQ(result.exitStatus, 0);
        std::string from = c.kind == Kind::u8 ? "unsigned 8-bit" : "32-bit float";
        std::string dots = c.capture.size() == 1 ? "." : "";
        EXPECT_EQ(result.output,
                  testing_support::consoleText(
                      "b: 137.5 MHz @ 2 Msps\n\n" + std::string(c.name) + "\n" +
                      std::to_string(c.capture.size()) + " bytes (137.5 MHz @ 2 Msps) -> " +
                      c.name + ".wav (from " + from + ")\n" + dots + "\n" + c.closing));
        std::string wave = scratch.read(std::string(c.name) + ".wav");
        std::string data = expectedData(c.kind, c.capture);
        // The size field is checked as well as the bytes: for b-3 it must be 0, with nothing after
        // the header.
        EXPECT_EQ(u32At(wave, 214), data.size());
        EXPECT_TRUE(testing_support::sameBytes(std::string_view(wave).substr(218), data));
    }
}

// Dots count the capture's bytes, one for every 16 MiB of it, not the output's.
TEST(Conversion, DotsFollowTheCapture) {
    // One capture grows and the other shrinks, so dots counted from the output would come to four
    // and one instead of two for both.
    for (const char* name : {"c-1.cu8", "c-2.cf32"}) {
        SCOPED_TRACE(name);
        Scratch scratch;
        scratch.write("schedule.txt", "1 137.5 c 2\n");
        // Zero bytes are -32768 as unsigned 8-bit and 0.0 as floats. Neither clips, so no closing
        // line is expected after the dots.
        scratch.write(name, std::string(32 * MIB, '\0'));
        testing_support::RunResult result = scratch.run({name});
        EXPECT_EQ(result.exitStatus, 0);
        std::string from =
            std::string_view(name).ends_with("cu8") ? "unsigned 8-bit" : "32-bit float";
        EXPECT_EQ(result.output,
                  testing_support::consoleText("c: 137.5 MHz @ 2 Msps\n\n" + std::string(name) +
                                               "\n33554432 bytes (137.5 MHz @ 2 Msps) -> " + name +
                                               ".wav (from " + from + ")\n..\n"));
        std::uintmax_t size = std::filesystem::file_size(scratch.path(std::string(name) + ".wav"));
        // 32 MiB of single bytes become two bytes each, 64 MiB; 32 MiB of four-byte floats become
        // two bytes each, 16 MiB.
        EXPECT_EQ(size, 218 + (from == "unsigned 8-bit" ? 64 * MIB : 16 * MIB));
    }
}

}  // namespace
