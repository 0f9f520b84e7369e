#include "edit/run/checked_source.h"

#include <gtest/gtest.h>

#include "tests/support.h"

namespace edit {
namespace {

std::string sha512Of(const std::string& bytes) {
    platform::Sha512 digest;
    digest.update(std::as_bytes(std::span{bytes}));
    return digest.hex();
}

// Reads [from, from + count) in order, as the executor's copy does.
std::string readRange(platform::Source& source, std::uint64_t from, std::size_t count) {
    EXPECT_TRUE(static_cast<bool>(source.seek(from)));
    std::string got(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        auto read = source.read(std::as_writable_bytes(std::span{got}).subspan(done));
        EXPECT_TRUE(read);
        if (!read || *read == 0) {
            break;
        }
        done += *read;
    }
    return got;
}

// The digest covers the data file whole: the bytes the copy skips (a capture's header, the
// bytes after the last frame) and those outside the data (an archive's other members) as they
// are, each byte once; a byte changed anywhere in the data shows.
TEST(CheckedSource, TheDigestIsOfTheWholeDataReadOnce) {
    std::string data;
    for (std::size_t i = 0; i < 300'000; ++i) {
        data += static_cast<char>(i * 7 + i / 251);
    }
    const std::string file = std::string(512, 'h') + data + std::string(700, 't');
    for (std::size_t changed :
         {std::string::npos, std::size_t{3}, std::size_t{150'000}, data.size() - 1}) {
        SCOPED_TRACE(changed);
        std::string stored = file;
        if (changed != std::string::npos) {
            stored[512 + changed] ^= 1;
        }
        testing_support::MemorySource source(stored, 0, 4096);
        CheckedSource checked(source, 512, data.size(), sha512Of(data));
        // A header of 8 bytes skipped, a part, then another after a gap of 16.
        EXPECT_EQ(readRange(checked, 520, 100'000), stored.substr(520, 100'000));
        EXPECT_EQ(readRange(checked, 100'536, 150'000), stored.substr(100'536, 150'000));
        platform::Status verdict = checked.finished();
        EXPECT_EQ(static_cast<bool>(verdict), changed == std::string::npos);
        if (!verdict) {
            EXPECT_EQ(verdict.error().kind, platform::Failure::Kind::changed);
        }
        EXPECT_EQ(static_cast<bool>(checked.finished()), static_cast<bool>(verdict));
    }
}

}  // namespace
}  // namespace edit
