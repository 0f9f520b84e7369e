/*
 * Turns a channel's complex values into 16-bit audio on demand, as one forward stream. read()
 * calls makeAudio() when made_ runs dry; that calls pull() until demod_ covers what the audio
 * filter needs, then filters, rounds and trims. demod_, envelope_ and sums_ are sliding windows,
 * each with the absolute index of its first element beside it, and the two must move together. The
 * crew's threads share out the FM steps and the filtering, while state carried from block to block
 * is touched between those jobs.
 */
#include "edit/run/demodulation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

#include "wav/sample_conversion.h"

namespace edit {
namespace {

// Audio frames made at a time: few enough to keep the buffers small at any rate; shared out
// among the threads in pieces, each filtered with the values around it, so that the pieces join
// into what one pass gives.
constexpr std::int64_t AUDIO_RUN = 64 * 1024;
constexpr std::int64_t AUDIO_PIECE = 4 * 1024;
// FM's phase steps, shared out in pieces of this many samples.
constexpr std::size_t STEP_PIECE = 16 * 1024;

}  // namespace

// The recording and the plan are kept by reference and must outlive this object. A thread count of
// 0 becomes 1, and each thread index has its own filter and piece buffer.
Demodulation::Demodulation(platform::Source& recording, const wav::Recording& loaded,
                           const DemodPlan& plan, unsigned threads)
    : recording_(recording),
      plan_(plan),
      extraction_(recording, loaded, plan.channel, threads, Extraction::Giving::values),
      kernel_(dsp::bestKernel()) {
    const unsigned crew = std::clamp(threads, 1u, Extraction::MOST_THREADS);
    for (unsigned t = 0; t < crew; ++t) {
        audio_.push_back(std::make_unique<dsp::ChannelChain>(plan.audio, kernel_));
    }
    pieces_.resize(crew);
    crew_ = std::make_unique<ThreadCrew>(crew - 1);
    if (plan.deemphasisSeconds) {
        deemphasis_.emplace(*plan.deemphasisSeconds, plan.channelRate);
    }
    // The audio's filter reaches before the channel's first sample: zeros there.
    const dsp::SampleRange first = dsp::inputFor(plan.audio, 0, 1);
    // If the first output needs samples from -30, demod_ starts with 30 zeros and the channel's
    // sample 0 lands at index 30. The minimum with 0 keeps sample 0 in place when the filter does
    // not reach back.
    demodFirst_ = std::min<std::int64_t>(first.first, 0);
    demod_.assign(static_cast<std::size_t>(-demodFirst_), {0, 0});
}

// One 16-bit value for each audio frame, then the LIST chunk.
std::optional<std::uint64_t> Demodulation::length() const {
    return 2 * plan_.audioFrames + plan_.list.size();
}

platform::Status Demodulation::seek(std::uint64_t offset) {
    if (offset != 0) {
        return platform::Failure{platform::Failure::Kind::readInOrder};
    }
    return {};
}

platform::Expected<std::size_t> Demodulation::read(std::span<std::byte> buffer) {
    // A loop, not a single call, so that samples are waiting or the audio is finished before the
    // LIST chunk can start.
    while (head_ == made_.size() && audioNext_ < static_cast<std::int64_t>(plan_.audioFrames)) {
        if (platform::Status made = makeAudio(); !made) {
            return made.error();
        }
    }
    if (head_ < made_.size()) {
        // Whole samples only: a buffer of 4097 bytes takes at most 4096.
        std::size_t count = std::min((made_.size() - head_) * 2, buffer.size() / 2 * 2);
        wav::storeSamples(made_.data() + head_, count / 2, buffer.data());
        head_ += count / 2;
        return count;
    }
    // The samples are all given: the LIST chunk after them.
    std::size_t count = std::min(buffer.size(), plan_.list.size() - listAt_);
    std::memcpy(buffer.data(), plan_.list.data() + listAt_, count);
    listAt_ += count;
    return count;
}

void Demodulation::append(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        demod_.emplace_back(values[i], 0.0f);
    }
}

