/*
 * Compares bytes and messages, builds small tar, pax and WAV inputs by hand, and simulates files
 * and disks that run short or fail. The faulty disk wraps what the system disk opens or creates:
 * an input may get a wrapper that refuses or cuts its reads, an output gets one that draws on a
 * room counter shared by that disk's outputs. Sources with a position of their own move it in
 * read() and leave it alone in readAt(). The directory guards act in their constructors and undo
 * it in their destructors.
 */
#include "tests/support.h"

#include "wav/little_endian.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace testing_support {

testing::AssertionResult sameBytes(std::string_view actual, std::string_view expected) {
    // With both ends given, the walk stops at the shorter input: "abc" against "abcd" differs from
    // offset 3, and only both iterators at their ends mean equality.
    auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (a == actual.end() && e == expected.end()) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the bytes differ from offset " << (a - actual.begin()) << " (" << actual.size()
           << " bytes, expected " << expected.size() << ")";
}

testing::AssertionResult saysReason(std::string_view text, std::string_view before,
                                    std::string_view posix, std::string_view after) {
    // `after` is looked for behind `before`, so the two cannot overlap. A missing `before` makes
    // `end` npos as well, which leaves one test for both cases.
    std::size_t start = text.find(before);
    std::size_t end = start == std::string_view::npos ? std::string_view::npos
                                                      : text.find(after, start + before.size());
    if (end == std::string_view::npos) {
        return testing::AssertionFailure() << "no \"" << before << "REASON" << after << "\" in:\n"
                                           << text;
    }
    std::string_view reason = text.substr(start + before.size(), end - start - before.size());
#ifdef _WIN32
    // Emptiness is tested first because back() needs a character to look at.
    bool fits = !reason.empty() && reason != posix && reason.back() != '.' &&
                reason.find_first_of("\r\n") == std::string_view::npos;
#else
    bool fits = reason == posix;
#endif
    if (!fits) {
        return testing::AssertionFailure()
               << "the reason is \"" << reason << "\" (POSIX: \"" << posix << "\")";
    }
    return testing::AssertionSuccess();
}

std::string floatBytes(const std::vector<float>& values) {
    std::string bytes;
    for (float value : values) {
        auto bits = std::bit_cast<std::uint32_t>(value);
        // The lowest byte goes first whatever the host's byte order: 1.0f is 0x3F800000 and
        // becomes 00 00 80 3F.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>(bits >> shift);
        }
    }
    return bytes;
}

