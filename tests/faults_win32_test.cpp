// Windows only: a capture that another program holds open cannot be opened (capwav shares
// nothing, even with a holder that shares everything), and schedules in the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/scratch.h"

namespace {

TEST(Faults, CaptureHeldOpenByAnotherProgram) {
    testing_support::Scratch scratch;
    const std::string capture = testing_support::capturePattern(64);
    scratch.write("schedule.txt", "1 137.5 held 2\n");
    scratch.write("held-1.dat", capture);
    HANDLE holder = ::CreateFileW(scratch.path("held-1.dat").wstring().c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    testing_support::RunResult held = scratch.run({"held-1.dat"});
    ::CloseHandle(holder);
    EXPECT_EQ(held.exitStatus, 2);
    EXPECT_EQ(held.output, testing_support::consoleText("held: 137.5 MHz @ 2 Msps\n\n"
                                                        "held-1.dat\nFailed to open\n"));
    EXPECT_FALSE(scratch.exists("held-1.dat.wav"));
    EXPECT_EQ(scratch.read("held-1.dat"), capture);
}

// A schedule saved in the ANSI code page names "Zürich" with byte FC; it must match the capture of
// that Unicode name and echo as itself.
TEST(Schedules, AnAnsiScheduleMatchesAUnicodeCaptureName) {
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the test's bytes are Windows-1252; this system's ANSI code page is "
                     << ::GetACP();
    }
    testing_support::Scratch scratch;
    scratch.write("schedule.txt", "1 137.5 Z\xFCrich 2\r\n");
    const std::string name = "Z\xC3\xBCrich-1.dat";  // UTF-8, as capwav takes its arguments
    const std::string capture = testing_support::capturePattern(64);
    std::ofstream(scratch.work() / std::filesystem::path(u8"Z\u00FCrich-1.dat"), std::ios::binary)
        << capture;
    testing_support::RunResult result = scratch.run({name});
    EXPECT_EQ(result.output, testing_support::consoleText(
                                 "Z\xC3\xBCrich: 137.5 MHz @ 2 Msps\n\n" + name +
                                 "\n64 bytes (137.5 MHz @ 2 Msps) -> " + name + ".wav\n\n"));
    EXPECT_TRUE(
        std::filesystem::exists(scratch.work() / std::filesystem::path(u8"Z\u00FCrich-1.dat.wav")));
}

}  // namespace
