// What a power failure leaves. capwav converts on a file system in a loop-mounted image, and the
// image is copied while still mounted, without a sync: the copy holds what the disk had been
// given, as a power cut at that moment would leave it. Mounted again (its journal replayed), it
// must hold every output whole. Needs root for the mounts, so it has a label of its own; CI runs
// it as root and fails where it would skip.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/scratch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t MIB = 1024 * 1024;
// mkfs.xfs refuses less than 300 MB.
constexpr std::uint64_t IMAGE_SIZE = 320 * MIB;

const std::string SCHEDULE = "1 137.5 pass-a 2\n1 145.8 pass-b 2\n";
const std::string CAPTURE_A = testing_support::capturePattern(64 * MIB, 11);
const std::string CAPTURE_B = testing_support::capturePattern(MIB + 3, 12);
const std::string EARLIER_B = testing_support::capturePattern(5000, 13);

bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

// A reason this machine cannot run the test, or nothing when it can.
std::optional<std::string> missing(const std::vector<std::string>& tools) {
    if (::geteuid() != 0) {
        return "needs root to mount file system images";
    }
    for (const std::string& tool : tools) {
        if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
            return "needs " + tool;
        }
    }
    return std::nullopt;
}

#define SKIP_OR_FAIL_IF_MISSING(...)                                  \
    if (std::optional<std::string> reason = missing({__VA_ARGS__})) { \
        if (inCi()) {                                                 \
            FAIL() << "CI must run this test, but it " << *reason;    \
        }                                                             \
        GTEST_SKIP() << *reason;                                      \
    }

int shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

std::string read(const fs::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file system image mounted for as long as it lives.
class Mounted {
  public:
    Mounted(const fs::path& image, const fs::path& at, const std::string& options) : at_(at) {
        fs::create_directories(at);
        mounted_ = shell("mount -o loop" + (options.empty() ? "" : "," + options) + " " +
                         quoted(image) + " " + quoted(at)) == 0;
    }
    ~Mounted() { unmount(); }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;

    bool ok() const { return mounted_; }
    void unmount() {
        if (mounted_ && shell("umount " + quoted(at_)) != 0) {
            shell("umount -l " + quoted(at_));
        }
        mounted_ = false;
    }

  private:
    fs::path at_;
    bool mounted_ = false;
};

struct FileSystem {
    const char* name;
    const char* mkfs;
    const char* mountOptions;  // for mounting a copy beside nothing else of its identity
};

void PrintTo(const FileSystem& f, std::ostream* out) {
    *out << f.name;
}

const FileSystem FILE_SYSTEMS[] = {
    {"ext4", "mkfs.ext4", ""},
    {"xfs", "mkfs.xfs", "nouuid"},
    {"btrfs", "mkfs.btrfs", ""},
};

// Both outputs as capwav writes them: a new one, and one over an earlier output.
void expectWhole(const fs::path& directory) {
    std::string a = read(directory / "pass-a-0830.dat.wav");
    EXPECT_TRUE(testing_support::sameBytes(
        a, testing_support::expectedWave(a, CAPTURE_A, 2'000'000, 137'500'000)))
        << "the new output";
    std::string b = read(directory / "pass-b-0900.dat.wav");
    EXPECT_TRUE(testing_support::sameBytes(
        b, testing_support::expectedWave(b, CAPTURE_B, 2'000'000, 145'800'000)))
        << "the output over an earlier one";
}

class PowerCut : public testing::TestWithParam<FileSystem> {};

TEST_P(PowerCut, RightAfterTheRunAndLaterEveryOutputIsWhole) {
    const FileSystem& f = GetParam();
    SKIP_OR_FAIL_IF_MISSING(f.mkfs, "mount", "umount");
    testing_support::ScratchDirectory scratch;
    fs::path image = scratch.path() / "disk.img";
    write(image, "");
    fs::resize_file(image, IMAGE_SIZE);
    ASSERT_EQ(shell(std::string(f.mkfs) + " -q " + quoted(image)), 0) << f.mkfs;
    fs::path live = scratch.path() / "live";
    Mounted original(image, live, "");
    if (!original.ok()) {
        if (inCi()) {
            FAIL() << "CI must run this test, but the image does not mount";
        }
        GTEST_SKIP() << "the image does not mount (no loop devices here?)";
    }
    write(live / "schedule.txt", SCHEDULE);
    write(live / "pass-a-0830.dat", CAPTURE_A);
    write(live / "pass-b-0900.dat", CAPTURE_B);
    write(live / "pass-b-0900.dat.wav", EARLIER_B);
    ASSERT_EQ(shell("sync -f " + quoted(live)), 0);  // what was there before the run is safe

    testing_support::RunOptions options;
    options.directory = live;
    testing_support::RunResult result = testing_support::runProgram(
        CAPWAV_PROGRAM, {"pass-a-0830.dat", "pass-b-0900.dat"}, options);
    fs::copy_file(image, scratch.path() / "cut-now.img");
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    // Past ext4's 5 s journal commit, when a name committed without its data shows as zeros.
    std::this_thread::sleep_for(7s);
    fs::copy_file(image, scratch.path() / "cut-later.img");
    expectWhole(live);
    original.unmount();  // two mounted copies of one file system would share its identity

    for (const char* cut : {"cut-now.img", "cut-later.img"}) {
        SCOPED_TRACE(cut);
        fs::path at = scratch.path() / "after";
        Mounted copy(scratch.path() / cut, at, f.mountOptions);
        ASSERT_TRUE(copy.ok()) << "the copy does not mount";
        expectWhole(at);
    }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PowerCut, testing::ValuesIn(FILE_SYSTEMS),
                         [](const testing::TestParamInfo<FileSystem>& info) {
                             return std::string(info.param.name);
                         });

// The text of the `index`th quoted argument of a traced call, or nothing.
std::string quotedIn(const std::string& line, int index) {
    std::size_t open = 0;
    for (int i = 0;; ++i) {
        open = line.find('"', open);
        std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos) {
            return "";
        }
        if (i == index) {
            return line.substr(open + 1, close - open - 1);
        }
        open = close + 1;
    }
}

