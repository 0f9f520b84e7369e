// capwav-edit stopped by a signal at a chosen step, the cue a call it makes (strace delivers the
// signal as the call is made): it says which output was interrupted and ends by the signal, and
// leaves the earlier files, or the new ones whole; a SigMF pair never stands half replaced.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "tests/process.h"
#include "tests/scratch.h"

namespace {

using namespace std::chrono;
using testing_support::Scratch;

const sys_time<milliseconds> START = sys_days{2026y / 12 / 22} + 8h;
const std::string REC = testing_support::capwavWave(testing_support::capturePattern(9600 * 4, 8),
                                                    96'000, 137'500'000, START, START + 100ms);
const std::string EARLIER_DATA = "the earlier data";
const std::string EARLIER_META = "{\"the earlier\": \"metadata\"}";

struct SignalCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* cue;  // the call the signal comes with, and which of them
    bool earlier;     // whether an earlier pair stands under the names
    bool newStands;   // whether the new output stands afterwards
    std::string said;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.what;
}

const std::vector<std::string> PAIR = {"export", "pass.wav", "--sigmf", "-o", "pass"};

const SignalCase SIGNAL_CASES[] = {
    {"a pair while its data is written", PAIR, "fallocate:when=1", false, false,
     "pass.sigmf-data: interrupted\n"},
    {"a pair over an earlier one while its data is written", PAIR, "fallocate:when=1", true, false,
     "pass.sigmf-data: interrupted\n"},
    {"a pair over an earlier one as its data is flushed", PAIR, "fdatasync:when=1", true, true,
     "pass.sigmf-data: interrupted\n"},
    {"a pair over an earlier one as its data is placed", PAIR, "rename:when=1", true, true,
     "pass.sigmf-data: interrupted\n"},
    {"a pair as its metadata is flushed", PAIR, "fdatasync:when=2", false, true,
     "pass.sigmf-data: interrupted\n"},
    {"a cut",
     {"cut", "pass.wav", "0", "end", "-o", "pass.cut.wav"},
     "fallocate:when=1",
     false,
     false,
     "pass.cut.wav: interrupted\n"},
    {"an extract",
     {"extract", "pass.wav", "--offset", "0", "--width", "10k", "-o", "pass.ch.wav"},
     "fallocate:when=1",
     false,
     false,
     "pass.ch.wav: interrupted\n"},
    {"a demod",
     {"demod", "pass.wav", "--offset", "0", "--mode", "am", "-o", "pass.am.wav"},
     "fallocate:when=1",
     false,
     false,
     "pass.am.wav: interrupted\n"},
};

class EditSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EditSignal, SaysSoAndLeavesTheEarlierFilesOrTheNewOnesWhole) {
    const SignalCase& c = GetParam();
    if (std::system("command -v strace > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs strace to deliver a signal at a call";
    }
    Scratch scratch;
    scratch.write("pass.wav", REC);
    if (c.earlier) {
        scratch.write("pass.sigmf-data", EARLIER_DATA);
        scratch.write("pass.sigmf-meta", EARLIER_META);
    }
    Scratch::Files before = scratch.files();
    std::vector<std::string> arguments = {"-o", "/dev/null", "-e",
                                          std::string("inject=") + c.cue + ":signal=SIGINT",
                                          testing_support::editProgramUnderTest().string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    testing_support::RunResult result =
        testing_support::runProgram("/usr/bin/strace", arguments, scratch.options());
    EXPECT_EQ(result.signal, SIGINT) << result.output;
    EXPECT_EQ(result.output, c.said);
    if (!c.newStands) {
        EXPECT_TRUE(scratch.files() == before) << "something of the interrupted output is left";
        return;
    }
    // The whole new pair: the same bytes as a run that nothing stopped.
    Scratch whole;
    whole.write("pass.wav", REC);
    ASSERT_EQ(whole.runEdit(c.arguments).exitStatus, 0);
    EXPECT_EQ(scratch.names(), whole.names());
    EXPECT_TRUE(scratch.read("pass.sigmf-data") == whole.read("pass.sigmf-data"));
    // The metadata names its start and recorder alike, whatever the run.
    EXPECT_EQ(scratch.read("pass.sigmf-meta"), whole.read("pass.sigmf-meta"));
}

INSTANTIATE_TEST_SUITE_P(Cases, EditSignal, testing::ValuesIn(SIGNAL_CASES));

}  // namespace
