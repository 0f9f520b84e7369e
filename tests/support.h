// What unit and end-to-end tests share: a scratch directory of their own, and comparisons of
// bytes that say where two files part instead of printing them whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"

namespace testing_support {

// Equal, or the first offset where they differ and both lengths.
testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected);

// Whether `text` holds a line `before` REASON `after`, REASON being the system's account of a
// failure: on POSIX exactly `posix` (glibc's words); on Windows words of the system's own, not
// POSIX's, without the message table's "." or line end.
testing::AssertionResult saysReason(std::string_view text, std::string_view before,
                                    std::string_view posix, std::string_view after = "\n");

// The 44-byte header most recorders write: "fmt " of 16 bytes (PCM, 2 channels, 16 bits,
// 2 Msps), then "data" declaring `dataSize` bytes, with no "auxi". The RIFF size counts on from
// it in 32 bits, as such a recorder's does.
std::string recorderHeader(std::uint32_t dataSize);

// Little-endian 32-bit floats, as a float I/Q capture holds them.
std::string floatBytes(const std::vector<float>& values);
// One 16-bit sample, little-endian, as a WAV file holds it.
std::string sample16(std::int32_t value);

// A file in memory: `bytes`, then zeros up to `length` (a large recording costs nothing), handed
// out at most `most` bytes a read.
class MemorySource final : public platform::Source {
  public:
    explicit MemorySource(std::string bytes, std::uint64_t length = 0, std::size_t most = SIZE_MAX);
    std::optional<std::uint64_t> length() const override { return length_; }
    platform::FileTimes times() const override { return {}; }
    std::optional<platform::FileId> id() const override { return std::nullopt; }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override;
    platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                           std::span<std::byte> buffer) override;
    platform::Status seek(std::uint64_t offset) override;

  private:
    std::string bytes_;
    std::uint64_t length_;
    std::size_t most_;
    std::uint64_t position_ = 0;
};

// The real disk for the inputs; its outputs fail once `room` bytes are written to them all (with
// the system's code for a full disk), and their commit fails when `commitFails` (with a device's
// I/O error). No kernel copy: every byte goes through write(), where the room runs out.
class FaultyDisk final : public platform::Disk {
  public:
    // Reads of the data of the input named `unreadable`, past its header, fail with a device's
    // I/O error; the input named `shortened` ends after its first 4096 bytes, though its length
    // says more (cut short once it was opened).
    FaultyDisk(std::uint64_t room, bool commitFails, std::string unreadable = "",
               std::string shortened = "")
        : room_(std::make_shared<std::uint64_t>(room)),
          commitFails_(commitFails),
          unreadable_(std::move(unreadable)),
          shortened_(std::move(shortened)) {}
    platform::Opened openInput(const std::string& path) override;
    platform::Created createOutput(const std::string& path,
                                   const platform::Source& source) override;

  private:
    std::shared_ptr<std::uint64_t> room_;
    bool commitFails_;
    std::string unreadable_;
    std::string shortened_;
};

// A tar writer of the tests' own: a 512-byte ustar header a member, its bytes padded to 512.
class TarWriter {
  public:
    // `size` is what the header says (by default the bytes' own length), in base-256 where asked;
    // `prefix` is ustar's folder field.
    void member(const std::string& name, const std::string& bytes, char type = '0',
                std::optional<std::uint64_t> size = {}, bool base256 = false,
                const std::string& prefix = "");
    // A pax header for the member after it.
    void pax(const std::string& records) { member("PaxHeader/x", records, 'x'); }
    // The archive with its two zero blocks.
    std::string end() const { return archive + std::string(1024, '\0'); }

    std::string archive;
};

// A pax record, "LENGTH KEY=VALUE\n", LENGTH counting itself.
std::string paxRecord(const std::string& key, const std::string& value);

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
