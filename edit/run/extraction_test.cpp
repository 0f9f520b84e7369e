#include "edit/run/extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "tests/support.h"
#include "wav/executor.h"
#include "wav/payload_copy.h"

namespace edit {
namespace {

// Two channels read side by side a share at a time, as the executor reads them, over eight blocks'
// worth of output: what they hold stays within two blocks and a share each, and a channel given up
// holds nothing while the other goes on to its end.
// Eight blocks at a decimation of 80, each 16 Mi input frames: not a whole number of shares, so
// that a channel is seldom read to its end just as a block comes.
constexpr std::uint64_t FRAMES = 8 * 209'715 * 80;

// Two channels of 20 kHz, at the centre and 250 kHz above it.
ExtractPlan twoChannels(const wav::Recording& recording) {
    ExtractOptions options;
    options.channels = {{std::nullopt, 0}, {std::nullopt, 250'000}};
    options.width = 20'000;
    auto planned = planExtract({"rec.wav", recording}, options);
    EXPECT_TRUE(planned.has_value());
    return planned ? *planned : ExtractPlan{};
}

TEST(Extraction, ChannelsHoldWhatIsNotYetReadAndNoMore) {
    constexpr std::size_t SHARE = 256 * 1024;
    for (bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "the second channel given up" : "both read");
        testing_support::MemorySource file(testing_support::recorderHeader(0), 44 + 4 * FRAMES);
        wav::LoadedRecording loaded = wav::loadRecording(file);
        ASSERT_EQ(loaded.problem, wav::RecordingProblem::none);
        const ExtractPlan plan = twoChannels(loaded.recording);
        ASSERT_EQ(plan.filter.decimation(), 80u);
        Extraction extraction(file, loaded.recording, plan, 4);
        ASSERT_EQ(extraction.blockFrames(), 209'715u);
        const std::uint64_t bound = 2 * (2 * extraction.blockFrames() * 4 + SHARE);

        std::vector<std::byte> buffer(SHARE);
        std::vector<std::uint64_t> got(2, 0);
        std::vector<bool> reading = {true, true};
        std::uint64_t most = 0;
        for (int round = 0; reading[0] || reading[1]; ++round) {
            if (giveUp && round == 2) {
                extraction.channel(1).abandon();
                reading[1] = false;
            }
            for (std::size_t k = 0; k < 2; ++k) {
                for (std::size_t share = 0; reading[k] && share < SHARE;) {
                    auto read = extraction.channel(k).read(std::span{buffer}.subspan(share));
                    ASSERT_TRUE(read);
                    share += *read;
                    got[k] += *read;
                    reading[k] = *read > 0;
                    most = std::max(most, extraction.held());
                }
            }
        }
        EXPECT_LE(most, bound) << "held at most " << most << " bytes";
        EXPECT_EQ(got[0], plan.outputFrames * 4);
        if (giveUp) {
            EXPECT_EQ(got[1], 2 * SHARE);
        } else {
            EXPECT_EQ(got[1], plan.outputFrames * 4);
        }
    }
}

// The disk, but the output `failing` fails once 1 MiB of it is written.
class OneOutputFails final : public platform::Disk {
  public:
    explicit OneOutputFails(std::string failing) : failing_(std::move(failing)) {}
    platform::Opened openInput(const std::string& path) override {
        return platform::systemDisk().openInput(path);
    }
    platform::Created createOutput(const std::string& path,
                                   const platform::Source& source) override {
        return path == failing_ ? filling_.createOutput(path, source)
                                : platform::systemDisk().createOutput(path, source);
    }

  private:
    std::string failing_;
    testing_support::FaultyDisk filling_{1024 * 1024, false};
};

// A channel whose output cannot be created, or fails on its way, is let go by the executor: the
// extraction stops keeping its samples, and what it holds stays near a block of the other's
// however long the recording.
TEST(Extraction, AChannelWhoseOutputFailsHoldsNothingMore) {
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "cannot be created" : "fails once 1 MiB is written");
        testing_support::ScratchDirectory scratch;
        testing_support::InDirectory inside(scratch.path());
        testing_support::MemorySource file(testing_support::recorderHeader(0), 44 + 4 * FRAMES);
        wav::LoadedRecording loaded = wav::loadRecording(file);
        ASSERT_EQ(loaded.problem, wav::RecordingProblem::none);
        const ExtractPlan plan = twoChannels(loaded.recording);
        Extraction extraction(file, loaded.recording, plan, 4);
        std::vector<platform::Source*> sources = {&file, &extraction.channel(0),
                                                  &extraction.channel(1)};
        std::vector<wav::PlannedOutput> outputs = {plan.outputs[0].planned,
                                                   plan.outputs[1].planned};
        const std::string failing = outputs[0].path;
        if (atOnce) {
            std::filesystem::create_directory(failing);
        }
        OneOutputFails disk(failing);
        std::vector<std::byte> buffer(wav::COPY_BUFFER_SIZE);
        std::uint64_t most = 0;
        std::vector<wav::Written> written = wav::writeTogether(
            outputs, sources, disk, buffer,
            [&](std::uint64_t, std::uint64_t) { most = std::max(most, extraction.held()); });
        EXPECT_NE(written[0].outcome, wav::WriteOutcome::written);
        EXPECT_EQ(written[1].outcome, wav::WriteOutcome::written);
        // The other channel's two blocks and a share, and a block more at the most.
        const std::uint64_t bound = 3 * extraction.blockFrames() * 4 + 2 * 256 * 1024;
        EXPECT_LE(most, bound) << "held at most " << most << " bytes";
    }
}

// A recording in memory whose first reads wait until `threads` threads are reading it, so that
// every thread of the crew takes a share of the first block, however the system schedules them.
class SharedOut final : public platform::Source {
  public:
    SharedOut(std::string bytes, unsigned threads) : file_(std::move(bytes)), threads_(threads) {}
    std::optional<std::uint64_t> length() const override { return file_.length(); }
    platform::FileTimes times() const override { return {}; }
    std::optional<platform::FileId> id() const override { return std::nullopt; }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override {
        return file_.read(buffer);
    }
    platform::Status seek(std::uint64_t offset) override { return file_.seek(offset); }
    platform::Expected<std::size_t> readAt(std::uint64_t offset,
                                           std::span<std::byte> buffer) override {
        if (offset >= 44) {
            std::unique_lock<std::mutex> lock(mutex_);
            readers_.insert(std::this_thread::get_id());
            if (readers_.size() >= threads_) {
                gathered_.notify_all();
            } else if (!gathered_.wait_for(lock, std::chrono::seconds(20),
                                           [&] { return readers_.size() >= threads_; })) {
                late_ = true;
            }
        }
        std::lock_guard<std::mutex> one(reading_);
        return file_.readAt(offset, buffer);
    }
    bool allRead() {
        std::lock_guard<std::mutex> lock(mutex_);
        return readers_.size() >= threads_ && !late_;
    }

