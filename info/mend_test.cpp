/*
 * Runs --mend through runInfo on real files in a scratch directory and checks the exit status, the
 * printed line and what is left on disk. One test makes the disk fail, midway or at the commit,
 * through a FaultyDisk; the other uses the system disk and compares the output with and without a
 * terminal. Both start from a recording built by neverWritten.
 */
#include "info/mend.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "info/run_info.h"
#include "tests/support.h"
#include "wav/little_endian.h"

namespace info {
namespace {

// A recording of `length` bytes under a 44-byte header whose data size was never written.
std::string neverWritten(std::size_t length) {
    std::string file = testing_support::recorderHeader(0);
    // The cast keeps the low eight bits. i * 7 alone would repeat each 256 bytes; i / 4096 moves
    // the pattern on by one per 4096 bytes, so byte 0 is 0 and byte 4096 is 1. A block copied to
    // the wrong place nearby therefore shows up in a comparison.
    for (std::size_t i = 0; i < length; ++i) {
        file += static_cast<char>(i * 7 + i / 4096);
    }
    return file;
}

std::string read(const std::filesystem::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

TEST(Mend, AFailedWriteOrCommitSaysSoLeavesNothingAndKeepsTheOriginal) {
    struct Case {
        const char* what;
        std::uint64_t room;
        bool commitFails;
        const char* reason;  // on POSIX
    } cases[] = {
        {"the disk fills mid-mend", 20 * 1024 * 1024, false, "No space left on device"},
        {"the flush and rename at the end fail", std::numeric_limits<std::uint64_t>::max(), true,
         "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ScratchDirectory scratch;
        testing_support::InDirectory inside(scratch.path());
        const std::string original = neverWritten(40 * 1024 * 1024);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before runInfo opens it.
        std::ofstream("rec.wav", std::ios::binary) << original;
        testing_support::FaultyDisk disk(c.room, c.commitFails);
        std::ostringstream out;
        EXPECT_EQ(runInfo({"--mend", "rec.wav"}, out, disk), 1);
        EXPECT_TRUE(testing_support::saysReason(
            out.str(), "  mend: rec.mended.wav could not be written: ", c.reason,
            "; nothing of it is left\n"));
        EXPECT_FALSE(std::filesystem::exists("rec.mended.wav"));
        // Listing the whole directory finds a leftover under whatever name the writer gave it.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"rec.wav"}) << "a temporary file was left";
        EXPECT_TRUE(testing_support::sameBytes(read("rec.wav"), original));
    }
}

TEST(Mend, ProgressShowsOnATerminalOnly) {
    testing_support::ScratchDirectory scratch;
    testing_support::InDirectory inside(scratch.path());
    std::ofstream("rec.wav", std::ios::binary) << neverWritten(20 * 1024 * 1024);
    // Both rounds share one directory, so the second finds the first one's copy; without --replace
    // it would be refused.
    for (bool terminal : {false, true}) {
        SCOPED_TRACE(terminal);
        std::ostringstream out;
        EXPECT_EQ(
            runInfo({"--mend", "--replace", "rec.wav"}, out, platform::systemDisk(), terminal), 0);
        const std::string result = "  mend: rec.mended.wav, RIFF, 20971520 bytes of data\n";
        // Compared at the end because the path and the description are printed first.
        ASSERT_TRUE(out.str().ends_with(result)) << out.str();
        std::size_t progress = out.str().find("\r  mend: ");
        EXPECT_EQ(progress != std::string::npos, terminal) << out.str();
        if (terminal) {
            // The progress line is cleared before the result takes its place.
            std::string last = out.str().substr(out.str().rfind('\r') + 1);
            EXPECT_EQ(last, result);
        }
    }
}

}  // namespace
}  // namespace info
