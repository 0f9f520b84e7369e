#include "info/sigmf.h"

#include <gtest/gtest.h>

#include "tests/reports.h"

namespace info {
namespace {

using testing_support::capwavReport;

TEST(Sigmf, RefusesWhatCi16LeDoesNotDescribe) {
    struct Case {
        const char* what;
        void (*change)(wav::FormatChunk&);
    } cases[] = {
        {"one channel", [](wav::FormatChunk& f) { f.channels = 1; }},
        {"8 bits", [](wav::FormatChunk& f) { f.bitsPerSample = 8; }},
        {"32 bits", [](wav::FormatChunk& f) { f.bitsPerSample = 32; }},
        {"float", [](wav::FormatChunk& f) { f.formatTag = 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wav::WaveReport report = capwavReport();
        c.change(*report.format);
        SigmfMeta sigmf = sigmfFor(report, "x.wav");
        EXPECT_FALSE(sigmf.meta);
        EXPECT_EQ(sigmf.reason, "only 16-bit 2-channel PCM (ci16_le) is described");
    }
}

TEST(Sigmf, DescribesTheRecordingInPlace) {
    SigmfMeta sigmf = sigmfFor(capwavReport(), "pass-a-0830.dat.wav");
    ASSERT_TRUE(sigmf.meta);
    // The whole document, in the order SigMF's own examples give it.
    EXPECT_EQ(sigmf.meta->dump(),
              R"({"global":{"core:datatype":"ci16_le","core:sample_rate":2000000,)"
              R"("core:version":"1.2.0","core:dataset":"pass-a-0830.dat.wav"},)"
              R"("captures":[{"core:sample_start":0,"core:header_bytes":218,)"
              R"("core:frequency":137500000,"core:datetime":"2026-12-22T08:30:00.000Z"}],)"
              R"("annotations":[]})");

    wav::WaveReport noTimes = capwavReport();
    noTimes.auxi.reset();
    ASSERT_TRUE(sigmfFor(noTimes, "x.wav").meta);
    EXPECT_FALSE(sigmfFor(noTimes, "x.wav").meta->at("captures")[0].contains("core:datetime"));
}

TEST(Sigmf, MetadataSitsBesideTheFile) {
    EXPECT_EQ(sigmfPathFor("pass-a-0830.dat.wav"), "pass-a-0830.dat.sigmf-meta");
    EXPECT_EQ(sigmfPathFor("dir/REC.WAV"), "dir/REC.sigmf-meta");
    EXPECT_EQ(sigmfPathFor("capture.raw"), "capture.raw.sigmf-meta");
    EXPECT_EQ(sigmfPathFor(".wav"), ".wav.sigmf-meta");
}

}  // namespace
}  // namespace info
