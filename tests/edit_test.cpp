// capwav-edit, run in scratch folders: what it prints and the recordings it makes, byte for byte.
// The expected files are laid out here by hand from the inputs' bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing_support::Scratch;
using Instant = sys_time<milliseconds>;

// The odd 750 ms make a dropped or rounded fraction show: the plain copy's name has 173602Z, cut
// down to the second, and the clock time 17:36:03 falls 250 ms in, on frame 250.
const Instant START = Instant{sys_days{2026y / 12 / 22}} + 17h + 36min + 2s + 750ms;
// One frame lasts 1 ms, so frame numbers and millisecond offsets are the same figure throughout
// these tests.
constexpr std::uint32_t RATE = 1000;
constexpr std::uint32_t FREQUENCY = 137'500'000;

using testing_support::le16;
using testing_support::le32;

// capwav's layout at this file's rate and frequency.
std::string capwavWave(std::string_view data, Instant start, Instant stop) {
    return testing_support::capwavWave(data, RATE, FREQUENCY, start, stop);
}

Instant after(Instant start, std::uint64_t frames) {
    return start + milliseconds{frames * 1000 / RATE};
}

// What `frames` frames of data from `first` of `data` make, capwav's way.
std::string spanOf(std::string_view data, std::uint64_t first, std::uint64_t frames) {
    // A frame is 4 bytes, hence the factor on both substr arguments: frames 1500 to 3500 are bytes
    // 6000 to 14000. The span must lie within `data`, because substr shortens an overlong count
    // while the stop time would still follow `frames`.
    Instant start = after(START, first);
    return capwavWave(data.substr(4 * first, 4 * frames), start, after(start, frames));
}

const std::string DATA = testing_support::capturePattern(40'000, 21);  // 10 s at 1000 Hz
const std::string REC = capwavWave(DATA, START, after(START, 10'000));

struct EditCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string console;
    std::vector<std::pair<std::string, std::string>> files;  // names and whole contents
    int exitStatus = 0;
};

// GoogleTest finds this by the argument's type; without it a failing case would be shown as raw
// bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.what;
}

// A 44-byte header with nothing between the format and the data. The RIFF size leaves out its own
// first 8 bytes: 36 more of header plus 40,000 of data make 40,036.
const std::string PLAIN_HEADER = "RIFF" + le32(40'036) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
                                 le32(RATE) + le32(RATE * 4) + le16(4) + le16(16) + "data" +
                                 le32(40'000);

// A position in seconds times 1000 is a frame, and a leading plus counts from the first position:
// 1.5 with +2 gives frames 1500 to 3500. 17:36:12.749 is 9999 ms in and leaves one frame before
// the end. The refused cut starts inside the recording at 9 and ends outside it at 11, and it is
// not shortened to fit.
const EditCase EDIT_CASES[] = {
    {"cut by seconds into a name of one's own",
     {"cut", "rec.wav", "1.5", "+2", "-o", "part.wav"},
     "part.wav: 2026-12-22T17:36:04.250Z to 2026-12-22T17:36:06.250Z, 2000 frames, RIFF\n",
     {{"part.wav", spanOf(DATA, 1500, 2000)}}},
    {"cut by clock times, to the last frame",
     {"cut", "rec.wav", "17:36:03", "end"},
     "rec.cut.wav: 2026-12-22T17:36:03.000Z to 2026-12-22T17:36:12.750Z, 9750 frames, RIFF\n",
     {{"rec.cut.wav", spanOf(DATA, 250, 9750)}}},
    {"cut by date and time, options before the operands",
     {"cut", "-o", "x.wav", "--", "rec.wav", "2026-12-22T17:36:12.749Z", "end"},
     "x.wav: 2026-12-22T17:36:12.749Z to 2026-12-22T17:36:12.750Z, 1 frame, RIFF\n",
     {{"x.wav", spanOf(DATA, 9999, 1)}}},
    {"a cut that the recording does not hold",
     {"cut", "rec.wav", "9", "11"},
     "rec.wav: cannot cut from 9 to 11: TO is past the end; it runs from "
     "2026-12-22T17:36:02.750Z to 2026-12-22T17:36:12.750Z (0 to 10.000 s)\n",
     {},
     1},
    {"split by duration",
     {"split", "rec.wav", "--every", "4"},
     "rec.part1.wav: 2026-12-22T17:36:02.750Z to 2026-12-22T17:36:06.750Z, 4000 frames, RIFF\n"
     "rec.part2.wav: 2026-12-22T17:36:06.750Z to 2026-12-22T17:36:10.750Z, 4000 frames, RIFF\n"
     "rec.part3.wav: 2026-12-22T17:36:10.750Z to 2026-12-22T17:36:12.750Z, 2000 frames, RIFF\n",
     {{"rec.part1.wav", spanOf(DATA, 0, 4000)},
      {"rec.part2.wav", spanOf(DATA, 4000, 4000)},
      {"rec.part3.wav", spanOf(DATA, 8000, 2000)}}},
    {"a plain copy for fixed-header players",
     {"plain", "rec.wav"},
     "rec_20261222_173602Z_137500000Hz.wav: 2026-12-22T17:36:02.750Z to "
     "2026-12-22T17:36:12.750Z, 10000 frames, RIFF\n",
     {{"rec_20261222_173602Z_137500000Hz.wav", PLAIN_HEADER + DATA}}},
    {"mend: nothing to mend", {"mend", "rec.wav"}, "rec.wav: not needed\n", {}},
};

class Edit : public testing::TestWithParam<EditCase> {};

TEST_P(Edit, PrintsAndWritesExactly) {
    const EditCase& c = GetParam();
    Scratch scratch;
    scratch.write("rec.wav", REC);
    testing_support::RunResult result = scratch.runEdit(c.arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.output, testing_support::consoleText(c.console));
    scratch.expectHolds({{"rec.wav", REC}}, c.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, Edit, testing::ValuesIn(EDIT_CASES),
                         [](const testing::TestParamInfo<EditCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // descriptions cannot serve. The index shifts when a row is put in
                             // above.
                             return "case" + std::to_string(info.index);
                         });

// Three recordings, one after the other, joined; then split and joined back.
TEST(EditJoin, ConsecutiveRecordingsAndSplitPartsJoinBack) {
    Scratch scratch;
    // The three spans meet exactly, at frames 3000 and 6000, so each stop time is the next one's
    // start and the joined file can equal REC, header and all.
    scratch.write("a.wav", spanOf(DATA, 0, 3000));
    scratch.write("b.wav", spanOf(DATA, 3000, 3000));
    scratch.write("c.wav", spanOf(DATA, 6000, 4000));
    testing_support::RunResult joined =
        scratch.runEdit({"join", "-o", "all.wav", "a.wav", "b.wav", "c.wav"});
    EXPECT_EQ(joined.exitStatus, 0);
    EXPECT_EQ(joined.output, testing_support::consoleText(
                                 "all.wav: 2026-12-22T17:36:02.750Z to 2026-12-22T17:36:12.750Z, "
                                 "10000 frames, RIFF\n"));
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("all.wav"), REC));

    scratch.write("rec.wav", REC);
    // The limit covers the whole file. Four parts for 40,000 data bytes come to 10,000 each, which
    // leaves 218 bytes for the rest. The join below names exactly four parts, so a longer DATA
    // needs a new limit.
    ASSERT_EQ(scratch.runEdit({"split", "rec.wav", "--size", "10218"}).exitStatus, 0);  // 4 parts
    testing_support::RunResult back =
        scratch.runEdit({"join", "-o", "back.wav", "rec.part1.wav", "rec.part2.wav",
                         "rec.part3.wav", "rec.part4.wav"});
    EXPECT_EQ(back.exitStatus, 0) << back.output;
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("back.wav"), REC));

    // A gap of more than a second between two recordings is refused, and nothing is written.
    scratch.write("late.wav", capwavWave(DATA.substr(0, 400), after(START, 3000) + 2s,
                                         after(START, 3100) + 2s));
    testing_support::RunResult gap =
        scratch.runEdit({"join", "-o", "gap.wav", "a.wav", "late.wav"});
    EXPECT_EQ(gap.exitStatus, 1);
    EXPECT_EQ(gap.output,
              testing_support::consoleText(
                  "cannot join: late.wav starts 2.000 s after a.wav stops (more than 1 s)\n"));
    EXPECT_FALSE(scratch.exists("gap.wav"));
}

