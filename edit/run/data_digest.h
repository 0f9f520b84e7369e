// The SHA-512 of an export's data file, taken on a thread of its own from the recording's pages
// while the executor copies them (in the kernel, where the data goes as it stands): the metadata
// that names it is written once it is known.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "platform/file.h"
#include "wav/export_samples.h"

namespace edit {

class DataDigest {
  public:
    // The data file: frames [first, first + frames) of the recording's data at `dataOffset`, as
    // `type`.
    DataDigest(platform::Source& recording, std::uint64_t dataOffset, std::uint64_t first,
               std::uint64_t frames, wav::ExportType type);
    ~DataDigest();
    DataDigest(const DataDigest&) = delete;
    DataDigest& operator=(const DataDigest&) = delete;

    // Waits for it: the digest in hexadecimal, or why the data could not be read.
    platform::Expected<std::string> hex();

  private:
    void take();

    platform::Source& recording_;
    std::uint64_t begin_;
    std::uint64_t values_;
    wav::ExportType type_;
    std::string hex_;
    platform::Status status_;
    std::thread thread_;
};

}  // namespace edit
