// What unit and end-to-end tests share: a scratch directory of their own, and comparisons of
// bytes that say where two files part instead of printing them whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace testing_support {

// Equal, or the first offset where they differ and both lengths.
testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected);

// The 44-byte header most recorders write: "fmt " of 16 bytes (PCM, 2 channels, 16 bits,
// 2 Msps), then "data" declaring `dataSize` bytes, with no "auxi". The RIFF size counts on from
// it in 32 bits, as such a recorder's does.
std::string recorderHeader(std::uint32_t dataSize);

// A fresh directory under the temporary directory, removed with everything in it.
class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Makes `directory` the working directory for as long as it lives.
class InDirectory {
  public:
    explicit InDirectory(const std::filesystem::path& directory);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

  private:
    std::filesystem::path previous_;
};

}  // namespace testing_support
