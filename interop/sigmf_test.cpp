/*
 * Checks SigMF reading and writing at their edges. For reading, short JSON texts go straight into
 * the parser, and the fields or the exact error words that come out are compared. For writing, a
 * WAV report from capwavReport(), as it is or with a few fields changed, goes into sigmfFor, and
 * the JSON or the refusal is compared. The tests share no state, because each one builds its own
 * metadata or report, so they can run in any order.
 */
#include "interop/sigmf.h"

#include <gtest/gtest.h>

#include "tests/reports.h"

namespace interop {
namespace {

using testing_support::capwavReport;

// The values are picked so that a mix-up shows: the two captures differ in start and frequency,
// one has a time and the other has none, and the annotations carry their own core:sample_start,
// which must not be taken for captures.
TEST(SigmfRead, TakesEachFieldFromItsPlace) {
    SigmfRead read = readSigmfMetadata(R"({
        "global": {"core:datatype": "cf32_le", "core:sample_rate": 2.4e6, "core:version": "1.2.0",
                   "core:num_channels": 1, "core:trailing_bytes": 6, "core:dataset": "x.raw"},
        "captures": [
            {"core:sample_start": 0, "core:frequency": 137912500.5,
             "core:datetime": "2024-03-21T14:05:33.123456789Z", "core:header_bytes": 16},
            {"core:sample_start": 2400000.0, "core:frequency": 1.45e8}
        ],
        "annotations": [{"core:sample_start": 5}, {"core:sample_start": 9}]})");
    // ASSERT rather than EXPECT, since the dereference below needs a value; the streamed error
    // says why the read failed.
    ASSERT_TRUE(read) << read.error();
    const SigmfMetadata& m = *read;
    EXPECT_EQ(m.datatype, "cf32_le");
    EXPECT_EQ(m.format, wav::SampleFormat::float32);
    EXPECT_EQ(m.sampleRate, 2.4e6);
    EXPECT_EQ(m.trailingBytes, 6u);
    EXPECT_EQ(m.dataset, "x.raw");
    EXPECT_EQ(m.annotations, 2u);
    ASSERT_EQ(m.captures.size(), 2u);
    EXPECT_EQ(m.captures[0].sampleStart, 0u);
    // The half hertz shows that a frequency keeps its fraction and is not rounded to a whole
    // number.
    EXPECT_EQ(m.captures[0].frequency, 137912500.5);
    ASSERT_TRUE(m.captures[0].datetime);
    // The document gives nine decimals of a second and three remain: .123456789 becomes .123.
    EXPECT_EQ(wav::isoTime(*m.captures[0].datetime), "2024-03-21T14:05:33.123Z");
    EXPECT_EQ(m.captures[0].headerBytes, 16u);
    // Written as 2400000.0 in the JSON: a number with a decimal point still counts as whole when
    // its fraction is zero, unlike the 1.5 header bytes refused further down.
    EXPECT_EQ(m.captures[1].sampleStart, 2'400'000u);
    EXPECT_FALSE(m.captures[1].datetime);

