// The built program, run in scratch folders: its console dialogue and the files it writes,
// compared byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/file.h"
#include "tests/scratch.h"

namespace {

using namespace std::chrono_literals;
using testing_support::Scratch;

// A file laid out before the run, its name a path relative to the scratch folder. A name with
// ".wav" in it stands for an output left by an earlier run; the others must come through the run
// unchanged.
struct Capture {
    std::string name;
    std::string bytes;
};

// One output file the run must leave. Its start time is not listed, as it depends on when the test
// runs: the test checks that against a window and only the duration exactly.
struct ExpectedWave {
    std::string name;
    std::string source;  // the capture whose bytes it holds
    std::uint32_t sampleRateHz;
    std::uint32_t frequencyHz;
    std::chrono::milliseconds duration;  // stop time less start time
};

// Where a case's expectations hold: forward slashes separate directories on POSIX only.
enum class Where { everywhere, slashSeparates, slashJoins };

// The second comparison sets what the case wants against what the platform does. Where '/' is
// among the separators, slashSeparates gives true == true and runs, slashJoins gives false == true
// and does not; where it is not, the two change places.
bool holdsHere(Where where) {
    bool slashSeparates = platform::directorySeparators().find('/') != std::string_view::npos;
    return where == Where::everywhere || (where == Where::slashSeparates) == slashSeparates;
}

// One run of the program: what lies in the folder, what it is given, and what it must print and
// leave. The members have defaults, so a case names only those it needs, but designated
// initializers must keep the order of declaration here.
struct DialogueCase {
    const char* what = "";
    Where where = Where::everywhere;
    std::optional<std::string> schedule = {};  // no schedule file at all when absent
    std::vector<Capture> captures = {};
    // Made before the captures are written. A directory that bears an output's name is how a case
    // makes creating that output fail.
    std::vector<std::string> directories = {};
    std::vector<std::string> arguments = {};
    // The answers to the prompts. Left empty, the first prompt already meets the end of input.
    std::string input = {};
    std::string output = {};
    // Left empty, the run must write nothing: the comparison of names at the end of the test then
    // fails on any output.
    std::vector<ExpectedWave> waves = {};
    // In the cases below, 2 goes with a run in which some capture was not converted, 1 with a
    // schedule that cannot be opened; an empty capture alone still gives 0.
    int exitStatus = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's description where it
// would otherwise dump the object's raw bytes.
void PrintTo(const DialogueCase& c, std::ostream* out) {
    *out << c.what;
}

// A case passes another seed where two files could be mistaken for each other, as the earlier
// output of 5000 bytes does with 9 and the second capture of the same title with 4.
std::string bytes(std::size_t length, unsigned seed = 1) {
    return testing_support::capturePattern(length, seed);
}

// A schedule file in UTF-16 LE with its byte order mark.
std::string utf16le(std::u16string_view text) {
    // The mark U+FEFF with its low byte first, which is what tells a reader the order of the bytes
    // that follow.
    std::string bytes = "\xFF\xFE";
    // Each 16-bit unit goes out low byte first: '1' (0x0031) becomes 31 00. The zero bytes are
    // kept because they are appended as single characters, not as a C string.
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// These two must stay above DIALOGUE_CASES, which joins them into an expected output: within a
// file, such objects are initialized in the order of their definitions, and a later one would
// still be unconstructed when read.
const std::string OUT_OF_RANGE_FREQUENCY = "Frequency out of range (1 Hz to 4294967295 Hz)\n";
// At 4 bytes a frame, 1073741823 Hz makes 4294967292 bytes a second, which still fits 32 bits; one
// hertz more makes 2^32. The case with 1073.741824 Msps asks for exactly that one hertz more.
const std::string OUT_OF_RANGE_RATE = "Sample rate out of range (1 Hz to 1073741823 Hz)\n";

// Durations follow from 4 bytes a frame, cut to whole milliseconds: 16384 bytes are 4096 frames,
// at 2 Msps 2.048 ms, so 2ms; 8 bytes at 12 Hz are 2 frames, 166.7 ms, so 166ms. Bytes short of a
// frame do not count: 16777217 bytes are 4194304 frames, 2097ms. Prompts and the settings print on
// the line begun by the byte count, hence the missing line breaks in the expected texts.
const DialogueCase DIALOGUE_CASES[] = {
    {.what = "the typical run writes into the working directory",
     .where = Where::slashSeparates,
     .schedule = "1 137.5 pass-a 2\n",
     .captures = {{"caps/pass-a-0830.dat", bytes(16384)}},
     .arguments = {"caps/pass-a-0830.dat"},
     .output = "pass-a: 137.5 MHz @ 2 Msps\n\n"
               "caps/pass-a-0830.dat\n"
               "16384 bytes (137.5 MHz @ 2 Msps) -> pass-a-0830.dat.wav\n\n",
     .waves = {{"pass-a-0830.dat.wav", "caps/pass-a-0830.dat", 2'000'000, 137'500'000, 2ms}}},
    {.what = "where only the backslash separates, a forward-slash path is one name",
     .where = Where::slashJoins,
     .schedule = "1 137.5 pass-a 2\n1 145.8 caps/pass-a 2\n",
     .captures = {{"caps/pass-a-0830.dat", bytes(16384)}},
     .arguments = {"caps/pass-a-0830.dat"},
     .output = "pass-a: 137.5 MHz @ 2 Msps\ncaps/pass-a: 145.8 MHz @ 2 Msps\n\n"
               "caps/pass-a-0830.dat\n"
               "16384 bytes (145.8 MHz @ 2 Msps) -> caps/pass-a-0830.dat.wav\n\n",
     .waves = {{"caps/pass-a-0830.dat.wav", "caps/pass-a-0830.dat", 2'000'000, 145'800'000, 2ms}}},
    {.what = "a backslash separates directories",
     .schedule = "1 137.5 pass-a 2\n",
     .captures = {{"caps\\pass-a-0830.dat", bytes(8)}},
     .arguments = {"caps\\pass-a-0830.dat"},
     .output = "pass-a: 137.5 MHz @ 2 Msps\n\n"
               "caps\\pass-a-0830.dat\n"
               "8 bytes (137.5 MHz @ 2 Msps) -> pass-a-0830.dat.wav\n\n",
     .waves = {{"pass-a-0830.dat.wav", "caps\\pass-a-0830.dat", 2'000'000, 137'500'000, 0ms}}},
    {.what = "a schedule saved as UTF-8 with a byte order mark, a comment first",
     .schedule = "\xEF\xBB\xBF# number  MHz  name  Msps\r\n1 137.5 pass-a 2\r\n",
     .captures = {{"pass-a-0830.dat", bytes(8)}},
     .arguments = {"pass-a-0830.dat"},
     .output = "pass-a: 137.5 MHz @ 2 Msps\n\n"
               "pass-a-0830.dat\n8 bytes (137.5 MHz @ 2 Msps) -> pass-a-0830.dat.wav\n\n",
     .waves = {{"pass-a-0830.dat.wav", "pass-a-0830.dat", 2'000'000, 137'500'000, 0ms}}},
    {.what = "a schedule saved as UTF-16 LE, as PowerShell 5 writes it",
     .schedule = utf16le(u"# number  MHz  name  Msps\r\n1 137.5 pass-a 2\r\n"),
     .captures = {{"pass-a-0830.dat", bytes(8)}},
     .arguments = {"pass-a-0830.dat"},
     .output = "pass-a: 137.5 MHz @ 2 Msps\n\n"
               "pass-a-0830.dat\n8 bytes (137.5 MHz @ 2 Msps) -> pass-a-0830.dat.wav\n\n",
     .waves = {{"pass-a-0830.dat.wav", "pass-a-0830.dat", 2'000'000, 137'500'000, 0ms}}},
    {.what = "no arguments: only the schedule's echo",
     .schedule = "1 137.62 CAP1 2\n5 433.92 CAP2\n",
     .output = "CAP1: 137.62 MHz @ 2 Msps\nCAP2: 433.92 MHz @ 1 Msps\n\n"},
    {.what = "--version as the first argument needs no schedule and converts nothing",
     .captures = {{"a-1.dat", bytes(8)}},
     .arguments = {"--version", "a-1.dat"},
     .output = "capwav " CAPWAV_VERSION "\n"},
    {.what = "an option anywhere but first, or behind ./, names a capture",
     .schedule = "",
     .arguments = {"./--help", "--version"},
     .output = "\n./--help\nFailed to open\n--version\nFailed to open\n",
     .exitStatus = 2},
    {.what = "no schedule: nothing is touched",
     .captures = {{"a-1.dat", bytes(8)}},
     .arguments = {"a-1.dat"},
     .output = "Failed to open schedule.txt\n",
     .exitStatus = 1},
    {.what = "missing, wildcard and empty captures are passed over",
     .schedule = "1 100 cap 1\n",
     .captures = {{"empty-1.dat", ""}, {"cap-1.dat", bytes(100)}},
     .arguments = {"missing.dat", "*.dat", "empty-1.dat", "cap-1.dat"},
     .output = "cap: 100 MHz @ 1 Msps\n\n"
               "missing.dat\nFailed to open\n"
               "*.dat\nFailed to open\n"
               "empty-1.dat\n0 bytes\n"
               "cap-1.dat\n100 bytes (100 MHz @ 1 Msps) -> cap-1.dat.wav\n\n",
     .waves = {{"cap-1.dat.wav", "cap-1.dat", 1'000'000, 100'000'000, 0ms}},
     .exitStatus = 2},
    {.what = "an empty capture alone counts as converted",
     .schedule = "1 100 cap 1\n",
     .captures = {{"empty-1.dat", ""}},
     .arguments = {"empty-1.dat"},
     .output = "cap: 100 MHz @ 1 Msps\n\nempty-1.dat\n0 bytes\n"},
    {.what = "no entry: the rate is asked first, then the frequency",
     .schedule = "",
     .captures = {{"x.dat", bytes(4098)}},
     .arguments = {"x.dat"},
     .input = "2\n137.5\n",
     .output = "\nx.dat\n"
               "4098 bytesSample rate (MHz): Frequency (MHz):  (137.5 MHz @ 2 Msps) -> x.dat.wav\n"
               ".\n",
     .waves = {{"x.dat.wav", "x.dat", 2'000'000, 137'500'000, 0ms}}},
    {.what = "an answer with a decimal comma",
     .schedule = "",
     .captures = {{"y.dat", bytes(8)}},
     .arguments = {"y.dat"},
     .input = "2,4\n137,5\n",
     .output = "\ny.dat\n"
               "8 bytesSample rate (MHz): Frequency (MHz):  (137.5 MHz @ 2.4 Msps) -> y.dat.wav\n"
               "\n",
     .waves = {{"y.dat.wav", "y.dat", 2'400'000, 137'500'000, 0ms}}},
    {.what = "an entry's zero frequency or zero rate is asked for alone",
     .schedule = "1 0 zf 2\n1 137.5 zr 0\n",
     .captures = {{"zf-1.dat", bytes(4, 2)}, {"zr-1.dat", bytes(4, 3)}},
     .arguments = {"zf-1.dat", "zr-1.dat"},
     .input = "145.8 0.5",
     .output = "zf: 0 MHz @ 2 Msps\nzr: 137.5 MHz @ 0 Msps\n\n"
               "zf-1.dat\n4 bytesFrequency (MHz):  (145.8 MHz @ 2 Msps) -> zf-1.dat.wav\n\n"
               "zr-1.dat\n4 bytesSample rate (MHz):  (137.5 MHz @ 0.5 Msps) -> zr-1.dat.wav\n\n",
     .waves = {{"zf-1.dat.wav", "zf-1.dat", 2'000'000, 145'800'000, 0ms},
               {"zr-1.dat.wav", "zr-1.dat", 500'000, 137'500'000, 0ms}}},
    {.what = "at the end of input every prompt gives 0 and the capture is skipped silently",
     .schedule = "",
     .captures = {{"a.dat", bytes(8)}, {"b.dat", bytes(8)}},
     .arguments = {"a.dat", "b.dat"},
     .output = "\na.dat\n8 bytesSample rate (MHz): Frequency (MHz): "
               "b.dat\n8 bytesSample rate (MHz): Frequency (MHz): ",
     .exitStatus = 2},
    {.what = "answers are words: one line answers several prompts, a fraction of a hertz skips",
     .schedule = "",
     .captures = {{"a.dat", bytes(1, 1)}, {"b.dat", bytes(1, 2)}, {"c.dat", bytes(1, 3)}},
     .arguments = {"a.dat", "b.dat", "c.dat"},
     .input = "2 137.5 0.0000001 100 1\n3\n",
     .output =
         "\na.dat\n1 bytesSample rate (MHz): Frequency (MHz):  (137.5 MHz @ 2 Msps) -> a.dat.wav\n"
         ".\n"
         "b.dat\n1 bytesSample rate (MHz): Frequency (MHz): "
         "c.dat\n1 bytesSample rate (MHz): Frequency (MHz):  (3 MHz @ 1 Msps) -> c.dat.wav\n"
         ".\n",
     .waves = {{"a.dat.wav", "a.dat", 2'000'000, 137'500'000, 0ms},
               {"c.dat.wav", "c.dat", 1'000'000, 3'000'000, 0ms}},
     .exitStatus = 2},
    {.what = "the settings line shows the figures as asked, the header their whole hertz",
     .schedule = "1 0.0012345 tiny 0.0000123\n",
     .captures = {{"tiny-1.dat", bytes(8)}},
     .arguments = {"tiny-1.dat"},
     .output = "tiny: 0.0012345 MHz @ 1.23e-05 Msps\n\n"
               "tiny-1.dat\n8 bytes (0.0012345 MHz @ 1.23e-05 Msps) -> tiny-1.dat.wav\n\n",
     .waves = {{"tiny-1.dat.wav", "tiny-1.dat", 12, 1234, 166ms}}},
    {.what = "settings beyond the header's fields are refused",
     .schedule = "1 -137.5 neg 2\n1 137.5 fast 1073.741824\n1 5000 high 2\n",
     .captures = {{"neg-1.dat", bytes(4)}, {"fast-1.dat", bytes(4)}, {"high-1.dat", bytes(4)}},
     .arguments = {"neg-1.dat", "fast-1.dat", "high-1.dat"},
     .output =
         "neg: -137.5 MHz @ 2 Msps\nfast: 137.5 MHz @ 1073.74 Msps\nhigh: 5000 MHz @ 2 Msps\n\n"
         "neg-1.dat\n4 bytes\n" +
         OUT_OF_RANGE_FREQUENCY + "fast-1.dat\n4 bytes\n" + OUT_OF_RANGE_RATE +
         "high-1.dat\n4 bytes\n" + OUT_OF_RANGE_FREQUENCY,
     .exitStatus = 2},
    {.what = "an output that cannot be created",
     .schedule = "1 137.5 d 2\n",
     .captures = {{"d-1.dat", bytes(4)}},
     .directories = {"d-1.dat.wav"},
     .arguments = {"d-1.dat"},
     .output = "d: 137.5 MHz @ 2 Msps\n\n"
               "d-1.dat\n4 bytes (137.5 MHz @ 2 Msps) -> d-1.dat.wav\nFailed to create\n",
     .exitStatus = 2},
    {.what = "a longer earlier output is replaced; the same output name twice in a run is refused",
     .schedule = "1 137.5 t 2\n",
     .captures = {{"t-1.dat", bytes(40)},
                  {"t-1.dat.wav", bytes(5000, 9)},
                  {"b\\t-1.dat", bytes(48, 4)}},
     .arguments = {"t-1.dat", "b\\t-1.dat", "t-1.dat"},
     .output = "t: 137.5 MHz @ 2 Msps\n\n"
               "t-1.dat\n40 bytes (137.5 MHz @ 2 Msps) -> t-1.dat.wav\n\n"
               "b\\t-1.dat\n48 bytes (137.5 MHz @ 2 Msps) -> t-1.dat.wav\n"
               "Failed to create: an earlier capture of this run was written there\n"
               "t-1.dat\n40 bytes (137.5 MHz @ 2 Msps) -> t-1.dat.wav\n"
               "Failed to create: an earlier capture of this run was written there\n",
     .waves = {{"t-1.dat.wav", "t-1.dat", 2'000'000, 137'500'000, 0ms}},
     .exitStatus = 2},
    {.what = "keys: the title up to its last dash, or the whole title",
     .schedule = "1 10 noaa-19-pass 1\n1 20 sat 1\n1 30 noext 1\n",
     .captures = {{"noaa-19-pass-2.iq.raw", bytes(12)},
                  {"sat.raw", bytes(12)},
                  {"noext", bytes(12)}},
     .arguments = {"noaa-19-pass-2.iq.raw", "sat.raw", "noext"},
     .output = "noaa-19-pass: 10 MHz @ 1 Msps\nsat: 20 MHz @ 1 Msps\nnoext: 30 MHz @ 1 Msps\n\n"
               "noaa-19-pass-2.iq.raw\n12 bytes (10 MHz @ 1 Msps) -> noaa-19-pass-2.iq.raw.wav\n\n"
               "sat.raw\n12 bytes (20 MHz @ 1 Msps) -> sat.raw.wav\n\n"
               "noext\n12 bytes (30 MHz @ 1 Msps) -> noext.wav\n\n",
     .waves = {{"noaa-19-pass-2.iq.raw.wav", "noaa-19-pass-2.iq.raw", 1'000'000, 10'000'000, 0ms},
               {"sat.raw.wav", "sat.raw", 1'000'000, 20'000'000, 0ms},
               {"noext.wav", "noext", 1'000'000, 30'000'000, 0ms}}},
    {.what = "the stop time is the start plus frames over rate",
     .schedule = "1 137.5 slow 0.001\n",
     .captures = {{"slow-1.dat", bytes(6000)}},
     .arguments = {"slow-1.dat"},
     .output = "slow: 137.5 MHz @ 0.001 Msps\n\n"
               "slow-1.dat\n6000 bytes (137.5 MHz @ 0.001 Msps) -> slow-1.dat.wav\n\n",
     .waves = {{"slow-1.dat.wav", "slow-1.dat", 1'000, 137'500'000, 1500ms}}},
    {.what = "a dot for each 16 MiB, and one for a final byte",
     .schedule = "1 137.5 big 2\n",
     .captures = {{"big-1.dat", bytes(16 * 1024 * 1024 + 1)}},
     .arguments = {"big-1.dat"},
     .output = "big: 137.5 MHz @ 2 Msps\n\n"
               "big-1.dat\n16777217 bytes (137.5 MHz @ 2 Msps) -> big-1.dat.wav\n..\n",
     .waves = {{"big-1.dat.wav", "big-1.dat", 2'000'000, 137'500'000, 2097ms}}},
};

// The entry of the working directory that holds a file: the file itself or its first directory.
std::string topLevelName(const std::string& name) {
    // The path's own rules decide: "caps\\pass-a-0830.dat" gives "caps" where the backslash
    // separates and the whole name on POSIX. The name must be relative and not empty, since an
    // empty path has no first element to read.
    return std::filesystem::path(name).begin()->string();
}

// Holds nothing of its own: each case is a test with a scratch folder made anew, so no file passes
// from one case to the next.
class Dialogue : public testing::TestWithParam<DialogueCase> {};

// Lays out the folder, runs the program once, then checks its status, its text and its files. The
// names that may stand in the folder are gathered along the way from the schedule, captures,
// directories and waves, and compared last, so a stray or missing file fails the case even when
// the text is right.
TEST_P(Dialogue, PrintsAndWritesExactly) {
    const DialogueCase& c = GetParam();
    if (!holdsHere(c.where)) {
        GTEST_SKIP() << "the other platform's separators";
    }
    Scratch scratch;
    // An absent schedule and an empty one are different cases: with "" the file exists and the
    // program goes on to ask for the settings, while without the file it stops with status 1.
    if (c.schedule) {
        scratch.write("schedule.txt", *c.schedule);
    }
    for (const std::string& directory : c.directories) {
        std::filesystem::create_directories(scratch.path(directory));
    }
    for (const Capture& capture : c.captures) {
        // Makes "caps" for "caps/pass-a-0830.dat" where the slash separates. For a plain name the
        // parent is the scratch folder, which is already there, and the call does nothing.
        std::filesystem::create_directories(scratch.path(capture.name).parent_path());
        scratch.write(capture.name, capture.bytes);
    }
    // File systems stamp files from a coarse clock, so the window around the run is generous.
    auto before =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()) - 3s;
    testing_support::RunResult result = scratch.run(c.arguments, c.input);
    auto after =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()) + 3s;

    // The checks from here on are EXPECTs, so a wrong status does not hide the differences in text
    // and files that explain it.
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    // The progress dots are part of the text: 8 bytes print none, 1 byte prints one, 4098 bytes
    // (1024 frames and two bytes over) one, and 16777217 bytes two.
    EXPECT_EQ(result.output, testing_support::consoleText(c.output));
    std::vector<std::string> expectedNames;
    if (c.schedule) {
        expectedNames.push_back("schedule.txt");
    }
    for (const Capture& capture : c.captures) {
        expectedNames.push_back(topLevelName(capture.name));
        // An earlier output is listed among the captures too, but the run is meant to replace it,
        // so only the real captures are held to their bytes.
        if (capture.name.find(".wav") == std::string::npos) {
            EXPECT_EQ(scratch.read(capture.name), capture.bytes) << capture.name << " changed";
        }
    }
    for (const std::string& directory : c.directories) {
        expectedNames.push_back(directory);
    }
    for (const ExpectedWave& wave : c.waves) {
        expectedNames.push_back(topLevelName(wave.name));
        // Wave and source are both read back from the folder after the run, under the names the
        // program used.
        std::string written = scratch.read(wave.name);
        std::string source = scratch.read(wave.source);
        // A plain truth check, because EXPECT_EQ on the strings would print both files when they
        // differ, and the largest case is over 16 MiB.
        EXPECT_TRUE(testing_support::sameBytes(
            written,
            testing_support::expectedWave(written, source, wave.sampleRateHz, wave.frequencyHz)))
            << wave.name;
        testing_support::WaveTimes times = testing_support::readWaveTimes(written);
        EXPECT_TRUE(times.weekdaysMatch) << wave.name;
        // The captures were written before the window was opened, so its 3 s must cover that time
        // as well. Where a file system gives no birth time, the start is the last write less the
        // duration, which takes up to 2097 ms of the 3 s in these cases; a case with a longer
        // duration could fall before the window there.
        EXPECT_GE(times.start, before) << wave.name;
        EXPECT_LE(times.start, after) << wave.name;
        EXPECT_EQ(times.stop - times.start, wave.duration) << wave.name;
    }
    // A name can come up twice: "t-1.dat.wav" is both an earlier output and a wave, and "caps" can
    // hold both a capture and its output. std::unique drops only neighbours that are equal, so the
    // sort has to come first.
    std::sort(expectedNames.begin(), expectedNames.end());
    expectedNames.erase(std::unique(expectedNames.begin(), expectedNames.end()),
                        expectedNames.end());
    EXPECT_EQ(scratch.names(), expectedNames) << "the working directory holds other files";
}

// The descriptions hold spaces and punctuation, which GoogleTest does not accept in test names, so
// a case is named by its place in the table.
INSTANTIATE_TEST_SUITE_P(Cases, Dialogue, testing::ValuesIn(DIALOGUE_CASES),
                         [](const testing::TestParamInfo<DialogueCase>& info) {
                             // A case put in the middle of the table renumbers those after it,
                             // which matters to a filter such as "*case12".
                             return "case" + std::to_string(info.index);
                         });

// With no schedule in the folder, any attempt to read one would end in status 1. The capture after
// --help is there to show that it is not converted.
TEST(Help, SaysHowToUseItWithoutTheScheduleAndTouchesNothing) {
    Scratch scratch;
    scratch.write("a-1.dat", bytes(8));
    testing_support::RunResult result = scratch.run({"--help", "a-1.dat"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(
        result.output.starts_with(testing_support::consoleText("Usage: capwav CAPTURE...\n")))
        << result.output;
    // Only the opening line and a few phrases are pinned, so the rest of the help can be reworded
    // without touching the test.
    for (const char* said : {"schedule.txt", "working directory", "Exit status"}) {
        EXPECT_NE(result.output.find(said), std::string::npos) << said << " in " << result.output;
    }
    // Each converted name with its kind of sample, each on a line of its own.
    for (const char* line :
         {"\n  .cu8           unsigned 8-bit I/Q\n", "\n  .cs8           signed 8-bit I/Q\n",
          "\n  .cf32, .cfile  32-bit float I/Q\n"}) {
        // The line breaks at both ends make this match a whole line, its column spacing included,
        // and not a part of a longer one.
        EXPECT_NE(result.output.find(testing_support::consoleText(line)), std::string::npos)
            << line << " in " << result.output;
    }
    // The capture is still the only entry: neither an output nor a schedule has been made.
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"a-1.dat"});
    // -h is --help, as programs take it; a capture of that name is "./-h".
    testing_support::RunResult shortly = scratch.run({"-h"});
    EXPECT_EQ(shortly.exitStatus, 0);
    EXPECT_EQ(shortly.output, result.output);
}

// The start time: the capture's birth, unless that is later than its last write (a copy that
// kept its modification time); then the last write less the duration.
TEST(RecordingStart, TheBirthTimeOrTheLastWriteLessTheDuration) {
    using namespace std::chrono;
    // The shift is added to the present time to give the capture's last write, while its birth
    // stays at the moment the test creates it. The flag says which of the two the start must come
    // from.
    struct Case {
        const char* what;
        hours lastWriteMoved;
        bool fromBirth;
    } cases[] = {
        {"written an hour after its birth", 1h, true},
        {"a copy whose last write is an hour before its birth", -1h, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        // 0.001 Msps is 1000 Hz, so the 4096 bytes below are 1024 frames and last 1024 ms: long
        // enough that a start which leaves the duration out is plainly wrong.
        scratch.write("schedule.txt", "1 137.5 slow 0.001\n");
        scratch.write("slow-1.dat", bytes(4096));
        auto now = floor<seconds>(system_clock::now());
        auto lastWrite = now + c.lastWriteMoved;
        // The file clock may count from another epoch than the system clock, so the time is
        // carried over as a distance from now. The two clocks are read a moment apart, so the
        // stamp can miss the whole second by a little.
        std::filesystem::last_write_time(
            scratch.path("slow-1.dat"),
            std::filesystem::file_time_type::clock::now() + (lastWrite - system_clock::now()));
        // Reads back the stamps the file really has, through the same platform layer the
        // end-to-end test links, because the file system may round them; the exact comparison
        // below uses these and not lastWrite.
        platform::FileTimes stamped =
            platform::systemDisk().openInput(scratch.path("slow-1.dat").string()).source->times();
        // The last write was moved an hour ahead, so a birth equal to it cannot be the file's own.
        // The other case needs no such check, as its start comes from the last write with or
        // without a birth time.
        if (c.fromBirth && (!stamped.created || *stamped.created == stamped.modified)) {
            GTEST_SKIP() << "this file system reports no birth time of its own";
        }
        auto before = floor<milliseconds>(system_clock::now()) - 3s;
        // An ASSERT, since without a converted file there are no times to read.
        ASSERT_EQ(scratch.run({"slow-1.dat"}).exitStatus, 0);
        auto after = floor<milliseconds>(system_clock::now()) + 3s;
        testing_support::WaveTimes times =
            testing_support::readWaveTimes(scratch.read("slow-1.dat.wav"));
        EXPECT_EQ(times.stop - times.start, 1024ms);
        // In the first case the last write less the duration would lie almost an hour past the
        // window, so a start inside it can only come from the birth.
        if (c.fromBirth) {
            EXPECT_GE(times.start, before);
            EXPECT_LE(times.start, after);
        } else {
            // Here the birth is an hour after the last write and is passed over. The result is
            // exact, with no window, because both terms are known: a last write of 12:00:00.000
            // gives a start of 11:59:58.976.
            EXPECT_EQ(times.start, stamped.modified - 1024ms);
        }
    }
}

}  // namespace
