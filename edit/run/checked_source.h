// A SigMF recording's data read through the check of its core:sha512: the digest is taken of the
// bytes as the copy reads them, so that the data is read once, and the output is committed only
// if it matches.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/sha512.h"

namespace edit {

class CheckedSource final : public platform::Source {
  public:
    // The data file is bytes [begin, begin + length) of `data` (an archive's member, or the whole
    // file); `expected` its digest in hexadecimal, in either case.
    CheckedSource(platform::Source& data, std::uint64_t begin, std::uint64_t length,
                  std::string expected);

    std::optional<std::uint64_t> length() const override { return data_.length(); }
    platform::FileTimes times() const override { return data_.times(); }
    std::optional<platform::FileId> id() const override { return data_.id(); }
    // In order: the bytes join the digest. The copy goes through here, not the kernel.
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override;
    platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                           std::span<std::byte> buffer) override {
        return data_.readAt(offset, buffer);
    }
    platform::Status seek(std::uint64_t offset) override;
    // The bytes not yet read (a header, what follows the last whole frame, or the parts after
    // this one) are read into the digest, which must then match.
    platform::Status finished() override;

  private:
    // Takes bytes [hashed_, until) into the digest, reading them.
    platform::Status digestUpTo(std::uint64_t until);

    platform::Source& data_;
    std::uint64_t end_;
    std::string expected_;
    platform::Sha512 digest_;
    std::uint64_t hashed_;        // bytes before this are in the digest
    std::uint64_t position_ = 0;  // where read() reads
    std::optional<platform::Status> verdict_;
};

}  // namespace edit
