// A default name never replaces a file: every verb that makes one is refused, saying how to replace
// it, before it reads a sample or writes anything; -o (or --replace) then replaces it.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/process.h"
#include "tests/scratch.h"

namespace {

using namespace std::chrono;
using testing_support::Scratch;

// A whole second, because the default names of plain and export spell it out to the second:
// 20261222_080000Z. Changing it, or the centre in REC, means changing the names and refusals in
// NAME_CASES too.
const sys_time<milliseconds> START = sys_days{2026y / 12 / 22} + 8h;
constexpr std::uint32_t RATE = 96'000;
// 9600 frames of 4 bytes at 96,000 a second last 0.1 s, which is why the stop is START + 100ms.
// Splitting every 0.05 s therefore gives two parts, and an offset of 10k from the centre of
// 137,500,000 Hz gives the name 137510000Hz.
const std::string REC = testing_support::capwavWave(testing_support::capturePattern(9600 * 4, 5),
                                                    RATE, 137'500'000, START, START + 100ms);
// Not a recording, so no verb could write these bytes itself: finding them afterwards means the
// file was kept, and finding others means it was replaced.
const std::string MINE = "the user's own file";

// One command line, run twice in the same folder: first as it stands, to be refused, then with
// `replacing` added, to succeed.
struct NameCase {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::string> taken;  // made before the run, each holding MINE
    // The whole output but for its newline, compared exactly, so a progress or result line printed
    // before the refusal fails the case.
    std::string refusal;
    std::vector<std::string> replacing;  // what, added to `arguments`, replaces them
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase; without it a failure would show the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.what;
}

// Where a run makes several files, only a later one is taken: pass.part2.wav, or the channel at
// +10k. The refusal must then come before the first is written. The one-channel extract is told of
// -o but replaced with --replace, so both ways are tried. For --sigmf, -o takes the base name,
// pass, and not the name of the file in the way.
const NameCase NAME_CASES[] = {
    {"cut",
     {"cut", "pass.wav", "0", "0.05"},
     {"pass.cut.wav"},
     "pass.cut.wav exists; give -o pass.cut.wav to replace it",
     {"-o", "pass.cut.wav"}},
    {"split's second part",
     {"split", "pass.wav", "--every", "0.05"},
     {"pass.part2.wav"},
     "pass.part2.wav exists; give --replace to replace it",
     {"--replace"}},
    {"plain",
     {"plain", "pass.wav"},
     {"pass_20261222_080000Z_137500000Hz.wav"},
     "pass_20261222_080000Z_137500000Hz.wav exists; give --replace to replace it",
     {"--replace"}},
    {"extract, one channel",
     {"extract", "pass.wav", "--offset", "0", "--width", "10k"},
     {"pass.137500000Hz.wav"},
     "pass.137500000Hz.wav exists; give -o pass.137500000Hz.wav to replace it",
     {"--replace"}},
    {"extract, the second of two channels",
     {"extract", "pass.wav", "--offset", "-10k", "--offset", "10k", "--width", "5k"},
     {"pass.137510000Hz.wav"},
     "pass.137510000Hz.wav exists; give --replace to replace it",
     {"--replace"}},
    {"demod",
     {"demod", "pass.wav", "--offset", "0", "--mode", "am"},
     {"pass.137500000Hz.am.wav"},
     "pass.137500000Hz.am.wav exists; give -o pass.137500000Hz.am.wav to replace it",
     {"-o", "pass.137500000Hz.am.wav"}},
    {"export, raw",
     {"export", "pass.wav"},
     {"pass_20261222_080000Z_137500000Hz_96000sps.cs16"},
     "pass_20261222_080000Z_137500000Hz_96000sps.cs16 exists; give -o "
     "pass_20261222_080000Z_137500000Hz_96000sps.cs16 to replace it",
     {"-o", "pass_20261222_080000Z_137500000Hz_96000sps.cs16"}},
    {"export, a hand-annotated metadata file alone",
     {"export", "pass.wav", "--sigmf"},
     {"pass.sigmf-meta"},
     "pass.sigmf-meta exists; give -o pass to replace it",
     {"-o", "pass"}},
    {"export, an archive",
     {"export", "pass.wav", "--archive"},
     {"pass.sigmf"},
     "pass.sigmf exists; give -o pass.sigmf to replace it",
     {"-o", "pass.sigmf"}},
    {"import",
     {"import", "pass.cs16", "--rate", "96k", "--freq", "137.5M"},
     {"pass.cs16.wav"},
     "pass.cs16.wav exists; give -o pass.cs16.wav to replace it",
     {"-o", "pass.cs16.wav"}},
};

class DefaultName : public testing::TestWithParam<NameCase> {};

TEST_P(DefaultName, IsNeverReplacedWithoutBeingAsked) {
    const NameCase& c = GetParam();
    Scratch scratch;
    scratch.write("pass.wav", REC);
    // The last 38,400 bytes of REC, as many as its samples take, give import a raw file to read.
    scratch.write("pass.cs16", REC.substr(REC.size() - 9600 * 4));
    for (const std::string& name : c.taken) {
        scratch.write(name, MINE);
    }
    // Taken once the inputs and the taken files are in place, so the comparison after the run
    // shows a new file as well as a changed one.
    Scratch::Files before = scratch.files();
    testing_support::RunResult refused = scratch.runEdit(c.arguments);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.output, testing_support::consoleText(c.refusal + "\n"));
    EXPECT_TRUE(scratch.files() == before) << "a file was written or changed";

