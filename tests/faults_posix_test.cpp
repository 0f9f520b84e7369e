// Faults a user's machine can throw at capwav, made real on Linux: a full disk, a capture that
// yields fewer bytes than its length, captures that are not files, output names that are links,
// and schedules that cannot be read. Nothing may be lost: every input stays as it was, an earlier
// output stays until a new one is complete, and no incomplete or temporary file is left behind.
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
// Long enough for the kernel copy, short enough for the file size limits below.
const std::string LONGER = testing_support::capturePattern(100 * 1024, 3);

// A schedule, one large capture "cap-1.dat" and one small "next-1.dat" to show the run goes on.
void prepare(const Scratch& scratch) {
    scratch.write("schedule.txt", "1 137.5 cap 2\n1 145.8 next 2\n");
    scratch.write("cap-1.dat", CAPTURE);
    scratch.write("next-1.dat", SMALL);
}

std::string line2(const std::string& name, std::size_t length, const char* settings) {
    return name + "\n" + std::to_string(length) + " bytes (" + settings + ") -> " + name + ".wav\n";
}

void expectInputsUnchanged(const Scratch& scratch, const std::string& next) {
    EXPECT_EQ(scratch.read("cap-1.dat"), CAPTURE);
    EXPECT_EQ(scratch.read("next-1.dat"), next);
}

void expectNextConverted(const Scratch& scratch, const std::string& next) {
    std::string written = scratch.read("next-1.dat.wav");
    EXPECT_TRUE(testing_support::sameBytes(
        written, testing_support::expectedWave(written, next, 2'000'000, 145'800'000)));
}

const std::string EARLIER = testing_support::capturePattern(300, 7);

// No temporary file may be left beside the outputs.
void expectNoHiddenFiles(const Scratch& scratch) {
    for (const std::string& name : scratch.names()) {
        EXPECT_NE(name.front(), '.') << name << " was left behind";
    }
}

struct FaultCase {
    const char* what;
    void (*setup)(const Scratch& scratch);
    std::string argument;  // the capture that meets the fault; next-1.dat follows it
    std::optional<std::uint64_t> fileSizeLimit;
    std::string output;                    // what the console shows for that capture
    void (*left)(const Scratch& scratch);  // what must be left of it
    bool nextFits = true;
    int exitStatus = 2;                // the capture that met the fault was not converted
    const std::string* next = &SMALL;  // the capture converted after it
};

void nothing(const Scratch&) {}

std::string capLine(const char* message) {
    return line2("cap-1.dat", CAPTURE.size(), "137.5 MHz @ 2 Msps") + message + "\n";
}

