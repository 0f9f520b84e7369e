/*
 * Hands reads on to the recording and feeds the digest from the same bytes, keeping one edge,
 * hashed_, that only moves forward. A read that starts at the edge is digested as it passes. One
 * that starts beyond it makes digestUpTo() fetch the gap first, and one that starts before it adds
 * nothing. finished() fetches whatever is left up to end_ and compares.
 */
#include "edit/run/checked_source.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace edit {

CheckedSource::CheckedSource(platform::Source& data, std::uint64_t begin, std::uint64_t length,
                             std::string expected)
    : data_(data),
      end_(begin + length),
      expected_(platform::asciiLower(expected)),
      hashed_(begin) {}

platform::Expected<std::size_t> CheckedSource::read(std::span<std::byte> buffer) {
    // SHA-512 depends on the order of its bytes, so a skipped stretch goes in before what follows
    // it. With begin at 512 and a seek to 520, bytes 512 to 519 are fetched here.
    if (!verdict_ && position_ > hashed_ && position_ <= end_) {
        if (platform::Status gap = digestUpTo(position_); !gap) {
            return gap.error();
        }
    }
    platform::Expected<std::size_t> count = data_.readAt(position_, buffer);
    if (!count) {
        return count;
    }
    if (!verdict_ && position_ == hashed_) {
        // Bytes past end_ reach the caller but not the digest: of 4096 read with 10 left, 10
        // count.
        std::uint64_t inside = std::min<std::uint64_t>(*count, end_ - std::min(end_, position_));
        digest_.update(buffer.first(static_cast<std::size_t>(inside)));
        hashed_ += inside;
    }
    position_ += *count;
    return count;
}

platform::Status CheckedSource::seek(std::uint64_t offset) {
    position_ = offset;
    return {};
}

platform::Status CheckedSource::digestUpTo(std::uint64_t until) {
    std::vector<std::byte> buffer(std::min<std::uint64_t>(until - hashed_, 1024 * 1024));
    while (hashed_ < until) {
        std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), until - hashed_));
        if (platform::Status read =
                platform::readFullyAt(data_, hashed_, std::span{buffer}.first(want));
            !read) {
            return read;
        }
        digest_.update(std::span{buffer}.first(want));
        hashed_ += want;
    }
    return {};
}

platform::Status CheckedSource::finished() {
    if (!verdict_) {
        platform::Status rest = digestUpTo(end_);
        if (!rest) {
            return rest;
        }
        // The verdict is kept, so later calls repeat it. A failed read above is not, and another
        // call resumes from hashed_.
        verdict_ = digest_.hex() == expected_
                       ? platform::Status{}
                       : platform::Status{platform::Failure{platform::Failure::Kind::changed}};
    }
    return *verdict_;
}

}  // namespace edit
