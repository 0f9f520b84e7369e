// The real POSIX output when the disk refuses to flush its data. Linked with
// -Wl,--wrap=fdatasync, so that the flush fails on cue without touching the output's code.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/output.h"
#include "tests/support.h"

namespace {

// Read by the fdatasync wrapper below; raised only around commit(), so creating and writing the
// output are unaffected.
bool failFlush = false;
int flushCalls = 0;

}  // namespace

// With --wrap, the linker sends calls to fdatasync to __wrap_fdatasync and resolves
// __real_fdatasync to the library's own. C linkage keeps both names exactly as the linker expects
// them.
extern "C" int __real_fdatasync(int descriptor);
extern "C" int __wrap_fdatasync(int descriptor) {
    ++flushCalls;
    if (failFlush) {
        errno = EIO;
        return -1;
    }
    return __real_fdatasync(descriptor);
}

namespace platform {
namespace {

// A file that cannot be opened reads as an empty string, so a missing output shows up as a
// mismatch.
std::string read(const std::filesystem::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

// Hidden names are listed too, which is how a leftover temporary would be seen. Sorting is needed
// because directory iteration has no set order.
std::vector<std::string> namesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PosixOutput, AFailedDataFlushPlacesNothing) {
    const std::string fresh = "the new output's bytes";
    struct Case {
        const char* what;
        bool earlier;  // a file of the output's name is there before
        bool flushFails;
        bool placed;
    } cases[] = {
        {"a new name, the flush fails", false, true, false},
        {"over an earlier file, the flush fails", true, true, false},
        {"over an earlier file, the flush succeeds", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ScratchDirectory scratch;
        testing_support::InDirectory inside(scratch.path());
        if (c.earlier) {
            std::ofstream("out.wav", std::ios::binary) << "earlier";
        }
        Created created = createOutput("out.wav", std::nullopt);
        ASSERT_TRUE(created.sink);
        ASSERT_TRUE(created.sink->write(std::as_bytes(std::span{fresh})));
        failFlush = c.flushFails;
        // Zeroed here so that the count covers commit() alone.
        flushCalls = 0;
        Expected<FileId> placed = created.sink->commit();
        failFlush = false;
        // The sink goes before the directory is listed, so its destructor has done any cleanup by
        // then.
        created.sink.reset();
        // Shows that the wrapper was really reached; otherwise a forced failure would have tested
        // nothing.
        EXPECT_GE(flushCalls, 1) << "commit never flushed the data";
        EXPECT_EQ(placed.has_value(), c.placed);
        if (c.placed) {
            EXPECT_EQ(read("out.wav"), fresh);
        } else if (c.earlier) {
            EXPECT_EQ(read("out.wav"), "earlier");
        }
        // Exact listing: a failed flush over an earlier file leaves just out.wav, and one for a
        // new name leaves the directory empty.
        EXPECT_EQ(namesIn("."), c.earlier || c.placed ? std::vector<std::string>{"out.wav"}
                                                      : std::vector<std::string>{})
            << "a temporary file was left, or a name given without its data";
    }
}

}  // namespace
}  // namespace platform