  private:
    testing_support::MemorySource file_;
    unsigned threads_;
    std::mutex mutex_;
    std::mutex reading_;
    std::condition_variable gathered_;
    std::set<std::thread::id> readers_;
    bool late_ = false;
};

// The values limited to 16 bits are counted on every thread: the count is that of the output's
// values at the ends of the range, with every one of four threads having taken shares.
TEST(Extraction, ClippedValuesOfEveryThreadAreCounted) {
    constexpr std::uint64_t LOUD = 1'000'000;  // some thirty shares, one block
    std::string bytes = testing_support::recorderHeader(4 * LOUD);
    for (std::uint64_t n = 0; n < LOUD; ++n) {
        const double t = static_cast<double>(n) / 2'000'000;
        const double a = 12000 + 8000 * std::sin(2 * std::numbers::pi * 30 * t);
        bytes += testing_support::sample16(static_cast<std::int32_t>(
            std::lround(a * std::cos(2 * std::numbers::pi * 400'000 * t))));
        bytes += testing_support::sample16(static_cast<std::int32_t>(
            std::lround(a * std::sin(2 * std::numbers::pi * 400'000 * t))));
    }
    SharedOut file(bytes, 4);
    wav::LoadedRecording loaded = wav::loadRecording(file);
    ASSERT_EQ(loaded.problem, wav::RecordingProblem::none);
    ExtractOptions options;
    options.channels = {{std::nullopt, 400'000}};
    options.width = 200'000;
    options.gainDb = 6;
    auto planned = planExtract({"loud.wav", loaded.recording}, options);
    ASSERT_TRUE(planned) << planned.error().message;
    Extraction extraction(file, loaded.recording, *planned, 4);
    std::vector<std::byte> buffer(1 << 20);
    std::uint64_t atTheEnds = 0;
    for (;;) {
        platform::Expected<std::size_t> got = extraction.channel(0).read(buffer);
        ASSERT_TRUE(got);
        if (*got == 0) {
            break;
        }
        for (std::size_t at = 0; at + 1 < *got; at += 2) {
            const auto value =
                static_cast<std::int16_t>(std::to_integer<unsigned>(buffer[at]) |
                                          std::to_integer<unsigned>(buffer[at + 1]) << 8);
            atTheEnds += value == 32767 || value == -32768 ? 1 : 0;
        }
    }
    EXPECT_TRUE(file.allRead()) << "the four threads did not all take shares";
    EXPECT_GT(atTheEnds, 0u);
    EXPECT_EQ(extraction.clipped(0), atTheEnds);
}

}  // namespace
}  // namespace edit
