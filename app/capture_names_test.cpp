/*
 * Runs each path of one table through the functions that return a name and compares the results
 * with the row's. The separators come from the row and not from the platform, so a backslash path
 * gives the same answer wherever the test runs. The functions hold no state, so the order of the
 * rows does not matter.
 */
#include "app/capture_names.h"

#include <gtest/gtest.h>

namespace app {
namespace {

constexpr std::string_view BACKSLASH_ONLY = "\\";
constexpr std::string_view BOTH = "/\\";

// The title comes from the name part and the key from the title, but the output starts from the
// name part again and so keeps the extension: "sat.raw" has the title "sat" and the output
// "sat.raw.wav".
struct NameCase {
    const char* path;
    std::string_view separators;
    const char* namePart;
    const char* title;
    const char* key;
    const char* output;
};

TEST(CaptureNames, PathToNamePartTitleKeyAndOutput) {
    const NameCase cases[] = {
        {"C:\\caps\\pass-a-0830.dat", BACKSLASH_ONLY, "pass-a-0830.dat", "pass-a-0830", "pass-a",
         "pass-a-0830.dat.wav"},
        {"C:\\caps\\pass-a-0830.dat", BOTH, "pass-a-0830.dat", "pass-a-0830", "pass-a",
         "pass-a-0830.dat.wav"},
        {"caps/pass-a-0830.dat", BOTH, "pass-a-0830.dat", "pass-a-0830", "pass-a",
         "pass-a-0830.dat.wav"},
        // Where only the backslash separates, a forward-slash path is one name.
        {"caps/pass-a-0830.dat", BACKSLASH_ONLY, "caps/pass-a-0830.dat", "caps/pass-a-0830",
         "caps/pass-a", "caps/pass-a-0830.dat.wav"},
        {"sat.raw", BOTH, "sat.raw", "sat", "sat", "sat.raw.wav"},
        {"noaa-19-pass-2.iq.raw", BOTH, "noaa-19-pass-2.iq.raw", "noaa-19-pass-2.iq", "noaa-19-pass",
         "noaa-19-pass-2.iq.raw.wav"},
        {"dir\\capture", BOTH, "capture", "capture", "capture", "capture.wav"},
        {"a.b-c", BOTH, "a.b-c", "a", "a", "a.b-c.wav"},  // the "-" is gone with the extension
        {"x.d-ir/cap", BOTH, "cap", "cap", "cap", "cap.wav"},
        {"caps\\", BOTH, "", "", "", ".wav"},
        {"-0830.dat", BOTH, "-0830.dat", "-0830", "", "-0830.dat.wav"},
        {"*.dat", BOTH, "*.dat", "*", "*", "*.dat.wav"},
    };
    for (const NameCase& c : cases) {
        // Puts the path into a failure's message, since the rows share the same five lines of
        // code.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileNamePart(c.path, c.separators), c.namePart);
        EXPECT_EQ(fileTitle(c.path, c.separators), c.title);
        EXPECT_EQ(captureKey(c.path, c.separators), c.key);
        EXPECT_EQ(outputPathFor(c.path, c.separators), c.output);
    }
}

}  // namespace
}  // namespace app
