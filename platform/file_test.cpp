// The operating system's files: an output appears under its name only when committed, replaces
// an earlier file then with its permissions, and never leaves a temporary file beside it.
#include "platform/file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/text.h"
#include "tests/support.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string, just as an empty file does, so
// a test that must tell them apart also looks at names().
std::string contents(const fs::path& path) {
    std::ostringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    return bytes.str();
}

std::vector<std::string> names(const fs::path& directory) {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(directory)) {
        result.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so the names are sorted to compare equal to a fixed
    // list.
    std::sort(result.begin(), result.end());
    return result;
}

// The span only views the text, which has to outlive it; the string literals passed here do.
std::span<const std::byte> bytesOf(std::string_view text) {
    return std::as_bytes(std::span{text});
}

// Runs four cases, new or over an earlier file, committed or abandoned, and checks the content,
// permissions and directory listing after each.
TEST(SystemDisk, AnOutputAppearsOnlyWhenCommitted) {
    for (bool earlier : {false, true}) {
        for (bool committed : {false, true}) {
            SCOPED_TRACE(testing::Message() << (earlier ? "over an earlier file, " : "new, ")
                                            << (committed ? "committed" : "abandoned"));
            // A fresh directory for each case, so that files from one cannot show up in the
            // listing of the next.
            testing_support::ScratchDirectory scratch;
            fs::path capture = scratch.path() / "cap.dat";
            fs::path output = scratch.path() / "cap.dat.wav";
            std::ofstream(capture, std::ios::binary) << "capture";
            std::vector<std::string> expectedNames = {"cap.dat"};
            if (earlier) {
                std::ofstream(output, std::ios::binary) << "earlier output";
                fs::permissions(
                    output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            }
            // Read back from the file rather than taken from the call above, because a platform
            // may not keep exactly the bits it was asked for.
            fs::perms earlierPerms =
                earlier ? fs::status(output).permissions() : fs::perms::unknown;
            std::unique_ptr<Source> source = systemDisk().openInput(capture.string()).source;
            ASSERT_TRUE(source);
            Created created = systemDisk().createOutput(output.string(), *source);
            ASSERT_TRUE(created.sink);
            // Nine is the total of the two writes that follow, 4 bytes and 5, which also show that
            // a second write continues after the first.
            ASSERT_TRUE(created.sink->reserve(9));
            ASSERT_TRUE(created.sink->write(bytesOf("new ")));
            ASSERT_TRUE(created.sink->write(bytesOf("bytes")));
            // For a new output the empty string stands for a file that is not there yet; over an
            // earlier one, the old bytes must still be readable.
            EXPECT_EQ(contents(output), earlier ? "earlier output" : "")
                << "visible before its commit";
            if (committed) {
                EXPECT_TRUE(created.sink->commit().has_value());
            }
            // Destroying the sink without a commit is what abandons the output, so this comes
            // before the checks on what is left on disk.
            created.sink.reset();
            if (committed) {
                EXPECT_EQ(contents(output), "new bytes");
                if (earlier) {
                    EXPECT_EQ(fs::status(output).permissions(), earlierPerms);
                }
            } else if (earlier) {
                EXPECT_EQ(contents(output), "earlier output");
            }
            // Only a new output that was abandoned leaves no file of that name. Appending keeps
            // the list sorted, since "cap.dat" comes before "cap.dat.wav".
            if (committed || earlier) {
                expectedNames.push_back("cap.dat.wav");
            }
            EXPECT_EQ(names(scratch.path()), expectedNames)
                << "something else was left beside them";
        }
    }
}

TEST(SystemDisk, RefusesAnOutputThatIsTheCaptureItself) {
    testing_support::ScratchDirectory scratch;
    fs::path capture = scratch.path() / "cap.dat";
    std::ofstream(capture, std::ios::binary) << "capture";
    std::unique_ptr<Source> source = systemDisk().openInput(capture.string()).source;
    ASSERT_TRUE(source);
    // The capture's own path is given as the output, while the source is still open to be compared
    // with it.
    Created created = systemDisk().createOutput(capture.string(), *source);
    EXPECT_FALSE(created.sink);
    EXPECT_EQ(created.error, CreateError::sameAsSource);
    source.reset();  // on Windows nobody else may read the capture while it is open
    EXPECT_EQ(contents(capture), "capture");
}

// The limit falls between 259 and 260 characters: "C:\" plus 256 letters stays as it is, and plus
// 257 gets the prefix. A long share path has its two leading backslashes replaced by the UNC form,
// and a path that already has the prefix does not get a second one.
TEST(ExtendedLengthPath, LiftsTheLimitOnlyWhereItBinds) {
    const std::wstring longTail(300, L'a');
    struct Case {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {L"C:\\caps\\x.dat", L"C:\\caps\\x.dat"},
        {L"C:\\" + std::wstring(256, L'a'), L"C:\\" + std::wstring(256, L'a')},  // 259 characters
        {L"C:\\" + std::wstring(257, L'a'), L"\\\\?\\C:\\" + std::wstring(257, L'a')},
        {L"\\\\server\\share\\" + longTail, L"\\\\?\\UNC\\server\\share\\" + longTail},
        {L"\\\\?\\C:\\" + longTail, L"\\\\?\\C:\\" + longTail},
    };
    for (const Case& c : cases) {
        // A failing case prints the path's length, the figure the rule turns on, instead of
        // hundreds of repeated letters.
        EXPECT_TRUE(extendedLengthPath(c.path) == c.expected) << c.path.size() << " characters";
    }
}

}  // namespace
}  // namespace platform