std::string sample16(std::int32_t value) {
    // Through 16 bits signed, then unsigned, so that the shift brings in no sign bits: -2 becomes
    // 0xFFFE and is stored as FE FF.
    auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
    return {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// `bytes_` is declared before `length_` and so is already filled when its size is taken; the
// parameter has been moved from by then. A `length` below the bytes' own is raised to it.
MemorySource::MemorySource(std::string bytes, std::uint64_t length, std::size_t most)
    : bytes_(std::move(bytes)),
      length_(std::max<std::uint64_t>(length, bytes_.size())),
      most_(most) {}

platform::Expected<std::size_t> MemorySource::read(std::span<std::byte> buffer) {
    platform::Expected<std::size_t> count = readAt(position_, buffer);
    position_ += count.value_or(0);
    return count;
}

platform::Expected<std::size_t> MemorySource::readAt(std::uint64_t offset,
                                                     std::span<std::byte> buffer) {
    // Tested before the subtraction below, which would wrap for an offset past the end. A seek
    // beyond the end is therefore accepted, and the next read gives 0 bytes.
    if (offset >= length_) {
        return std::size_t{0};
    }
    auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>({buffer.size(), most_, length_ - offset}));
    // With 3 bytes held, a length of 10 and `most` 4, reading 8 bytes at offset 2 gives min(8, 4,
    // 8) = 4: the last real byte and three zeros.
    for (std::size_t i = 0; i < count; ++i) {
        buffer[i] =
            offset + i < bytes_.size() ? static_cast<std::byte>(bytes_[offset + i]) : std::byte{0};
    }
    return count;
}

platform::Status MemorySource::seek(std::uint64_t offset) {
    position_ = offset;
    return {};
}

namespace {

// A real input whose reads in order (the copy's, not the header's by offset) fail.
class UnreadableSource final : public platform::Source {
  public:
    explicit UnreadableSource(std::unique_ptr<platform::Source> real) : real_(std::move(real)) {}
    std::optional<std::uint64_t> length() const override { return real_->length(); }
    platform::FileTimes times() const override { return real_->times(); }
    // The real file's identity is passed on, since the executor compares it with the file an
    // output would replace.
    std::optional<platform::FileId> id() const override { return real_->id(); }
    platform::Expected<std::size_t> read(std::span<std::byte>) override {
        return platform::Failure::deviceError();
    }
    platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                           std::span<std::byte> buffer) override {
        return real_->readAt(offset, buffer);
    }
    platform::Status seek(std::uint64_t offset) override { return real_->seek(offset); }

  private:
    std::unique_ptr<platform::Source> real_;
};

// Passes writes on to a real output until the shared room is used up. A write that does not fit is
// refused whole and takes no room: with 10 bytes left, 6 go through, then 5 fail, and 4 would
// still fit.
class FillingSink final : public platform::Sink {
  public:
    FillingSink(std::unique_ptr<platform::Sink> real, std::shared_ptr<std::uint64_t> room,
                bool commitFails)
        : real_(std::move(real)), room_(std::move(room)), commitFails_(commitFails) {}
    // Succeeds without asking the real sink, so that a lack of room shows in write() and not
    // before.
    platform::Status reserve(std::uint64_t) override { return {}; }
    platform::Status write(std::span<const std::byte> bytes) override {
        if (bytes.size() > *room_) {
            return platform::Failure::diskFull();
        }
        *room_ -= bytes.size();
        return real_->write(bytes);
    }
    platform::Status setModified(
        std::chrono::sys_time<std::chrono::milliseconds> instant) override {
        return real_->setModified(instant);
    }
    platform::Expected<platform::FileId> commit() override {
        // The real commit is not reached in this case, so the real sink stays uncommitted.
        if (commitFails_) {
            return platform::Failure::deviceError();
        }
        return real_->commit();
    }

  private:
    std::unique_ptr<platform::Sink> real_;
    std::shared_ptr<std::uint64_t> room_;
    bool commitFails_;
};

}  // namespace

// A real input cut short after it was opened: past its first `kept` bytes there is nothing.
class ShortenedSource final : public platform::Source {
  public:
    ShortenedSource(std::unique_ptr<platform::Source> real, std::uint64_t kept)
        : real_(std::move(real)), kept_(kept) {}
    std::optional<std::uint64_t> length() const override { return real_->length(); }
    platform::FileTimes times() const override { return real_->times(); }
    std::optional<platform::FileId> id() const override { return real_->id(); }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override {
        // Goes through readAt() with a position kept here, so that reads in order and reads by
        // offset meet the same cut.
        platform::Expected<std::size_t> count = readAt(position_, buffer);
        position_ += count.value_or(0);
        return count;
    }
    platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                           std::span<std::byte> buffer) override {
        if (offset >= kept_) {
            return std::size_t{0};
        }
        // The buffer is narrowed to what is left before the cut: with 4096 kept, 512 bytes asked
        // for at offset 4000 become 96.
        return real_->readAt(offset, buffer.first(static_cast<std::size_t>(
                                         std::min<std::uint64_t>(buffer.size(), kept_ - offset))));
    }
    platform::Status seek(std::uint64_t offset) override {
        position_ = offset;
        return {};
    }

  private:
    std::unique_ptr<platform::Source> real_;
    std::uint64_t kept_;
    std::uint64_t position_ = 0;
};

