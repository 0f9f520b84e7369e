// Runs that stop part-way, or that race each other: afterwards the output's name holds the earlier
// file or a complete new one, never a part, and no temporary file is left.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <tuple>

#include "platform/file.h"
#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Scratch;
using testing_support::Stop;

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
// Long enough that the copy is still under way when the first dot has been seen; sparse, so it
// costs nothing to make.
constexpr std::uint64_t LONG_CAPTURE = 2 * GIB;

const std::string EARLIER = testing_support::capturePattern(500, 3);

void makeSparse(const fs::path& path, std::uint64_t length) {
    std::ofstream(path, std::ios::binary) << "head";
    fs::resize_file(path, length);
}

struct StopCase {
    const char* what;
    Stop how;
    bool earlier;      // whether an output of that name exists from before
    bool withoutProc;  // where no unnamed temporary file can be linked in: a hidden name is used
    bool leavesTemporary = false;  // only an uncatchable kill may leave the hidden name behind
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.what;
}

const StopCase STOP_CASES[] = {
    {"Ctrl-C", Stop::interrupt, false, false},
    {"Ctrl-C over an earlier output", Stop::interrupt, true, false},
    {"terminate", Stop::terminate, false, false},
    {"terminate over an earlier output", Stop::terminate, true, false},
    {"hang-up over an earlier output", Stop::hangUp, true, false},
    {"standard output closed over an earlier output", Stop::closeOutput, true, false},
    {"kill", Stop::kill, false, false},
    {"kill over an earlier output", Stop::kill, true, false},
    {"Ctrl-C with a hidden temporary name", Stop::interrupt, true, true},
    {"hang-up with a hidden temporary name", Stop::hangUp, false, true},
    {"terminate with a hidden temporary name", Stop::terminate, false, true},
    {"standard output closed with a hidden temporary name", Stop::closeOutput, false, true},
    {"kill with a hidden temporary name", Stop::kill, true, true, true},
};

class Interrupted : public testing::TestWithParam<StopCase> {};

TEST_P(Interrupted, LeavesTheEarlierOutputOrNothing) {
    const StopCase& c = GetParam();
    if (!testing_support::canStop(c.how)) {
        GTEST_SKIP() << "this platform cannot stop a program that way";
    }
    Scratch scratch;
    if (std::filesystem::space(scratch.work()).available < LONG_CAPTURE + GIB) {
        GTEST_SKIP() << "needs room for a " << LONG_CAPTURE / GIB << " GiB output";
    }
    scratch.write("schedule.txt", "1 137.5 long 2\n");
    makeSparse(scratch.path("long-1.dat"), LONG_CAPTURE);
    if (c.earlier) {
        scratch.write("long-1.dat.wav", EARLIER);
    }
    testing_support::RunOptions options = scratch.options();
    options.withoutProc = c.withoutProc;
    std::unique_ptr<testing_support::RunningProgram> program =
        scratch.start({"long-1.dat"}, options);
    if (!program->waitForOutput("long-1.dat.wav" + testing_support::consoleText("\n") + ".")) {
        if (c.withoutProc && program->finish().exitStatus == 125) {
            GTEST_SKIP() << "hiding /proc needs the right to make a mount namespace";
        }
        FAIL() << "the copy never showed its first dot";
    }
    program->stop(c.how);
    testing_support::RunResult result = program->finish();
    EXPECT_NE(result.exitStatus, 0) << "the run went on to the end";
    EXPECT_EQ(result.signal, testing_support::signalEnding(c.how))
        << "it did not end as the signal would";

    std::vector<std::string> expected = {"long-1.dat", "schedule.txt"};
    if (c.earlier) {
        expected.push_back("long-1.dat.wav");
        EXPECT_EQ(scratch.read("long-1.dat.wav"), EARLIER) << "the earlier output was touched";
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> names = scratch.names();
    if (c.leavesTemporary) {
        std::erase_if(names,
                      [](const std::string& name) { return name.starts_with(".long-1.dat.wav."); });
    }
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupted, testing::ValuesIn(STOP_CASES),
                         [](const testing::TestParamInfo<StopCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// Two runs at once on captures of the same file name: the output is one of them, whole.
TEST(Racing, TwoRunsOnOneOutputNameLeaveOneCompleteConversion) {
    const std::string first = testing_support::capturePattern(24 * 1024 * 1024, 11);
    const std::string second = testing_support::capturePattern(24 * 1024 * 1024 + 4, 12);
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        Scratch scratch;
        scratch.write("schedule.txt", "1 137.5 x 2\n");
        fs::create_directories(scratch.path("a"));
        fs::create_directories(scratch.path("b"));
        std::string separator(1, platform::directorySeparators().front());
        scratch.write("a/x-1.dat", first);
        scratch.write("b/x-1.dat", second);
        auto one = scratch.start({"a" + separator + "x-1.dat"}, scratch.options());
        auto other = scratch.start({"b" + separator + "x-1.dat"}, scratch.options());
        // Each run saw its own conversion through, whichever was placed last.
        for (auto [run, capture, name] :
             {std::tuple{one.get(), &first, "a"}, {other.get(), &second, "b"}}) {
            testing_support::RunResult result = run->finish();
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.output, testing_support::consoleText(
                                         "x: 137.5 MHz @ 2 Msps\n\n" + std::string(name) +
                                         separator + "x-1.dat\n" + std::to_string(capture->size()) +
                                         " bytes (137.5 MHz @ 2 Msps) -> x-1.dat.wav\n.\n"));
        }
        std::string written = scratch.read("x-1.dat.wav");
        std::string payload = written.substr(std::min<std::size_t>(written.size(), 218));
        bool isFirst = payload.size() == first.size();
        EXPECT_TRUE(testing_support::sameBytes(
            written, testing_support::expectedWave(written, isFirst ? first : second, 2'000'000,
                                                   137'500'000)));
        EXPECT_EQ(scratch.names(),
                  (std::vector<std::string>{"a", "b", "schedule.txt", "x-1.dat.wav"}));
    }
}

}  // namespace