    // Only the datatype and each capture's start are needed.
    SigmfRead bare = readSigmfMetadata(
        R"({"global": {"core:datatype": "ci16_le"}, "captures": [{"core:sample_start": 0}]})");
    ASSERT_TRUE(bare) << bare.error();
    // An absent optional field stays empty rather than turning into 0, so a caller can tell "not
    // given" from a real zero.
    EXPECT_FALSE(bare->sampleRate);
    EXPECT_FALSE(bare->captures[0].frequency);
    EXPECT_EQ(bare->annotations, 0u);
}

TEST(SigmfRead, EveryComplexDatatypeAndNoOther) {
    // Each width above 8 bits appears in both byte orders, because a swapped order would still
    // parse and give wrong samples. The 8-bit kinds have no order and so no suffix.
    const std::pair<const char*, wav::SampleFormat> types[] = {
        {"ci16_le", wav::SampleFormat::signed16},   {"ci16_be", wav::SampleFormat::signed16be},
        {"cu16_le", wav::SampleFormat::unsigned16}, {"cu16_be", wav::SampleFormat::unsigned16be},
        {"ci32_le", wav::SampleFormat::signed32},   {"ci32_be", wav::SampleFormat::signed32be},
        {"cu32_le", wav::SampleFormat::unsigned32}, {"cu32_be", wav::SampleFormat::unsigned32be},
        {"cf32_le", wav::SampleFormat::float32},    {"cf32_be", wav::SampleFormat::float32be},
        {"cf64_le", wav::SampleFormat::float64},    {"cf64_be", wav::SampleFormat::float64be},
        {"ci8", wav::SampleFormat::signed8},        {"cu8", wav::SampleFormat::unsigned8},
    };
    for (const auto& [name, format] : types) {
        EXPECT_EQ(sigmfDatatype(name), format) << name;
    }
    // Near misses: real types, a 16-bit type without its byte order, a float width outside the
    // table, the wrong case and an empty name. The match is exact, so each must give nothing.
    for (const char* other : {"ri16_le", "rf32_le", "ru8", "ci16", "cf16_le", "CI16_LE", ""}) {
        EXPECT_FALSE(sigmfDatatype(other)) << other;
    }
}

// Each document has one field wrong where it can, and the whole message is compared, so rewording
// an error in the reader means changing it here too. Two rows also fix less obvious answers: "[]"
// parses as JSON but is refused in the same words as broken text, and a document with no global
// and an empty captures list is refused for its global.
TEST(SigmfRead, RefusalsNameTheField) {
    struct Case {
        const char* json;
        const char* problem;
    } cases[] = {
        {"{", "its metadata is not valid JSON"},
        {"[]", "its metadata is not valid JSON"},
        {R"({"captures": []})", "its metadata has no global object"},
        {R"({"global": {}, "captures": [{"core:sample_start": 0}]})",
         "its metadata has no global.core:datatype"},
        {R"({"global": {"core:datatype": 16}, "captures": [{"core:sample_start": 0}]})",
         "its metadata has no global.core:datatype"},
        {R"({"global": {"core:datatype": "ri16_le"}, "captures": [{"core:sample_start": 0}]})",
         "global.core:datatype ri16_le is real, not I/Q"},
        {R"({"global": {"core:datatype": "ci12_le"}, "captures": [{"core:sample_start": 0}]})",
         "global.core:datatype ci12_le is not a SigMF datatype"},
        {R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": "fast"},
             "captures": [{"core:sample_start": 0}]})",
         "global.core:sample_rate is not a number"},
        {R"({"global": {"core:datatype": "ci16_le", "core:num_channels": 2},
             "captures": [{"core:sample_start": 0}]})",
         "global.core:num_channels is 2: only one channel of I/Q is read"},
        {R"({"global": {"core:datatype": "ci16_le"}})", "its metadata has no captures"},
        {R"({"global": {"core:datatype": "ci16_le"}, "captures": [{}]})",
         "captures[0].core:sample_start is missing or not a whole number"},
        {R"({"global": {"core:datatype": "ci16_le"}, "captures": [{"core:sample_start": -1}]})",
         "captures[0].core:sample_start is missing or not a whole number"},
        {R"({"global": {"core:datatype": "ci16_le"},
             "captures": [{"core:sample_start": 5}, {"core:sample_start": 5}]})",
         "captures[1].core:sample_start is not after the capture before it"},
        {R"({"global": {"core:datatype": "ci16_le"},
             "captures": [{"core:sample_start": 0, "core:datetime": "yesterday"}]})",
         "captures[0].core:datetime is not an RFC 3339 time"},
        {R"({"global": {"core:datatype": "ci16_le"},
             "captures": [{"core:sample_start": 0, "core:frequency": "high"}]})",
         "captures[0].core:frequency is not a number"},
        {R"({"global": {"core:datatype": "ci16_le"},
             "captures": [{"core:sample_start": 0, "core:header_bytes": 1.5}]})",
         "captures[0].core:header_bytes is not a whole number"},
    };
    for (const Case& c : cases) {
        SigmfRead read = readSigmfMetadata(c.json);
        // The document is streamed because the loop has no other label for a row; ASSERT also
        // keeps error() from being asked of a successful read.
        ASSERT_FALSE(read) << c.json;
        EXPECT_EQ(read.error(), c.problem) << c.json;
    }
}

