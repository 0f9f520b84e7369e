// 16-bit I/Q samples given out as the raw kinds other programs read, each by one formula, the
// inverses of the import's: cs16 as they stand; cf32 s ÷ 32768, exact; cs8 round(s ÷ 256) half
// away from zero, limited to -128..127; cu8 the same + 128. A limited value counts as clipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "wav/sample_types.h"

namespace wav {

// The name of the type, as the extension and --type give it: "cs16", "cf32", "cs8", "cu8".
std::string_view exportTypeName(ExportType type);
// The bytes one value (I or Q) takes: 2, 4, 1 or 1.
std::size_t exportedBytesPerValue(ExportType type);

// The little-endian 16-bit values of `in` (an even number of bytes) into `out`, which has
// exportedBytesPerValue() bytes for each; how many were limited.
std::uint64_t exportValues(ExportType type, std::span<const std::byte> in,
                           std::span<std::byte> out);

// A recording's frames [first, first + frames) as `type`, read in order from the data at
// `dataOffset` of `recording`.
class ExportingSource final : public platform::Source {
  public:
    ExportingSource(platform::Source& recording, std::uint64_t dataOffset, std::uint64_t first,
                    std::uint64_t frames, ExportType type);

    std::optional<std::uint64_t> length() const override;
    platform::FileTimes times() const override { return recording_.times(); }
    std::optional<platform::FileId> id() const override { return recording_.id(); }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override;
    platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                           std::span<std::byte> buffer) override;
    platform::Status seek(std::uint64_t offset) override;

    std::uint64_t clipped() const { return clipped_; }

  private:
    platform::Source& recording_;
    std::uint64_t begin_;   // of the first frame in the recording's file
    std::uint64_t values_;  // I and Q values to give
    ExportType type_;
    std::uint64_t done_ = 0;  // values given
    std::uint64_t clipped_ = 0;
    std::vector<std::byte> in_;
};

}  // namespace wav