    // The refused run left the folder as it was, so this one meets the same taken files and
    // differs only in the added arguments.
    std::vector<std::string> replacing = c.arguments;
    replacing.insert(replacing.end(), c.replacing.begin(), c.replacing.end());
    testing_support::RunResult replaced = scratch.runEdit(replacing);
    EXPECT_EQ(replaced.exitStatus, 0) << replaced.output;
    for (const std::string& name : c.taken) {
        // Shows only that the user's bytes are gone; what the verb wrote in their place is not
        // checked here.
        EXPECT_NE(scratch.read(name), MINE) << name;
    }
}

// The prefix makes this suite Cases/DefaultName, with tests numbered 0 to 9 in the table's order,
// apart from the plain DefaultName suite of the test below.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultName, testing::ValuesIn(NAME_CASES));

// Each file of a mend on its own: one whose mended copy exists is refused, the others mended.
TEST(DefaultName, AMendedCopyIsKeptByMendAndByCapwavInfo) {
    Scratch scratch;
    // 400 bytes at 4 a frame are the 100 frames in the line expected for a.wav.
    const std::string unsized = testing_support::recorderHeader(0) + std::string(400, '\x21');
    scratch.write("a.wav", unsized);
    scratch.write("b.wav", unsized);
    scratch.write("b.mended.wav", MINE);
    testing_support::RunResult mend = scratch.runEdit({"mend", "a.wav", "b.wav"});
    // One refused file is enough for a status of 1, even though a.wav was mended in the same run.
    EXPECT_EQ(mend.exitStatus, 1);
    EXPECT_EQ(mend.output,
              testing_support::consoleText("a.mended.wav: no auxi, 100 frames, RIFF\n"
                                           "b.mended.wav exists; give --replace to replace it\n"));
    EXPECT_EQ(scratch.read("b.mended.wav"), MINE);

    testing_support::RunResult info = scratch.runInfo({"--mend", "b.wav"});
    EXPECT_EQ(info.exitStatus, 1);
    // Only the end is compared, since capwav-info prints its report on the file before the mend
    // line.
    EXPECT_TRUE(info.output.ends_with(testing_support::consoleText(
        "  mend: b.mended.wav exists; give --replace to replace it\n")))
        << info.output;
    EXPECT_EQ(scratch.read("b.mended.wav"), MINE);
    EXPECT_EQ(scratch.runInfo({"--mend", "--replace", "b.wav"}).exitStatus, 0);
    // Both sources hold the same bytes, so the copy that mend made of a.wav is what the replaced
    // b.mended.wav must equal.
    EXPECT_EQ(scratch.read("b.mended.wav"), scratch.read("a.mended.wav"));
    // Without --mend there is nothing to replace: a usage error, 2, and not the 1 of a name
    // already taken.
    EXPECT_EQ(scratch.runInfo({"--replace", "b.wav"}).exitStatus, 2);
}

}  // namespace