platform::Opened FaultyDisk::openInput(const std::string& path) {
    platform::Opened opened = platform::systemDisk().openInput(path);
    if (opened.source && path == unreadable_) {
        opened.source = std::make_unique<UnreadableSource>(std::move(opened.source));
    }
    if (opened.source && path == shortened_) {
        opened.source = std::make_unique<ShortenedSource>(std::move(opened.source), 4096);
    }
    return opened;
}

platform::Created FaultyDisk::createOutput(const std::string& path,
                                           const platform::Source& source) {
    platform::Created created = platform::systemDisk().createOutput(path, source);
    if (created.sink) {
        // The pointer to the room is copied, not the number: what one output writes is gone for
        // the next.
        created.sink = std::make_unique<FillingSink>(std::move(created.sink), room_, commitFails_);
    }
    return created;
}

ScratchDirectory::ScratchDirectory() {
    std::random_device random;
    // Two random numbers in the name keep test processes running side by side out of each other's
    // directories.
    path_ = std::filesystem::temp_directory_path() /
            ("capwav-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchDirectory::~ScratchDirectory() {
    // The overload with an error code reports a failed removal there instead of throwing out of a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The old directory is noted before the change. Declared after a ScratchDirectory it enters, this
// guard is destroyed first and so leaves the directory before that is removed, which Windows
// requires.
InDirectory::InDirectory(const std::filesystem::path& directory)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
}

InDirectory::~InDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

void TarWriter::member(const std::string& name, const std::string& bytes, char type,
                       std::optional<std::uint64_t> size, bool base256, const std::string& prefix) {
    std::string header(512, '\0');
    // A name of 100 bytes fills its field with no NUL after it, as ustar allows; a longer one is
    // cut.
    std::memcpy(header.data(), name.data(), std::min<std::size_t>(name.size(), 100));
    std::memcpy(header.data() + 100, "0000644", 7);
    std::uint64_t stated = size.value_or(bytes.size());
    if (base256) {
        header[124] = static_cast<char>(0x80);
        // The top bit of the field's first byte marks base-256. The number then ends at byte 135,
        // highest byte first: 0x0102 puts 02 at 135 and 01 at 134.
        for (int i = 0; i < 8; ++i) {
            header[135 - i] = static_cast<char>(stated >> (8 * i));
        }
    } else {
        // Eleven octal digits and a NUL fill the 12 bytes, enough for sizes up to 8 GiB - 1; a
        // larger one needs `base256`.
        std::snprintf(header.data() + 124, 12, "%011llo", static_cast<unsigned long long>(stated));
    }
    header[156] = type;
    // The literal is in two pieces because "\000" in one would be read as a single octal escape.
    std::memcpy(header.data() + 257,
                "ustar\0"
                "00",
                8);
    std::memcpy(header.data() + 345, prefix.data(), std::min<std::size_t>(prefix.size(), 155));
    // The checksum is taken with its own field counted as spaces, so they must be in place before
    // the sum, and the other fields too.
    std::memset(header.data() + 148, ' ', 8);
    unsigned sum = 0;
    for (char c : header) {
        sum += static_cast<unsigned char>(c);
    }
    std::snprintf(header.data() + 148, 8, "%06o", sum);
    // The padding follows the bytes really given, not the stated size: 513 bytes get 511 zeros,
    // while 0 or 512 get none.
    archive += header + bytes + std::string((512 - bytes.size() % 512) % 512, '\0');
}

std::string paxRecord(const std::string& key, const std::string& value) {
    std::string body = " " + key + "=" + value + "\n";
    // Counts up from one digit until the number agrees with itself. For path=ab the body has 9
    // bytes: 10 fails, since 2 + 9 is 11, and 11 holds.
    std::size_t length = body.size() + 1;
    while (std::to_string(length).size() + body.size() != length) {
        ++length;
    }
    return std::to_string(length) + body;
}

std::string recorderHeader(std::uint32_t dataSize) {
    wav::ByteWriter out;
    out.tag("RIFF");
    // A data size of 0 leaves both sizes 0. Otherwise the sum may wrap: 0xFFFFFFF0 + 36 gives 20.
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
