// The source each channel of an extraction is to the executor, kept apart so that the files of the
// extraction's run share it. Internal to edit/'s extraction.
#pragma once

#include <algorithm>
#include <vector>

#include "edit/run/extraction.h"
#include "wav/sample_conversion.h"

namespace edit {

// One channel's samples, made a block at a time for every channel together.
class Extraction::ChannelSource final : public platform::Source {
  public:
    explicit ChannelSource(Extraction& owner) : owner_(owner) {}
    std::optional<std::uint64_t> length() const override { return owner_.plan_.outputFrames * 4; }
    platform::FileTimes times() const override { return owner_.recording_.times(); }
    std::optional<platform::FileId> id() const override { return std::nullopt; }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override {
        while (head_ == samples.size() && owner_.next_ < owner_.plan_.outputFrames) {
            if (platform::Status made = owner_.produce(); !made) {
                return made.error();
            }
        }
        std::size_t count = std::min((samples.size() - head_) * 2, buffer.size() / 2 * 2);
        wav::storeSamples(samples.data() + head_, count / 2, buffer.data());
        head_ += count / 2;
        return count;
    }
    void abandon() override {
        abandoned_ = true;
        samples = {};
        head_ = 0;
    }

    // The samples read go before a block is added, so that a channel holds what it has not yet
    // read and no more, however long the recording.
    void add(const std::vector<std::int16_t>& block) {
        if (abandoned_) {
            return;
        }
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
        samples.insert(samples.end(), block.begin(), block.end());
    }
    platform::Expected<std::size_t> readAt(std::uint64_t, std::span<std::byte>) override {
        return platform::Failure{platform::Failure::Kind::endedEarly};  // read in order only
    }
    platform::Status seek(std::uint64_t offset) override {
        if (offset != 0) {
            return platform::Failure{platform::Failure::Kind::readInOrder};
        }
        return {};
    }

    // Drops what is made and not yet read: a pass that only measures keeps nothing.
    void discard() {
        samples.clear();
        head_ = 0;
    }

    std::vector<std::int16_t> samples;  // made and not yet read, from head_ on
    std::uint64_t clipped = 0;
    double peak = 0;
    double squares = 0;  // the sum of the squares of its values
    double written = 0;  // the peak of every value, the ends' too

  private:
    Extraction& owner_;
    std::size_t head_ = 0;
    bool abandoned_ = false;
};

}  // namespace edit
