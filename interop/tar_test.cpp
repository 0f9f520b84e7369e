/*
 * Builds small archives in memory and checks what listTar makes of them. The first test compares
 * names, and cuts the bytes at each reported offset and size out of the archive to compare them
 * with what was put in. The second expects a particular message for each kind of unreadable
 * archive. Both go through `list`, which serves the string as a readable source.
 */
#include "interop/tar.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace interop {
namespace {

using testing_support::paxRecord;
using testing_support::TarWriter;

TarListing list(const std::string& archive) {
    testing_support::MemorySource file(archive);
    return listTar(wav::readerOf(file), archive.size());
}

TEST(Tar, FindsEachFileWhereItLies) {
    const std::string meta = R"({"global": {}})";
    // 1300 is no multiple of 512, so the file ends inside its third block and is followed by 236
    // bytes of padding.
    const std::string data(1300, '\x42');
    struct Case {
        const char* what;
        std::string archive;
    };
    TarWriter ustar;
    // The folder must not be listed: three members go in and two are expected.
    ustar.member("rec/", "", '5');
    ustar.member("rec.sigmf-meta", meta, '0', {}, false, "rec");
    ustar.member("rec.sigmf-data", data, '0', {}, false, "rec");
    // As the SigMF library writes it: a folder, then pax headers before each file.
    TarWriter pax;
    pax.member("rec", "", '5');
    pax.pax(paxRecord("path", "rec/rec.sigmf-meta"));
    // The header's own name lacks the folder, so the expected name can only come from the pax
    // path.
    pax.member("rec.sigmf-meta", meta);
    // The mtime record checks that an unused key is stepped over and the size behind it still
    // found.
    pax.pax(paxRecord("mtime", "1711029933.5") + paxRecord("size", "1300"));
    pax.member("rec/rec.sigmf-data", data, '0', 0);  // the pax size stands, not the header's 0
    TarWriter large;
    large.member("rec/rec.sigmf-meta", meta, '0', {}, true);
    large.member("rec/rec.sigmf-data", data, '0', {}, true);
    for (const Case& c : {Case{"ustar", ustar.end()}, Case{"pax", pax.end()},
                          Case{"base-256 sizes", large.end()}}) {
        SCOPED_TRACE(c.what);
        TarListing listing = list(c.archive);
        ASSERT_TRUE(listing) << listing.error();
        ASSERT_EQ(listing->size(), 2u);
        EXPECT_EQ((*listing)[0].name, "rec/rec.sigmf-meta");
        EXPECT_EQ(c.archive.substr((*listing)[0].offset, (*listing)[0].size), meta);
        EXPECT_EQ((*listing)[1].name, "rec/rec.sigmf-data");
        EXPECT_EQ(c.archive.substr((*listing)[1].offset, (*listing)[1].size), data);
    }
    // An archive may end without its two zero blocks.
    EXPECT_EQ(list(ustar.archive)->size(), 2u);

    // GNU tar's long names (over 100 characters): a "././@LongLink" member whose bytes are the
    // name and its NUL, before the member that the name is for.
    const std::string folder(110, 'r');
    TarWriter gnu;
    for (const char* ending : {".sigmf-meta", ".sigmf-data"}) {
        std::string name = folder + "/" + folder + ending;
        gnu.member("././@LongLink", name + '\0', 'L');
        // The first 100 characters are all "r", so both headers carry the same name; the
        // 232-character names must come from the long-name members.
        gnu.member(name.substr(0, 100), ending == std::string(".sigmf-meta") ? meta : data);
    }
    TarListing listing = list(gnu.end());
    ASSERT_TRUE(listing) << listing.error();
    ASSERT_EQ(listing->size(), 2u);
    EXPECT_EQ((*listing)[0].name, folder + "/" + folder + ".sigmf-meta");
    EXPECT_EQ((*listing)[1].name, folder + "/" + folder + ".sigmf-data");
    EXPECT_EQ((*listing)[1].size, data.size());
}

TEST(Tar, WhatCannotBeReadIsSaid) {
    TarWriter oversized;
    // The header claims 1,000,000,000 bytes where 100 follow.
    oversized.member("rec.sigmf-data", std::string(100, 'x'), '0', 1'000'000'000);
    TarWriter paxOversized;
    // The member's own header is sound here, so the bound must be applied to the pax size.
    paxOversized.pax(paxRecord("size", "99999999999"));
    paxOversized.member("rec.sigmf-data", std::string(100, 'x'));
    TarWriter damaged;
    damaged.member("a", "bytes");
    damaged.member("b", "more");
    // The first member takes a header block and one data block, which puts the second header at
    // 1024, the byte named in the expected message. Flipping one bit changes its sum by 1.
    damaged.archive[512 * 2 + 3] ^= 1;  // a name byte of the second header, past its checksum
    TarWriter badPax;
    // The text has 18 bytes and its 17th is an "n", where a record of length 17 must have its
    // newline.
    badPax.pax("17 path=no-newline");
    badPax.member("a", "bytes");
    struct Case {
        const char* what;
        std::string archive;
        const char* problem;
    } cases[] = {
        {"gzip", "\x1f\x8b\x08" + std::string(1021, '\0'),
         "the archive is compressed: unpack it first"},
        {"xz",
         std::string("\xFD"
                     "7zXZ\0",
                     6) +
             std::string(1018, '\0'),
         "the archive is compressed: unpack it first"},
        {"not a tar", std::string(1024, 'x'), "not a tar archive"},
        {"a member past the end", oversized.end(),
         "a member claims more bytes than the archive holds"},
        {"a pax size past the end", paxOversized.end(),
         "a member claims more bytes than the archive holds"},
        {"a damaged header", damaged.end(), "a header of the archive is damaged at byte 1024"},
        {"a damaged pax record", badPax.end(), "a pax header of the archive is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TarListing listing = list(c.archive);
        // ASSERT leaves the test here, so error() is asked only of a listing that failed.
        ASSERT_FALSE(listing);
        EXPECT_EQ(listing.error(), c.problem);
    }
}

}  // namespace
}  // namespace interop