const FaultCase FAULT_CASES[] = {
    {"a full disk in the header", nothing, "cap-1.dat", 100, capLine("Failed to write"),
     [](const Scratch& s) { EXPECT_FALSE(s.exists("cap-1.dat.wav")); }, false},
    {"a full disk in the payload, over an earlier output",
     [](const Scratch& s) { s.write("cap-1.dat.wav", EARLIER); }, "cap-1.dat", 1024 * 1024 + 3,
     capLine("Failed to write"),
     [](const Scratch& s) { EXPECT_EQ(s.read("cap-1.dat.wav"), EARLIER); }},
    {"an output linked to a full device",
     [](const Scratch& s) { fs::create_symlink("/dev/full", s.path("cap-1.dat.wav")); },
     "cap-1.dat", std::nullopt, capLine("Failed to write"),
     // The user's link is theirs; nothing of the capture landed anywhere.
     [](const Scratch& s) { EXPECT_EQ(fs::read_symlink(s.path("cap-1.dat.wav")), "/dev/full"); }},
    // /dev/null has nothing to flush, and says so: that is no failure.
    {"an output linked to a device is written as it stands",
     [](const Scratch& s) { fs::create_symlink("/dev/null", s.path("cap-1.dat.wav")); },
     "cap-1.dat", std::nullopt, line2("cap-1.dat", CAPTURE.size(), "137.5 MHz @ 2 Msps") + "\n",
     [](const Scratch& s) { EXPECT_EQ(fs::read_symlink(s.path("cap-1.dat.wav")), "/dev/null"); },
     true, 0},
    {"an output linked to a file, with a full disk",
     [](const Scratch& s) {
         s.write("kept.wav", EARLIER);
         fs::create_symlink("kept.wav", s.path("cap-1.dat.wav"));
     },
     "cap-1.dat", 1024 * 1024 + 3, capLine("Failed to write"),
     [](const Scratch& s) {
         EXPECT_EQ(fs::read_symlink(s.path("cap-1.dat.wav")), "kept.wav");
         EXPECT_EQ(s.read("kept.wav"), EARLIER);
     }},
    {"an output linked to a file is replaced through its link",
     [](const Scratch& s) {
         s.write("kept.wav", EARLIER);
         fs::permissions(s.path("kept.wav"), fs::perms::owner_read | fs::perms::owner_write);
         fs::create_symlink("kept.wav", s.path("cap-1.dat.wav"));
     },
     "cap-1.dat", std::nullopt, line2("cap-1.dat", CAPTURE.size(), "137.5 MHz @ 2 Msps") + "\n",
     [](const Scratch& s) {
         EXPECT_EQ(fs::read_symlink(s.path("cap-1.dat.wav")), "kept.wav");
         std::string written = s.read("kept.wav");
         EXPECT_TRUE(testing_support::sameBytes(
             written, testing_support::expectedWave(written, CAPTURE, 2'000'000, 137'500'000)));
         EXPECT_EQ(fs::status(s.path("kept.wav")).permissions(),
                   fs::perms::owner_read | fs::perms::owner_write);
     },
     true, 0},
    {"an output that is a symbolic link to the capture",
     [](const Scratch& s) { fs::create_symlink("cap-1.dat", s.path("cap-1.dat.wav")); },
     "cap-1.dat", std::nullopt, capLine("Failed to create: the name leads to the capture itself"),
     [](const Scratch& s) { EXPECT_EQ(s.read("cap-1.dat.wav"), CAPTURE); }},
    // A converted capture is read through a converter, which must still name the capture.
    {"an output that is a symbolic link to a converted capture",
     [](const Scratch& s) {
         s.write("cap-1.cu8", CAPTURE);
         fs::create_symlink("cap-1.cu8", s.path("cap-1.cu8.wav"));
     },
     "cap-1.cu8", std::nullopt,
     "cap-1.cu8\n" + std::to_string(CAPTURE.size()) +
         " bytes (137.5 MHz @ 2 Msps) -> cap-1.cu8.wav (from unsigned 8-bit)\n"
         "Failed to create: the name leads to the capture itself\n",
     [](const Scratch& s) {
         EXPECT_EQ(s.read("cap-1.cu8"), CAPTURE);
         EXPECT_EQ(fs::read_symlink(s.path("cap-1.cu8.wav")), "cap-1.cu8");
     }},
    {"an output that is a hard link to the capture",
     [](const Scratch& s) { fs::create_hard_link(s.path("cap-1.dat"), s.path("cap-1.dat.wav")); },
     "cap-1.dat", std::nullopt, capLine("Failed to create: the name leads to the capture itself"),
     [](const Scratch& s) { EXPECT_EQ(s.read("cap-1.dat.wav"), CAPTURE); }},
    // sysfs reports 4096 bytes for this file and yields a few: the copy comes up short.
    {"a capture yielding fewer bytes than its length", nothing, "/sys/kernel/uevent_seqnum",
     std::nullopt,
     "/sys/kernel/uevent_seqnum\n4096 bytes (137.5 MHz @ 2 Msps) -> uevent_seqnum.wav\nFailed to "
     "read\n",
     [](const Scratch& s) { EXPECT_FALSE(s.exists("uevent_seqnum.wav")); }},
    // A failed kernel copy leaves bytes in its pipe; the next capture must not receive them.
    {"a full disk in the kernel copy, then a capture the kernel copies", nothing, "cap-1.dat",
     1024 * 1024 + 3, capLine("Failed to write"),
     [](const Scratch& s) { EXPECT_FALSE(s.exists("cap-1.dat.wav")); }, true, 2, &LONGER},
    // The room is asked for first: no dot shows before the failure.
    {"a file size limit below a long capture fails before the copy",
     [](const Scratch& s) {
         s.write("cap-2.dat", "");
         fs::resize_file(s.path("cap-2.dat"), 40 * 1024 * 1024);
     },
     "cap-2.dat", 20 * 1024 * 1024,
     line2("cap-2.dat", 40 * 1024 * 1024, "137.5 MHz @ 2 Msps") + "Failed to write\n",
     [](const Scratch& s) { EXPECT_FALSE(s.exists("cap-2.dat.wav")); }},
    {"a FIFO without a reader as the output",
     [](const Scratch& s) { ASSERT_EQ(::mkfifo(s.path("cap-1.dat.wav").c_str(), 0644), 0); },
     "cap-1.dat", std::nullopt, capLine("Failed to create"),
     [](const Scratch& s) { EXPECT_TRUE(fs::is_fifo(s.path("cap-1.dat.wav"))); }},
    {"a directory as the capture",
     [](const Scratch& s) { fs::create_directory(s.path("dir-1.dat")); }, "dir-1.dat", std::nullopt,
     "dir-1.dat\nFailed to open\n", nothing},
    // The FIFO has no writer: opening it for reading must neither block nor succeed.
    {"a FIFO as the capture",
     [](const Scratch& s) { ASSERT_EQ(::mkfifo(s.path("fifo-1.dat").c_str(), 0644), 0); },
     "fifo-1.dat", std::nullopt, "fifo-1.dat\nFailed to open\n",
     [](const Scratch& s) { EXPECT_FALSE(s.exists("fifo-1.dat.wav")); }},
    {"a device as the capture", nothing, "/dev/zero", std::nullopt, "/dev/zero\nFailed to open\n",
     [](const Scratch& s) { EXPECT_FALSE(s.exists("zero.wav")); }},
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.what;
}

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, IsReportedAndLosesNothing) {
    const FaultCase& c = GetParam();
    if (c.argument.starts_with("/sys/") && !fs::exists(c.argument)) {
        GTEST_SKIP() << c.argument << " is not here";
    }
    Scratch scratch;
    prepare(scratch);
    scratch.write("next-1.dat", *c.next);
    // The schedule names every capture of the table.
    scratch.write("schedule.txt", "1 137.5 cap 2\n1 145.8 next 2\n1 137.5 uevent_seqnum 2\n");
    c.setup(scratch);
    RunResult result = scratch.run({c.argument, "next-1.dat"}, "", c.fileSizeLimit);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    const std::string echo =
        "cap: 137.5 MHz @ 2 Msps\nnext: 145.8 MHz @ 2 Msps\nuevent_seqnum: 137.5 MHz @ 2 Msps\n\n";
    const std::string nextLine = line2("next-1.dat", c.next->size(), "145.8 MHz @ 2 Msps");
    EXPECT_EQ(result.output,
              echo + c.output + nextLine + (c.nextFits ? "\n" : "Failed to write\n"));
    c.left(scratch);
    expectInputsUnchanged(scratch, *c.next);
    expectNoHiddenFiles(scratch);
    if (c.nextFits) {
        expectNextConverted(scratch, *c.next);
    } else {
        EXPECT_FALSE(scratch.exists("next-1.dat.wav"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Fault, testing::ValuesIn(FAULT_CASES),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(Faults, SchedulesThatCannotBeRead) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& schedule);
        const char* output;
    } cases[] = {
        {"a directory", [](const fs::path& schedule) { fs::create_directory(schedule); },
         "Failed to open schedule.txt\n"},
        {"a dangling link",
         [](const fs::path& schedule) { fs::create_symlink("gone.txt", schedule); },
         "Failed to open schedule.txt\n"},
        // Reading a process's own memory from offset 0 fails with EIO.
        {"a read error",
         [](const fs::path& schedule) { fs::create_symlink("/proc/self/mem", schedule); },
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
        expectInputsUnchanged(scratch, SMALL);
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

// A picture's name that is a link to the recording it is drawn from: refused with our reason, the
// recording untouched.
TEST(Faults, AWholeFileNamedAsItsRecordingIsRefusedWithTheReason) {
    Scratch scratch;
    const std::string recording = testing_support::capwavWave(
        testing_support::capturePattern(40000, 4), 2'000'000, 137'500'000,
        testing_support::TimePoint{}, testing_support::TimePoint{});
    scratch.write("rec.wav", recording);
    fs::create_symlink("rec.wav", scratch.path("rec.png"));
    RunResult info = scratch.runInfo({"--waterfall", "rec.wav"});
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_TRUE(
        info.output.ends_with("  waterfall: rec.png could not be written: the name leads "
                              "to the file it is made from\n"))
        << info.output;
    EXPECT_EQ(scratch.read("rec.wav"), recording);
}

TEST(Faults, ARecordingWithoutReadPermissionIsNamedWithTheReason) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    Scratch scratch;
    scratch.write("rec.wav", testing_support::recorderHeader(4) + "abcd");
    fs::permissions(scratch.path("rec.wav"), fs::perms::none);
    RunResult info = scratch.runInfo({"rec.wav"});
    EXPECT_EQ(info.exitStatus, 1);
    EXPECT_EQ(info.output, "rec.wav\n  cannot be read: Permission denied\n");
    RunResult edit = scratch.runEdit({"cut", "rec.wav", "0", "end"});
    EXPECT_EQ(edit.exitStatus, 1);
    EXPECT_EQ(edit.output, "rec.wav: cannot be read: Permission denied\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"rec.wav"});
}

}  // namespace

namespace {

TEST(Faults, AMendOnAFullDiskSaysSoLeavesNothingAndKeepsTheOriginal) {
    Scratch scratch;
    // A header whose data size was never written, over 4 MiB of samples.
    const std::string original = testing_support::recorderHeader(0) + CAPTURE;
    scratch.write("rec.wav", original);
    testing_support::RunOptions options = scratch.options();
    options.fileSizeLimit = 1024 * 1024 + 3;
    RunResult result =
        testing_support::runProgram(CAPWAV_INFO_PROGRAM, {"--mend", "rec.wav"}, options);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(result.output.ends_with(
        "  mend: rec.mended.wav could not be written: File too large; nothing of it is left\n"))
        << result.output;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"rec.wav"});
    EXPECT_TRUE(testing_support::sameBytes(scratch.read("rec.wav"), original));
}

}  // namespace

namespace {

// A default name longer than a name may be: the system's reason, not a file said to be there.
TEST(Faults, ADefaultNameTooLongIsRefusedWithTheSystemsReason) {
    Scratch scratch;
    const std::string base(248, 'p');  // base.wav fits in 255 bytes; base.cut.wav does not
    scratch.write(base + ".wav", testing_support::recorderHeader(400) + std::string(400, '\x21'));
    RunResult result = scratch.runEdit({"cut", base + ".wav", "0", "end"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, base + ".cut.wav: could not be created: File name too long\n");
    EXPECT_EQ(scratch.names(), std::vector<std::string>{base + ".wav"});
}

}  // namespace
