#include "edit/extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "tests/support.h"
#include "wav/executor.h"
#include "wav/payload_copy.h"

namespace edit {
namespace {

// Two channels read side by side a turn at a time, as the executor reads them, over eight blocks'
// worth of output: what they hold stays within two blocks and a turn each, and a channel given up
// holds nothing while the other goes on to its end.
// Eight blocks at a decimation of 80, each 16 Mi input frames: not a whole number of turns, so that
// a channel is seldom read to its end just as a block comes.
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
    constexpr std::size_t TURN = 256 * 1024;
    for (bool giveUp : {false, true}) {
        SCOPED_TRACE(giveUp ? "the second channel given up" : "both read");
        testing_support::MemorySource file(testing_support::recorderHeader(0), 44 + 4 * FRAMES);
        wav::LoadedRecording loaded = wav::loadRecording(file);
        ASSERT_EQ(loaded.problem, wav::RecordingProblem::none);
        const ExtractPlan plan = twoChannels(loaded.recording);
        ASSERT_EQ(plan.filter.decimation(), 80u);
        Extraction extraction(file, loaded.recording, plan, 4);
        ASSERT_EQ(extraction.blockFrames(), 209'715u);
        const std::uint64_t bound = 2 * (2 * extraction.blockFrames() * 4 + TURN);

        std::vector<std::byte> buffer(TURN);
        std::vector<std::uint64_t> got(2, 0);
        std::vector<bool> reading = {true, true};
        std::uint64_t most = 0;
        for (int round = 0; reading[0] || reading[1]; ++round) {
            if (giveUp && round == 2) {
                extraction.channel(1).abandon();
                reading[1] = false;
            }
            for (std::size_t k = 0; k < 2; ++k) {
                for (std::size_t turn = 0; reading[k] && turn < TURN;) {
                    auto read = extraction.channel(k).read(std::span{buffer}.subspan(turn));
                    ASSERT_TRUE(read);
                    turn += *read;
                    got[k] += *read;
                    reading[k] = *read > 0;
                    most = std::max(most, extraction.held());
                }
            }
        }
        EXPECT_LE(most, bound) << "held at most " << most << " bytes";
        EXPECT_EQ(got[0], plan.outputFrames * 4);
        if (giveUp) {
            EXPECT_EQ(got[1], 2 * TURN);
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
        // The other channel's two blocks and a turn, and a block more at the most.
        const std::uint64_t bound = 3 * extraction.blockFrames() * 4 + 2 * 256 * 1024;
        EXPECT_LE(most, bound) << "held at most " << most << " bytes";
    }
}

}  // namespace
}  // namespace edit
