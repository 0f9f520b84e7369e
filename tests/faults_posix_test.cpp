// Faults a user's machine can throw at capwav, made real on Linux: a full disk, a capture that
// yields fewer bytes than its length, captures that are not files, an output name that leads back
// to the capture, and schedules that cannot be read. Nothing may be lost: every input stays as it
// was, and no incomplete output is left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::Scratch;

const std::string CAPTURE = testing_support::capturePattern(4 * 1024 * 1024 + 5);
const std::string SMALL = testing_support::capturePattern(40, 2);

// A schedule, one large capture "cap-1.dat" and one small "next-1.dat" to show the run goes on.
void prepare(const Scratch& scratch) {
    scratch.write("schedule.txt", "1 137.5 cap 2\n1 145.8 next 2\n");
    scratch.write("cap-1.dat", CAPTURE);
    scratch.write("next-1.dat", SMALL);
}

std::string line2(const std::string& name, std::size_t length, const char* settings) {
    return name + "\n" + std::to_string(length) + " bytes (" + settings + ") -> " + name + ".wav\n";
}

const std::string ECHO = "cap: 137.5 MHz @ 2 Msps\nnext: 145.8 MHz @ 2 Msps\n\n";
const std::string NEXT_CONVERTED = line2("next-1.dat", 40, "145.8 MHz @ 2 Msps") + "\n";

void expectInputsUnchanged(const Scratch& scratch) {
    EXPECT_EQ(scratch.read("cap-1.dat"), CAPTURE);
    EXPECT_EQ(scratch.read("next-1.dat"), SMALL);
}

void expectNextConverted(const Scratch& scratch) {
    std::string written = scratch.read("next-1.dat.wav");
    EXPECT_EQ(written, testing_support::expectedWave(written, SMALL, 2'000'000, 145'800'000));
}

TEST(Faults, FullDiskDuringTheHeaderOrThePayload) {
    const std::string capFails =
        line2("cap-1.dat", CAPTURE.size(), "137.5 MHz @ 2 Msps") + "Failed to write\n";
    const std::string nextFails =
        line2("next-1.dat", SMALL.size(), "145.8 MHz @ 2 Msps") + "Failed to write\n";
    struct Case {
        const char* what;
        std::uint64_t fileSizeLimit;
        std::string output;
        bool nextFits;
    } cases[] = {
        {"mid-header", 100, ECHO + capFails + nextFails, false},
        {"mid-payload", 1024 * 1024 + 3, ECHO + capFails + NEXT_CONVERTED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        prepare(scratch);
        RunResult result = scratch.run({"cap-1.dat", "next-1.dat"}, "", c.fileSizeLimit);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.output, c.output);
        EXPECT_FALSE(scratch.exists("cap-1.dat.wav")) << "an incomplete output was left behind";
        expectInputsUnchanged(scratch);
        if (c.nextFits) {
            expectNextConverted(scratch);
        } else {
            EXPECT_FALSE(scratch.exists("next-1.dat.wav"));
        }
    }
}

TEST(Faults, OutputLinkedToAFullDevice) {
    Scratch scratch;
    prepare(scratch);
    fs::create_symlink("/dev/full", scratch.path("cap-1.dat.wav"));
    RunResult result = scratch.run({"cap-1.dat", "next-1.dat"});
    EXPECT_EQ(result.output, ECHO + line2("cap-1.dat", CAPTURE.size(), "137.5 MHz @ 2 Msps") +
                                 "Failed to write\n" + NEXT_CONVERTED);
    // The user's link is theirs; nothing of the capture landed anywhere.
    EXPECT_EQ(fs::read_symlink(scratch.path("cap-1.dat.wav")), "/dev/full");
    expectInputsUnchanged(scratch);
    expectNextConverted(scratch);
}