// Takes one block from the extraction; an empty one means the channel has ended. A successful call
// may add nothing to demod_, since AM holds samples back until their carrier can be worked out.
platform::Status Demodulation::pull() {
    if (platform::Status given = extraction_.nextValues(values_); !given) {
        return given;
    }
    if (values_.empty()) {
        channelDone_ = true;
        // With channelDone_ set, this last call releases the envelope samples still held back.
        if (plan_.mode == DemodMode::am) {
            demodulateAm();
        }
        return {};
    }
    const std::int64_t first = channelNext_;
    channelNext_ += static_cast<std::int64_t>(values_.size());
    work_.resize(values_.size());
    const auto scale = static_cast<float>(plan_.scale);
    switch (plan_.mode) {
        case DemodMode::fm:
        case DemodMode::wfm: {
            // Pieces on every thread, each with the sample before it.
            const std::size_t count = values_.size();
            std::atomic<std::size_t> next{0};
            std::function<void(unsigned)> job = [&](unsigned) {
                // Each thread claims the next piece from the shared counter until none is left.
                // For 40000 values the pieces start at 0, 16384 and 32768, the last being 7232
                // long. They write separate parts of work_, so they need no lock.
                for (std::size_t p0 = next.fetch_add(STEP_PIECE); p0 < count;
                     p0 = next.fetch_add(STEP_PIECE)) {
                    const std::size_t n = std::min(STEP_PIECE, count - p0);
                    // A phase step needs the preceding sample: before_ from the last block for the
                    // first piece, and a neighbour in values_ for the others.
                    dsp::phaseSteps(values_.data() + p0, n, p0 == 0 ? before_ : values_[p0 - 1],
                                    work_.data() + p0);
                    for (std::size_t i = p0; i < p0 + n; ++i) {
                        work_[i] *= scale;
                    }
                }
            };
            crew_->run(job);
            // Set after the job has run, because the first piece still reads the old value.
            before_ = values_.back();
        }
            if (deemphasis_) {
                // Run in one pass over the block, in order, after the pieces have joined: the
                // filter carries its state from one sample to the next.
                deemphasis_->run(work_.data(), work_.size());
            }
            append(work_.data(), work_.size());
            break;
        case DemodMode::usb:
        case DemodMode::lsb:
            dsp::sidebandAudio(values_.data(), values_.size(), first, plan_.sideband,
                               plan_.channelRate, work_.data());
            for (float& value : work_) {
                value *= scale;
            }
            append(work_.data(), work_.size());
            break;
        case DemodMode::am:
            for (const std::complex<float>& z : values_) {
                envelope_.push_back(std::abs(z));
            }
            demodulateAm();
            break;
    }
    return {};
}

// Works in three steps: sum the newly filled blocks, give out the samples whose carrier those sums
// settle, then drop the sums no later sample needs.
void Demodulation::demodulateAm() {
    const std::uint32_t rate = plan_.channelRate;
    const std::int64_t length = dsp::dcBlockLength(rate);
    // The sums of every block the envelope has filled (and the last one's part, at the end).
    const std::int64_t filled =
        channelDone_ ? (channelNext_ + length - 1) / length : channelNext_ / length;
    // Blocks already summed are skipped. With blocks of 120 and 1000 samples so far, 8 are filled;
    // once the channel has ended there are 9, the last holding the 40 samples from 960.
    for (std::int64_t b = sumsFirst_ + static_cast<std::int64_t>(sums_.size()); b < filled; ++b) {
        const std::int64_t from = b * length;
        const std::int64_t to = std::min(channelNext_, from + length);
        sums_.push_back(dsp::blockSums(envelope_.data() + (from - envelopeFirst_),
                                       static_cast<std::size_t>(to - from)));
    }
    // The envelope's samples whose carrier those blocks give: all once the channel has ended.
    std::int64_t ready = channelNext_;
    if (!channelDone_) {
        // Sample m needs the blocks up to floor(m ÷ length) + reach, past the last: so m may be
        // as far as (filled - reach) × length, less one.
        const std::int64_t reach = dsp::DcOffset::blocksFor(rate, 0, 0, AM_CARRIER_STOP_HZ).last;
        // Early on, the product can be negative; the lower bound then leaves ready at
        // envelopeFirst_ and nothing is given out. The upper bound keeps it within the samples
        // received.
        ready = std::clamp((filled - reach + 1) * length, envelopeFirst_, channelNext_);
    }
    if (ready > envelopeFirst_) {
        const dsp::DcOffset carrier(rate, sumsFirst_, sums_, AM_CARRIER_STOP_HZ);
        const auto scale = static_cast<float>(plan_.scale);
        work_.resize(static_cast<std::size_t>(ready - envelopeFirst_));
        for (std::int64_t m = envelopeFirst_; m < ready; ++m) {
            const double level = carrier.at(static_cast<double>(m)).real();
            const float e = envelope_[static_cast<std::size_t>(m - envelopeFirst_)];
            // The result is the envelope's departure from the carrier as a share of it: 0.3 over a
            // carrier of 0.2 gives 0.5 before scaling. A level of zero or below gives silence
            // instead of a division.
            work_[static_cast<std::size_t>(m - envelopeFirst_)] =
                level > 0 ? scale * static_cast<float>((e - level) / level) : 0.0f;
        }
        append(work_.data(), work_.size());
        envelope_.erase(envelope_.begin(),
                        envelope_.begin() + static_cast<std::ptrdiff_t>(ready - envelopeFirst_));
        envelopeFirst_ = ready;
    }
    // Blocks before those the next sample's carrier needs are done with.
    const std::int64_t keep = std::max<std::int64_t>(
        0, dsp::DcOffset::blocksFor(rate, static_cast<double>(envelopeFirst_),
                                    static_cast<double>(envelopeFirst_), AM_CARRIER_STOP_HZ)
               .first);
    // sumsFirst_ advances by the number really erased, so sums_[0] remains the block it names.
    if (keep > sumsFirst_) {
        const auto gone =
            std::min<std::size_t>(static_cast<std::size_t>(keep - sumsFirst_), sums_.size());
        sums_.erase(sums_.begin(), sums_.begin() + static_cast<std::ptrdiff_t>(gone));
        sumsFirst_ += static_cast<std::int64_t>(gone);
    }
}