// Each row spoils one property of a report that is otherwise accepted, as the next test shows, so
// the refusal can come from that property alone.
TEST(SigmfWrite, RefusesWhatCi16LeDoesNotDescribe) {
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
        // Made anew for each row, so that one row's change does not carry over into the next.
        wav::WaveReport report = capwavReport();
        c.change(*report.format);
        SigmfMeta sigmf = sigmfFor(report, "x.wav");
        ASSERT_FALSE(sigmf);
        EXPECT_EQ(sigmf.error(), "only 16-bit 2-channel PCM (ci16_le) is described");
    }
}

TEST(SigmfWrite, DescribesTheRecordingInPlace) {
    SigmfMeta sigmf = sigmfFor(capwavReport(), "pass-a-0830.dat.wav");
    ASSERT_TRUE(sigmf);
    // The whole document, in the order SigMF's own examples give it.
    EXPECT_EQ(sigmf->dump(),
              R"({"global":{"core:datatype":"ci16_le","core:sample_rate":2000000,)"
              R"("core:version":"1.2.0","core:dataset":"pass-a-0830.dat.wav"},)"
              R"("captures":[{"core:sample_start":0,"core:header_bytes":218,)"
              R"("core:frequency":137500000,"core:datetime":"2026-12-22T08:30:00.000Z"}],)"
              R"("annotations":[]})");

    // Whatever follows the whole frames is named, so that SigMF's readers take the frames alone.
    struct Trailing {
        const char* what;
        std::uint64_t declared;
        std::uint64_t fileSize;
        // A frame is 4 bytes (two 16-bit channels), and what counts as trailing is the file size
        // less the 218 header bytes and the whole frames. In the third row 16,384,002 bytes hold
        // 4,096,000 frames, or 16,384,000 bytes; the 2 left over and the 40 after the data make
        // 42.
        std::uint64_t trailing;  // 0: no field
    } trailing[] = {
        {"a LIST chunk after the data", 16'384'000, 218 + 16'384'000 + 60, 60},
        {"half a frame at the end", 16'384'002, 218 + 16'384'002, 2},
        {"half a frame, its pad byte and a chunk", 16'384'002, 218 + 16'384'002 + 40, 42},
        {"the frames alone", 16'384'000, 218 + 16'384'000, 0},
    };
    for (const Trailing& t : trailing) {
        SCOPED_TRACE(t.what);
        wav::WaveReport report = capwavReport();
        // Both lengths are set alike, so the report describes data that is there in full, and the
        // file size alone decides what follows it.
        report.data->declared = t.declared;
        report.data->present = t.declared;
        report.fileSize = t.fileSize;
        SigmfMeta described = sigmfFor(report, "x.wav");
        ASSERT_TRUE(described);
        const nlohmann::ordered_json& global = described->at("global");
        // With nothing after the frames the field must be absent, not written as 0.
        EXPECT_EQ(global.contains("core:trailing_bytes"), t.trailing > 0);
        if (t.trailing > 0) {
            EXPECT_EQ(global.at("core:trailing_bytes").get<std::uint64_t>(), t.trailing);
        }
    }

    // Without the auxi there is no start time to give. The recording is still described, and the
    // capture goes without its core:datetime instead of getting an invented one.
    wav::WaveReport noTimes = capwavReport();
    noTimes.auxi.reset();
    ASSERT_TRUE(sigmfFor(noTimes, "x.wav").has_value());
    EXPECT_FALSE(sigmfFor(noTimes, "x.wav")->at("captures")[0].contains("core:datetime"));
}

}  // namespace
}  // namespace interop
