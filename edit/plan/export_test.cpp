/*
 * Checks the parts an export is assembled from: file and type names, the SigMF metadata text, and
 * the tar headers. The metadata is parsed back as JSON and the headers are passed to the archive
 * reader, so what is tested is how a reader takes them rather than their exact bytes. No plan is
 * built here: each test calls the naming, metadata or tar function directly with values of its
 * own.
 */
#include "edit/plan/export.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "interop/sigmf.h"
#include "interop/tar.h"
#include "interop/tar_write.h"
#include "tests/support.h"

namespace edit {
namespace {

using namespace std::chrono;

TEST(ExportNames, TheSettingsInTheNameAndTheStartOnlyWhereThereIsOne) {
    // The 999 ms must vanish from the name: rounding to the nearest second would give 080001
    // instead of 080000.
    const wav::Milliseconds start = wav::Milliseconds{sys_days{2026y / 12 / 22}} + 8h + 999ms;
    EXPECT_EQ(rawExportName("dir/pass", start, 137'912'500, 48000, wav::ExportType::cs16),
              "dir/pass_20261222_080000Z_137912500Hz_48000sps.cs16");
    EXPECT_EQ(rawExportName("pass", std::nullopt, 433'920'000, 250000, wav::ExportType::cu8),
              "pass_433920000Hz_250000sps.cu8");
    EXPECT_EQ(exportTypeNamed("ci16_le", true), wav::ExportType::cs16);
    // The same name is refused without the SigMF flag, as ci16_le is a SigMF spelling of cs16.
    EXPECT_EQ(exportTypeNamed("ci16_le", false), std::nullopt);
    EXPECT_EQ(exportTypeNamed("cf32", false), wav::ExportType::cf32);
    EXPECT_EQ(exportTypeNamed("cs12", true), std::nullopt);
}

// The metadata of a recording given out with its data: SigMF 1.2.0's fields where they belong, and
// its length the same whatever the digest (an archive lays it out before the digest is known).
TEST(ExportMetadata, TheFieldsAndAFixedLength) {
    interop::SigmfRecording recording;
    recording.datatype = "ci8";
    recording.sampleRate = 2'400'000;
    recording.frequency = 137'912'500;
    // Unlike the file name, the metadata keeps the milliseconds, so 250 ms must come back as
    // ".250Z".
    recording.start = wav::Milliseconds{sys_days{2026y / 12 / 22}} + 8h + 250ms;
    recording.sha512 = std::string(128, 'a');
    recording.recorder = "capwav-edit 9";
    std::string text = interop::sigmfRecordingText(recording);
    nlohmann::json meta = nlohmann::json::parse(text);
    EXPECT_EQ(meta["global"]["core:datatype"], "ci8");
    EXPECT_EQ(meta["global"]["core:sample_rate"], 2'400'000);
    EXPECT_EQ(meta["global"]["core:version"], "1.2.0");
    EXPECT_EQ(meta["global"]["core:num_channels"], 1);
    EXPECT_EQ(meta["global"]["core:recorder"], "capwav-edit 9");
    EXPECT_EQ(meta["global"]["core:sha512"], std::string(128, 'a'));
    EXPECT_EQ(meta["captures"][0]["core:sample_start"], 0);
    EXPECT_EQ(meta["captures"][0]["core:frequency"], 137'912'500);
    EXPECT_EQ(meta["captures"][0]["core:datetime"], "2026-12-22T08:00:00.250Z");
    EXPECT_TRUE(meta["annotations"].is_array() && meta["annotations"].empty());
    // A different digest of the same 128 characters. archiveEnd depends on this equality, because
    // its range is sized with a placeholder.
    recording.sha512 = std::string(128, '7');
    EXPECT_EQ(interop::sigmfRecordingText(recording).size(), text.size());
    // Without a centre or a start, the fields are left out.
    recording.frequency.reset();
    recording.start.reset();
    meta = nlohmann::json::parse(interop::sigmfRecordingText(recording));
    EXPECT_FALSE(meta["captures"][0].contains("core:frequency"));
    EXPECT_FALSE(meta["captures"][0].contains("core:datetime"));
    // The reader must also accept metadata without the optional fields.
    EXPECT_TRUE(interop::readSigmfMetadata(interop::sigmfRecordingText(recording)).has_value());
}

// The headers as the archive's reader takes them: the checksum holds, a long name and a size past
// ustar's octal go in a pax header.
TEST(ExportTar, HeadersThatTheReaderTakesAtEverySize) {
    const std::string longName(150, 'n');
    // 5 bytes fit a plain header. 9 GiB is 9663676416 bytes, past the 8589934591 that eleven octal
    // digits can hold. With the 150-character name this makes four cases, three of which need a
    // pax header.
    for (std::uint64_t size : {std::uint64_t{5}, std::uint64_t{9} << 30}) {
        for (const std::string& name : {std::string("rec/rec.sigmf-data"), longName}) {
            SCOPED_TRACE(name.size());
            std::vector<std::uint8_t> header =
                interop::tarMemberHeader(name, size, '0', 1'700'000'000);
            ASSERT_EQ(header.size() % interop::TAR_BLOCK, 0u);
            // Just the small size with the short name fits in a single block.
            EXPECT_EQ(header.size() > interop::TAR_BLOCK, size > 5 || name.size() > 100);
            std::string archive(header.begin(), header.end());
            // Only the header's bytes are built. The second argument adds the length of the data,
            // padding and end that would follow, so the 9 GiB case needs no such buffer.
            testing_support::MemorySource file(
                archive, archive.size() + size + interop::tarPadding(size) + interop::TAR_END);
            interop::TarListing listing = interop::listTar(wav::readerOf(file), *file.length());
            ASSERT_TRUE(listing) << listing.error();
            ASSERT_EQ(listing->size(), 1u);
            EXPECT_EQ((*listing)[0].name, name);
            EXPECT_EQ((*listing)[0].size, size);
            // The data must start right after the whole header, pax blocks included.
            EXPECT_EQ((*listing)[0].offset, header.size());
        }
    }
    // A size that already fills its block gets no padding, not a full block of it.
    EXPECT_EQ(interop::tarPadding(512), 0u);
    EXPECT_EQ(interop::tarPadding(513), 511u);
}

}  // namespace
}  // namespace edit