// The order the promise rests on, seen in the calls capwav makes: the data flushed, then the
// name given, then the directory flushed, for a new output and for one over an earlier file.
TEST(PowerCut, DataIsFlushedBeforeTheNameAndTheDirectoryAfter) {
    SKIP_OR_FAIL_IF_MISSING("strace");
    testing_support::Scratch scratch;
    scratch.write("schedule.txt", SCHEDULE);
    scratch.write("pass-a-0830.dat", CAPTURE_B);
    scratch.write("pass-b-0900.dat", CAPTURE_B);
    scratch.write("pass-b-0900.dat.wav", EARLIER_B);
    fs::path trace = scratch.path("trace.txt");
    testing_support::RunResult result = testing_support::runProgram(
        "/usr/bin/strace",
        {"-o", trace.string(), "-e",
         "trace=openat,open,fdatasync,fsync,linkat,link,rename,renameat,renameat2", CAPWAV_PROGRAM,
         "pass-a-0830.dat", "pass-b-0900.dat"},
        scratch.options());
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    // Each output's calls, from its data flush on, named by what they do.
    std::vector<std::string> steps;
    std::string directoryFd;
    std::istringstream lines(read(trace));
    for (std::string line; std::getline(lines, line);) {
        std::string result = line.substr(line.rfind("= ") + 2);
        result = result.substr(0, result.find(' '));
        if (line.starts_with("fdatasync(") && result == "0") {
            steps.push_back("flush data");
        } else if (line.starts_with("linkat(AT_FDCWD, \"/proc/self/fd/") && result == "0") {
            steps.push_back("link " + quotedIn(line, 1));
        } else if (line.starts_with("rename") && result == "0") {
            steps.push_back("rename to " + quotedIn(line, 1));
        } else if (line.starts_with("openat(AT_FDCWD, \".\", O_RDONLY") &&
                   line.find("O_DIRECTORY") != std::string::npos) {
            directoryFd = result;
        } else if (line.starts_with("fsync(" + directoryFd + ")") && result == "0") {
            steps.push_back("flush directory");
        }
    }
    // The output over an earlier file takes a hidden name first, then the rename.
    std::vector<std::string> expected = {"flush data", "link pass-a-0830.dat.wav",
                                         "flush directory", "flush data"};
    ASSERT_GE(steps.size(), 6u) << testing::PrintToString(steps);
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 4), expected);
    EXPECT_TRUE(steps[4].starts_with("link ./.pass-b-0900.dat.wav.")) << steps[4];
    EXPECT_EQ(std::vector<std::string>(steps.begin() + 5, steps.end()),
              (std::vector<std::string>{"rename to pass-b-0900.dat.wav", "flush directory"}));
}

}  // namespace

namespace {

// Write-back as the copy goes: each 16 MiB step is started on its way as it is copied, and from
// the fifth step on the oldest one still on its way is waited for, so that no more than four
// steps of the output are ever unwritten.
TEST(PowerCut, WriteBackWaitsForTheOldestOfFourSteps) {
    SKIP_OR_FAIL_IF_MISSING("strace");
    testing_support::Scratch scratch;
    scratch.write("schedule.txt", SCHEDULE);
    scratch.write("pass-a-0830.dat", "");
    fs::resize_file(scratch.path("pass-a-0830.dat"), 96 * MIB);  // sparse: quick to make
    fs::path trace = scratch.path("trace.txt");
    testing_support::RunResult result = testing_support::runProgram(
        "/usr/bin/strace",
        {"-o", trace.string(), "-e", "trace=sync_file_range", CAPWAV_PROGRAM, "pass-a-0830.dat"},
        scratch.options());
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    std::vector<std::string> calls;
    std::istringstream lines(read(trace));
    for (std::string line; std::getline(lines, line);) {
        unsigned long long offset = 0;
        unsigned long long count = 0;
        char flags[128] = {};
        if (std::sscanf(line.c_str(), "sync_file_range(%*d, %llu, %llu, %127[A-Z_|]", &offset,
                        &count, flags) == 3) {
            std::string kind = std::string_view(flags) == "SYNC_FILE_RANGE_WRITE" ? "start " : "";
            if (std::string_view(flags) ==
                "SYNC_FILE_RANGE_WAIT_BEFORE|SYNC_FILE_RANGE_WRITE|SYNC_FILE_RANGE_WAIT_AFTER") {
                kind = "wait ";
            }
            calls.push_back((kind.empty() ? std::string(flags) + " " : kind) +
                            std::to_string(offset) + ".." + std::to_string(offset + count));
        }
    }
    // The steps end where each 16 MiB of the payload does, after the 218-byte header.
    auto end = [](int step) { return step == 0 ? 0 : 218 + step * 16 * MIB; };
    std::vector<std::string> expected;
    for (int step = 1; step <= 6; ++step) {
        expected.push_back("start " + std::to_string(end(step - 1)) + ".." +
                           std::to_string(end(step)));
        if (step >= 5) {
            expected.push_back("wait " + std::to_string(end(step - 5)) + ".." +
                               std::to_string(end(step - 4)));
        }
    }
    EXPECT_EQ(calls, expected);
}

}  // namespace