// A recorder that never wrote its data size: mended into a whole copy, as capwav-info does.
TEST(EditMend, AWholeCopyOfWhatTheFileHolds) {
    Scratch scratch;
    std::string recorded = testing_support::recorderHeader(0) + DATA.substr(0, 1002);
    scratch.write("rec.wav", recorded);
    testing_support::RunResult result = scratch.runEdit({"mend", "rec.wav"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, testing_support::consoleText(
                                 "rec.mended.wav: no auxi, 250 frames, RIFF, the last 2 bytes left "
                                 "out: less than a frame\n"));
    // 1002 bytes are 250 frames and 2 bytes over. The mended header has to count the whole frames
    // only, so 1000.
    std::string expected = testing_support::recorderHeader(1000) + DATA.substr(0, 1000);
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("rec.mended.wav"), expected));
}

// Interrupted between two parts of a split: the parts written stay whole, the one under way
// leaves nothing, and no temporary file is left.
TEST(EditInterrupted, LeavesWholePartsAndNothingElse) {
    // A multiple of 4, so each part ends on a whole frame. Three of them are 805,306,368 bytes,
    // which still fits the header's 32-bit size.
    constexpr std::uint64_t PART = 256 * 1024 * 1024;
    Scratch scratch;
    {
        // The inner block closes the stream, so the header is written out before the file is
        // stretched and read.
        std::ofstream file(scratch.path("big.wav"), std::ios::binary);
        file << testing_support::recorderHeader(static_cast<std::uint32_t>(3 * PART));
    }
    fs::resize_file(scratch.path("big.wav"), 44 + 3 * PART);  // sparse: quick to make
    std::unique_ptr<testing_support::RunningProgram> running =
        scratch.startEdit({"split", "big.wav", "--size", std::to_string(44 + PART)});
    // Only once the first part is announced does the interruption test anything; earlier there
    // would be no whole part to keep.
    ASSERT_TRUE(running->waitForOutput("big.part1.wav: "));
    running->stop(testing_support::Stop::interrupt);
    testing_support::RunResult result = running->finish();
    // Listed after finish(), when the program can no longer add or remove files. Part 2 may be
    // there or not, depending on when the interruption arrives, but a half-written file fails by
    // its name or by its size.
    for (const std::string& name : scratch.names()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(name == "big.wav" || name.starts_with("big.part")) << "left behind";
        if (name != "big.wav") {
            EXPECT_EQ(fs::file_size(scratch.path(name)), 44 + PART) << "not whole";
        }
    }
    EXPECT_TRUE(scratch.exists("big.part1.wav"));
    // With no signal reported, the split may have run to its end before the interruption took
    // hold, and then a third part is in order.
    if (result.signal != 0) {
        EXPECT_FALSE(scratch.exists("big.part3.wav")) << "a part appeared after the interruption";
    }
}

}  // namespace