TEST(Faults, CaptureYieldingFewerBytesThanItsLength) {
    // sysfs reports 4096 bytes for this file and yields a few: the copy comes up short.
    const fs::path shortFile = "/sys/kernel/uevent_seqnum";
    if (!fs::exists(shortFile)) {
        GTEST_SKIP() << shortFile << " is not here";
    }
    Scratch scratch;
    prepare(scratch);
    scratch.write("schedule.txt", "1 137.5 uevent_seqnum 2\n1 145.8 next 2\n");
    RunResult result = scratch.run({shortFile.string(), "next-1.dat"});
    EXPECT_EQ(result.output, "uevent_seqnum: 137.5 MHz @ 2 Msps\nnext: 145.8 MHz @ 2 Msps\n\n"
                             "/sys/kernel/uevent_seqnum\n"
                             "4096 bytes (137.5 MHz @ 2 Msps) -> uevent_seqnum.wav\n"
                             "Failed to read\n" +
                                 NEXT_CONVERTED);
    EXPECT_FALSE(scratch.exists("uevent_seqnum.wav"));
    expectInputsUnchanged(scratch);
    expectNextConverted(scratch);
}

TEST(Faults, CapturesThatAreNotRegularFiles) {
    Scratch scratch;
    prepare(scratch);
    fs::create_directory(scratch.path("dir-1.dat"));
    ASSERT_EQ(::mkfifo(scratch.path("fifo-1.dat").c_str(), 0644), 0);
    // The FIFO has no writer: opening it for reading must neither block nor succeed.
    RunResult result = scratch.run({"dir-1.dat", "fifo-1.dat", "/dev/zero", "next-1.dat"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, ECHO + "dir-1.dat\nFailed to open\nfifo-1.dat\nFailed to open\n"
                                    "/dev/zero\nFailed to open\n" + NEXT_CONVERTED);
    EXPECT_FALSE(scratch.exists("fifo-1.dat.wav"));
    EXPECT_FALSE(scratch.exists("zero.wav"));
    expectInputsUnchanged(scratch);
    expectNextConverted(scratch);
}

TEST(Faults, OutputNameThatIsTheCaptureItself) {
    struct Case {
        const char* what;
        void (*link)(const fs::path& capture, const fs::path& output);
    } cases[] = {
        {"symbolic link", [](const fs::path& capture, const fs::path& output) {
             fs::create_symlink(capture.filename(), output);
         }},
        {"hard link", [](const fs::path& capture, const fs::path& output) {
             fs::create_hard_link(capture, output);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        prepare(scratch);
        c.link(scratch.path("cap-1.dat"), scratch.path("cap-1.dat.wav"));
        RunResult result = scratch.run({"cap-1.dat", "next-1.dat"});
        EXPECT_EQ(result.output, ECHO + line2("cap-1.dat", CAPTURE.size(), "137.5 MHz @ 2 Msps") +
                                     "Failed to create\n" + NEXT_CONVERTED);
        EXPECT_EQ(scratch.read("cap-1.dat.wav"), CAPTURE);
        expectInputsUnchanged(scratch);
        expectNextConverted(scratch);
    }
}

TEST(Faults, SchedulesThatCannotBeRead) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& schedule);
        const char* output;
    } cases[] = {
        {"a directory", [](const fs::path& schedule) { fs::create_directory(schedule); },
         "Failed to open schedule.txt\n"},
        {"a dangling link", [](const fs::path& schedule) { fs::create_symlink("gone.txt", schedule); },
         "Failed to open schedule.txt\n"},
        // Reading a process's own memory from offset 0 fails with EIO.
        {"a read error", [](const fs::path& schedule) { fs::create_symlink("/proc/self/mem", schedule); },
         "Failed to read schedule.txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        scratch.write("cap-1.dat", CAPTURE);
        scratch.write("next-1.dat", SMALL);
        c.make(scratch.path("schedule.txt"));
        RunResult result = scratch.run({"cap-1.dat", "next-1.dat"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.output, c.output);
        EXPECT_FALSE(scratch.exists("cap-1.dat.wav"));
        EXPECT_FALSE(scratch.exists("next-1.dat.wav"));
        expectInputsUnchanged(scratch);
    }
}

TEST(Faults, UnreadableScheduleForAnOrdinaryUser) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    Scratch scratch;
    scratch.write("schedule.txt", "1 137.5 cap 2\n");
    fs::permissions(scratch.path("schedule.txt"), fs::perms::none);
    RunResult result = scratch.run({});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "Failed to open schedule.txt\n");
}

}  // namespace
