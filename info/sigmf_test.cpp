/*
 * Pins what sigmfPathFor replaces: ".wav" goes in either case, other endings stay, and a bare
 * ".wav" is itself the name.
 */
#include "info/sigmf.h"

#include <gtest/gtest.h>

namespace info {
namespace {

TEST(Sigmf, MetadataSitsBesideTheFile) {
    EXPECT_EQ(sigmfPathFor("pass-a-0830.dat.wav"), "pass-a-0830.dat.sigmf-meta");
    EXPECT_EQ(sigmfPathFor("dir/REC.WAV"), "dir/REC.sigmf-meta");
    EXPECT_EQ(sigmfPathFor("capture.raw"), "capture.raw.sigmf-meta");
    EXPECT_EQ(sigmfPathFor(".wav"), ".wav.sigmf-meta");
}

}  // namespace
}  // namespace info