// Makes up to AUDIO_RUN frames, fewer at the end of the audio. A failed pull returns before
// audioNext_ moves.
platform::Status Demodulation::makeAudio() {
    const std::int64_t first = audioNext_;
    const std::int64_t last =
        std::min(static_cast<std::int64_t>(plan_.audioFrames), first + AUDIO_RUN);
    const dsp::SampleRange need = dsp::inputFor(plan_.audio, first, last);
    auto demodLast = [&] { return demodFirst_ + static_cast<std::int64_t>(demod_.size()); };
    while (demodLast() < need.last && !channelDone_) {
        if (platform::Status pulled = pull(); !pulled) {
            return pulled;
        }
    }
    if (demodLast() < need.last) {
        // The filter reaches beyond the channel's last sample, and zeros stand in there as they do
        // before its first.
        demod_.resize(static_cast<std::size_t>(need.last - demodFirst_), {0, 0});  // past the end
    }
    audioOut_.resize(static_cast<std::size_t>(last - first));
    std::atomic<std::int64_t> next{first};
    std::function<void(unsigned)> job = [&](unsigned t) {
        // A full run of 65536 frames splits into 16 pieces. Their inputs overlap by the filter's
        // reach, but demod_ is only read while the job runs.
        for (std::int64_t q0 = next.fetch_add(AUDIO_PIECE); q0 < last;
             q0 = next.fetch_add(AUDIO_PIECE)) {
            const std::int64_t q1 = std::min(last, q0 + AUDIO_PIECE);
            const dsp::SampleRange part = dsp::inputFor(plan_.audio, q0, q1);
            audio_[t]->run(
                std::span(demod_).subspan(static_cast<std::size_t>(part.first - demodFirst_),
                                          static_cast<std::size_t>(part.last - part.first)),
                q0, q1, pieces_[t]);
            // Placed by frame number, so the order in which threads finish does not change the
            // audio.
            std::copy(pieces_[t].begin(), pieces_[t].end(), audioOut_.begin() + (q0 - first));
        }
    };
    crew_->run(job);
    reals_.resize(audioOut_.size());
    for (std::size_t i = 0; i < audioOut_.size(); ++i) {
        reals_[i] = audioOut_[i].real();
    }
    // Samples already read are dropped before new ones are appended, and head_ returns to the
    // front with them.
    made_.erase(made_.begin(), made_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
    const std::size_t at = made_.size();
    made_.resize(at + reals_.size());
    clipped_ += kernel_.samples(reals_.data(), reals_.size(), 1.0f, made_.data() + at);
    audioNext_ = last;
    // What the next run's filter no longer reaches goes.
    if (last < static_cast<std::int64_t>(plan_.audioFrames)) {
        // The next frame's filter still needs some of these inputs, so only those before its first
        // are erased. The clamp erases nothing if that lies before demodFirst_, and no more than
        // demod_ holds.
        const std::int64_t keep = dsp::inputFor(plan_.audio, last, last + 1).first;
        const auto gone = static_cast<std::size_t>(std::clamp<std::int64_t>(
            keep - demodFirst_, 0, static_cast<std::int64_t>(demod_.size())));
        demod_.erase(demod_.begin(), demod_.begin() + static_cast<std::ptrdiff_t>(gone));
        demodFirst_ += static_cast<std::int64_t>(gone);
    }
    return {};
}

}  // namespace edit
