// A demodulation's run: the channel's values from an extraction (filtered on every thread), then
// demodulated, filtered to the audio's rate and rounded here in order, as the audio file's
// samples and the LIST chunk after them, a source the executor reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "dsp/channel.h"
#include "dsp/dc_offset.h"
#include "dsp/demodulate.h"
#include "edit/plan/demod.h"
#include "edit/run/extraction.h"
#include "edit/run/thread_crew.h"
#include "platform/file.h"

namespace edit {

class Demodulation final : public platform::Source {
  public:
    Demodulation(platform::Source& recording, const wav::Recording& loaded, const DemodPlan& plan,
                 unsigned threads);

    // The audio's values limited to 16 bits so far.
    std::uint64_t clipped() const { return clipped_; }

    std::optional<std::uint64_t> length() const override;
    platform::FileTimes times() const override { return recording_.times(); }
    std::optional<platform::FileId> id() const override { return std::nullopt; }
    platform::Expected<std::size_t> read(std::span<std::byte> buffer) override;
    platform::Expected<std::size_t> readAt(std::uint64_t, std::span<std::byte>) override {
        return platform::Failure{platform::Failure::Kind::readInOrder};
    }
    platform::Status seek(std::uint64_t offset) override;

  private:
    // The next run of audio samples into made_.
    platform::Status makeAudio();
    // The channel's next block, demodulated into demod_ as far as it can be.
    platform::Status pull();
    // AM: the envelope's samples whose carrier is known (all, once the channel has ended), less
    // the carrier and over it, into demod_.
    void demodulateAm();
    void append(const float* values, std::size_t count);

    platform::Source& recording_;
    const DemodPlan& plan_;
    Extraction extraction_;
    dsp::Kernel kernel_;
    // The audio's filter, one a thread, each taking its part of every run of audio frames; and
    // the threads, which also share out FM's phase steps.
    std::vector<std::unique_ptr<dsp::ChannelChain>> audio_;
    std::vector<std::vector<std::complex<float>>> pieces_;
    std::unique_ptr<ThreadCrew> crew_;
    std::complex<float> before_{0, 0};  // FM: the channel's sample before the next block
    std::optional<dsp::Deemphasis> deemphasis_;
    std::int64_t channelNext_ = 0;  // the channel's samples so far
    bool channelDone_ = false;
    std::vector<std::complex<float>> values_;
    std::vector<float> work_;
    // The demodulated values [demodFirst_, ...), zeros before the channel's first, in I.
    std::vector<std::complex<float>> demod_;
    std::int64_t demodFirst_ = 0;
    // AM: the envelope not yet demodulated, from envelopeFirst_, and the sums of its blocks from
    // block sumsFirst_.
    std::vector<float> envelope_;
    std::int64_t envelopeFirst_ = 0;
    std::vector<dsp::BlockSums> sums_;
    std::int64_t sumsFirst_ = 0;
    std::int64_t audioNext_ = 0;  // the first audio frame not yet made
    std::vector<std::complex<float>> audioOut_;
    std::vector<float> reals_;
    std::vector<std::int16_t> made_;  // made and not yet read, from head_ on
    std::size_t head_ = 0;
    std::size_t listAt_ = 0;  // the LIST chunk's bytes given
    std::uint64_t clipped_ = 0;
};

}  // namespace edit
