#include "tests/support.h"

#include "wav/little_endian.h"

#include <algorithm>
#include <random>
#include <string>

namespace testing_support {

testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
    auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the bytes differ from offset " << (a - actual.begin()) << " (" << actual.size()
           << " bytes, expected " << expected.size() << ")";
}

ScratchDirectory::ScratchDirectory() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("capwav-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

InDirectory::InDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

InDirectory::~InDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

std::string recorderHeader(std::uint32_t dataSize) {
    wav::ByteWriter out;
    out.tag("RIFF");
    out.u32(dataSize == 0 ? 0 : dataSize + 36);
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(1);
    out.u16(2);
    out.u32(2'000'000);
    out.u32(8'000'000);
    out.u16(4);
    out.u16(16);
    out.tag("data");
    out.u32(dataSize);
    return {out.bytes().begin(), out.bytes().end()};
}

}  // namespace testing_support
