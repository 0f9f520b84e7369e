/*
 * Hashes a stretch of the recording in the byte form its export has, on a thread that the
 * constructor starts. hex() joins that thread before it looks at status_ and hex_, which is why
 * neither needs a lock. The recording is held by reference and must outlive the object, whose
 * destructor waits too.
 */
#include "edit/run/data_digest.h"

#include <algorithm>
#include <vector>

#include "platform/sha512.h"

namespace edit {

// A frame is two 16-bit values, hence 4 bytes: data at 44 with first 100 begins at byte 444.
DataDigest::DataDigest(platform::Source& recording, std::uint64_t dataOffset, std::uint64_t first,
                       std::uint64_t frames, wav::ExportType type)
    : recording_(recording), begin_(dataOffset + 4 * first), values_(2 * frames), type_(type) {
    thread_ = std::thread([this] { take(); });
}

DataDigest::~DataDigest() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DataDigest::take() {
    // Each step reads at most 1 MiB, so memory stays bounded however long the export is.
    constexpr std::uint64_t STEP_VALUES = 512 * 1024;
    platform::Sha512 digest;
    std::vector<std::byte> in;
    std::vector<std::byte> out;
    for (std::uint64_t done = 0; done < values_;) {
        const std::uint64_t count = std::min(STEP_VALUES, values_ - done);
        in.resize(2 * count);
        if (platform::Status read = platform::readFullyAt(recording_, begin_ + 2 * done, in);
            !read) {
            status_ = read;
            return;
        }
        // cs16 is hashed just as it was read; other types are converted first, since the digest
        // must be of the exported bytes.
        if (type_ == wav::ExportType::cs16) {
            digest.update(in);
        } else {
            out.resize(count * wav::exportedBytesPerValue(type_));
            (void)wav::exportValues(type_, in, out);
            digest.update(out);
        }
        done += count;
    }
    hex_ = digest.hex();
}

platform::Expected<std::string> DataDigest::hex() {
    if (thread_.joinable()) {
        thread_.join();
    }
    if (!status_) {
        return status_.error();
    }
    return hex_;
}

}  // namespace edit
