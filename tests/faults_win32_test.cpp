// Windows: a capture that another program holds open cannot be opened (capwav shares nothing,
// even with a holder that shares everything), and is left as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/scratch.h"

namespace {

TEST(Faults, CaptureHeldOpenByAnotherProgram) {
    testing_support::Scratch scratch;
    const std::string capture = testing_support::capturePattern(64);
    scratch.write("schedule.txt", "1 137.5 held 2\n");
    scratch.write("held-1.dat", capture);
    HANDLE holder = ::CreateFileW(scratch.path("held-1.dat").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    testing_support::RunResult held = scratch.run({"held-1.dat"});
    ::CloseHandle(holder);
    EXPECT_EQ(held.exitStatus, 0);
    EXPECT_EQ(held.output, testing_support::consoleText("held: 137.5 MHz @ 2 Msps\n\n"
                                                        "held-1.dat\nFailed to open\n"));
    EXPECT_FALSE(scratch.exists("held-1.dat.wav"));
    EXPECT_EQ(scratch.read("held-1.dat"), capture);
}

}  // namespace
