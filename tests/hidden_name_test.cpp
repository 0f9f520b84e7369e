// Where /proc is hidden, no unnamed temporary file can be linked in, and outputs are written under
// a hidden name instead: a failure part-way must remove that name too. Hiding /proc needs root.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/scratch.h"

namespace {

TEST(HiddenName, AFullDiskMidPayloadLeavesNoHiddenFile) {
    if (::geteuid() != 0) {
        const char* ci = std::getenv("CI");
        if (ci && std::string_view(ci) == "true") {
            FAIL() << "CI must run this test as root";
        }
        GTEST_SKIP() << "hiding /proc needs root";
    }
    testing_support::Scratch scratch;
    const std::string capture = testing_support::capturePattern(4 * 1024 * 1024 + 5);
    const std::string earlier = testing_support::capturePattern(300, 7);
    scratch.write("schedule.txt", "1 137.5 cap 2\n");
    scratch.write("cap-1.dat", capture);
    scratch.write("cap-1.dat.wav", earlier);
    testing_support::RunOptions options = scratch.options();
    options.withoutProc = true;
    options.fileSizeLimit = 1024 * 1024 + 3;
    testing_support::RunResult result =
        testing_support::runProgram(CAPWAV_PROGRAM, {"cap-1.dat"}, options);
    ASSERT_NE(result.exitStatus, 125) << "/proc could not be hidden";
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.output,
              "cap: 137.5 MHz @ 2 Msps\n\ncap-1.dat\n4194309 bytes (137.5 MHz @ 2 Msps) "
              "-> cap-1.dat.wav\nFailed to write\n");
    EXPECT_EQ(scratch.names(),
              (std::vector<std::string>{"cap-1.dat", "cap-1.dat.wav", "schedule.txt"}));
    EXPECT_EQ(scratch.read("cap-1.dat.wav"), earlier);
}

}  // namespace
