#include "edit/run/extraction.h"

#include "edit/run/extraction_channel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <numbers>

#include "dsp/kernels.h"
#include "wav/sample_conversion.h"

namespace edit {
namespace {

// A block is shared out among the threads, each of which reads and filters its part in shares of
// SHARE_INPUT_FRAMES, so that a thread's memory stays small and the same whatever the block. A
// block is large, so that the threads seldom wait on each other; its outputs are few.
constexpr std::uint64_t BLOCK_INPUT_FRAMES = 16 * 1024 * 1024;
constexpr std::uint64_t BLOCK_OUTPUT_FRAMES = 256 * 1024;
constexpr std::uint64_t SHARE_INPUT_FRAMES = 32 * 1024;

}  // namespace

Extraction::Extraction(platform::Source& recording, const wav::Recording& loaded,
                       const ExtractPlan& plan, unsigned threads, Giving giving)
    : recording_(recording),
      plan_(plan),
      dataOffset_(loaded.report.data->offset),
      recordingFrames_(loaded.frames()),
      threads_(std::clamp(threads, 1u, Extraction::MOST_THREADS)),
      giving_(giving) {
    const double perOutput =
        static_cast<double>(plan.filter.inputRate) / static_cast<double>(plan.filter.outputRate());
    blockFrames_ = std::clamp<std::uint64_t>(
        static_cast<std::uint64_t>(static_cast<double>(BLOCK_INPUT_FRAMES) / perOutput), 1,
        BLOCK_OUTPUT_FRAMES);
    shareFrames_ = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(static_cast<double>(SHARE_INPUT_FRAMES) / perOutput));
    // The outputs whose inputs all lie within the recording: those from the first whose inputs
    // begin at its first frame or later, to the first whose inputs reach past its end.
    const auto first = static_cast<std::int64_t>(plan.first);
    const auto frames = static_cast<std::int64_t>(recordingFrames_);
    const auto outputs = static_cast<std::int64_t>(plan.outputFrames);
    auto firstWhere = [&](std::int64_t low, auto holds) {
        std::int64_t high = outputs;
        while (low < high) {
            std::int64_t middle = low + (high - low) / 2;
            if (holds(dsp::inputFor(plan.filter, middle, middle + 1))) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    };
    measuredFirst_ =
        firstWhere(0, [&](const dsp::SampleRange& need) { return need.first + first >= 0; });
    measuredLast_ = firstWhere(
        measuredFirst_, [&](const dsp::SampleRange& need) { return need.last + first > frames; });
    if (measuredFirst_ == measuredLast_) {
        measuredFirst_ = 0;  // too short to have any: all of it
        measuredLast_ = outputs;
    }
    for (std::int64_t offset : plan.offsets) {
        shifts_.emplace_back(offset, plan.filter.inputRate);
    }
    for (unsigned t = 0; t < threads_; ++t) {
        workers_.push_back(std::make_unique<Worker>(plan.filter));
    }
    for (std::size_t k = 0; k < plan.offsets.size(); ++k) {
        sources_.push_back(std::make_unique<ChannelSource>(*this));
    }
    crew_ = std::make_unique<ThreadCrew>(threads_ - 1);
    if (plan.dc) {
        dc_.emplace(plan, recordingFrames_);
        ownedTo_ = plan.outputFrames > 0 ? frameOf(0) : 0;
    }
}

Extraction::~Extraction() {
    if (making_.joinable()) {
        making_.join();  // a block being made when the executor stopped reading
    }
}

platform::Source& Extraction::channel(std::size_t k) {
    return *sources_[k];
}

std::uint64_t Extraction::clipped(std::size_t k) const {
    return sources_[k]->clipped;
}

Extraction::Level Extraction::level(std::size_t k) const {
    const ChannelSource& source = *sources_[k];
    const std::int64_t made =
        std::min<std::int64_t>(static_cast<std::int64_t>(next_), measuredLast_);
    const double values =
        2.0 * static_cast<double>(std::max<std::int64_t>(0, made - measuredFirst_));
    return {source.peak, values > 0 ? std::sqrt(source.squares / values) : 0,
            std::max(source.peak, source.written)};
}

platform::Status Extraction::runThrough() {
    measuring_ = true;
    while (next_ < plan_.outputFrames) {
        if (platform::Status made = produce(); !made) {
            return made;
        }
        for (const std::unique_ptr<ChannelSource>& source : sources_) {
            source->discard();
        }
    }
    return {};
}

platform::Status Extraction::nextValues(std::vector<std::complex<float>>& values) {
    values.clear();
    if (next_ >= plan_.outputFrames) {
        return {};
    }
    if (platform::Status made = produce(); !made) {
        return made;
    }
    values.swap(given_);
    return {};
}

std::uint64_t Extraction::held() const {
    std::uint64_t bytes = 0;
    for (const std::unique_ptr<ChannelSource>& source : sources_) {
        bytes += source->samples.capacity() * sizeof(std::int16_t);
    }
    return bytes;
}

platform::Status Extraction::readFrames(std::int64_t first, std::int64_t last,
                                        std::vector<std::int16_t>& raw) {
    // Frames counted from the span's first; outside the recording, zeros.
    raw.resize(static_cast<std::size_t>(2 * (last - first)));
    const std::int64_t base = static_cast<std::int64_t>(plan_.first);
    const std::int64_t low = first + base;
    const std::int64_t high = last + base;
    // [from, to): the part inside the recording, within [low, high).
    const std::int64_t from = std::clamp<std::int64_t>(0, low, high);
    const std::int64_t to =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(recordingFrames_), from, high);
    std::fill(raw.begin(), raw.begin() + 2 * (from - low), 0);
    std::fill(raw.begin() + 2 * (to - low), raw.end(), 0);
    auto* bytes = reinterpret_cast<std::byte*>(raw.data());
    if (platform::Status read = platform::readFullyAt(
            recording_, dataOffset_ + static_cast<std::uint64_t>(from) * 4,
            std::span{bytes + 4 * (from - low), static_cast<std::size_t>(4 * (to - from))});
        !read) {
        return read;
    }
    if constexpr (std::endian::native == std::endian::big) {
        for (std::int16_t& sample : raw) {
            auto bits = static_cast<std::uint16_t>(sample);
            sample = static_cast<std::int16_t>((bits >> 8) | (bits << 8));
        }
    }
    if (plan_.swapIq) {
        // The count and the data in locals, so that the compiler makes vector code of it.
        std::int16_t* iq = raw.data();
        const std::size_t values = raw.size();
        for (std::size_t i = 0; i < values; i += 2) {
            std::swap(iq[i], iq[i + 1]);
        }
    }
    return {};
}

std::int64_t Extraction::frameOf(std::int64_t k) const {
    return static_cast<std::int64_t>(plan_.first) + plan_.filter.inputTimeOf(k).sample;
}

platform::Status Extraction::findDc(std::int64_t first, std::int64_t last) {
    const std::vector<std::int64_t> again = dc_->blocksToSum(first, last);
    const std::int64_t length = dc_->blockLength();
    const auto frames = static_cast<std::int64_t>(recordingFrames_);
    std::atomic<std::size_t> next{0};
    std::vector<platform::Status> failed(threads_);
    std::vector<dsp::BlockSums> sums(again.size());
    std::function<void(unsigned)> work = [&](unsigned t) {
        std::vector<std::int16_t>& raw = workers_[t]->raw;
        for (std::size_t i = next.fetch_add(1); i < again.size(); i = next.fetch_add(1)) {
            const std::int64_t f0 = again[i] * length;
            const std::int64_t f1 = std::min(frames, f0 + length);
            const auto base = static_cast<std::int64_t>(plan_.first);
            if (platform::Status read = readFrames(f0 - base, f1 - base, raw); !read) {
                failed[t] = read;
                return;
            }
            sums[i] = dsp::blockSums(raw.data(), static_cast<std::size_t>(f1 - f0));
        }
    };
    if (!again.empty()) {
        crew_->run(work);
    }
    for (const platform::Status& status : failed) {
        if (!status) {
            return status;
        }
    }
    for (std::size_t i = 0; i < again.size(); ++i) {
        dc_->setSums(again[i], sums[i]);
    }
    dc_->estimate(first, last);
    return {};
}

void Extraction::make(Block& block) {
    block.status = {};
    if (!plan_.dc && giving_ == Giving::samples) {
        // Nothing waits for later blocks: each share finishes its outputs while they are at hand.
        Filtered only;
        only.first = block.first;
        only.last = block.last;
        if (platform::Status filtered = filter(only, &block); !filtered) {
            block.status = filtered;
        }
        filteredTo_ = static_cast<std::uint64_t>(block.last);
        return;
    }
    // With --dc, the offset at an output needs the sums of frames some way past it: the filtering
    // runs on past the block until its shares have summed them (or there is nothing more).
    std::int64_t needed = 0;
    if (plan_.dc) {
        const std::int64_t length = dc_->blockLength();
        needed = dc_->blocksFor(block.first, block.last).last * length;
    }
    while (static_cast<std::int64_t>(filteredTo_) < block.last ||
           (plan_.dc && filteredTo_ < plan_.outputFrames && ownedTo_ < needed)) {
        Filtered next;
        next.first = static_cast<std::int64_t>(filteredTo_);
        next.last =
            static_cast<std::int64_t>(std::min(filteredTo_ + blockFrames_, plan_.outputFrames));
        // The room of a block finished before, so that the system need not map it afresh.
        next.values = std::move(spare_);
        spare_.clear();
        if (platform::Status filtered = filter(next, nullptr); !filtered) {
            block.status = filtered;
            return;
        }
        filteredTo_ = static_cast<std::uint64_t>(next.last);
        filtered_.push_back(std::move(next));
    }
    if (plan_.dc) {
        if (platform::Status found = findDc(block.first, block.last); !found) {
            block.status = found;
            return;
        }
    }
    finish(filtered_.front(), block);
    if (giving_ == Giving::samples) {
        spare_ = std::move(filtered_.front().values);
    }
    filtered_.pop_front();
}

platform::Status Extraction::filter(Filtered& block, Block* finished) {
    const std::int64_t k0 = block.first;
    const std::int64_t k1 = block.last;
    const std::size_t channels = plan_.offsets.size();
    if (finished) {
        prepare(*finished, k0, k1);
    } else {
        block.values.resize(channels);
        for (std::vector<std::complex<float>>& values : block.values) {
            values.resize(static_cast<std::size_t>(k1 - k0));
        }
    }
    const std::int64_t share = shareFrames_;
    const auto shares = static_cast<std::size_t>((k1 - k0 + share - 1) / share);
    std::vector<platform::Status> failed(threads_);
    // With --dc, each share's sums of the frames it stands for, [frameOf(q0), frameOf(q1)), by
    // the offset's blocks they fall in.
    std::vector<DcTracking::Parts> sums(plan_.dc ? shares : 0);
    const auto frames = static_cast<std::int64_t>(recordingFrames_);
    const auto base = static_cast<std::int64_t>(plan_.first);
    // The block's shares go to whichever thread is free, so that a thread started late or slowed
    // by another program does not hold the others up. A share is read and filtered with the real
    // samples before it as the filters' history; where it begins depends on the block alone.
    std::atomic<std::int64_t> nextShare{k0};
    std::function<void(unsigned)> work = [&](unsigned t) {
        Worker& worker = *workers_[t];
        std::vector<std::int16_t>& raw = worker.raw;
        for (std::int64_t q0 = nextShare.fetch_add(share); q0 < k1;
             q0 = nextShare.fetch_add(share)) {
            std::int64_t q1 = std::min(k1, q0 + share);
            const auto index = static_cast<std::size_t>((q0 - k0) / share);
            dsp::SampleRange need = dsp::inputFor(plan_.filter, q0, q1);
            if (platform::Status read = readFrames(need.first, need.last, raw); !read) {
                failed[t] = read;
                return;
            }
            for (std::size_t c = 0; c < channels; ++c) {
                worker.chain.run(shifts_[c], raw.data(), q0, q1, worker.out, base,
                                 plan_.rotations.empty() ? nullptr : plan_.rotations[c].get());
                if (finished) {
                    finishShare(c, k0, q0, worker.out.data(), worker.out.size(), *finished, worker,
                                tallies_[index * channels + c]);
                } else {
                    std::copy(worker.out.begin(), worker.out.end(),
                              block.values[c].begin() + (q0 - k0));
                }
            }
            if (plan_.dc) {
                // The frames this share stands for that it read, within the recording.
                const std::int64_t from =
                    std::max({frameOf(q0), need.first + base, std::int64_t{0}});
                const std::int64_t to =
                    std::max(from, std::min({frameOf(q1), need.last + base, frames}));
                dc_->sumShare(raw.data(), base + need.first, from, to, sums[index]);
            }
        }
    };
    crew_->run(work);
    for (const platform::Status& status : failed) {
        if (!status) {
            return status;
        }
    }
    if (finished) {
        total(*finished);
    }
    if (plan_.dc) {
        dc_->add(sums);
        ownedTo_ = std::max(ownedTo_, frameOf(k1));
    }
    return {};
}

void Extraction::makeNext() {
    ahead_.first = static_cast<std::int64_t>(next_);
    ahead_.last = static_cast<std::int64_t>(std::min(next_ + blockFrames_, plan_.outputFrames));
    making_ = std::thread([this] { make(ahead_); });
}

platform::Status Extraction::produce() {
    // The next block is made while the executor writes this one.
    if (!making_.joinable()) {
        makeNext();
    }
    making_.join();
    if (!ahead_.status) {
        return ahead_.status;
    }
    if (giving_ == Giving::values) {
        given_ = std::move(ahead_.values.front());
    }
    for (std::size_t c = 0; giving_ == Giving::samples && c < sources_.size(); ++c) {
        sources_[c]->add(ahead_.made[c]);
        sources_[c]->clipped += ahead_.clipped[c];
        sources_[c]->peak = std::max(sources_[c]->peak, ahead_.peak[c]);
        sources_[c]->squares += ahead_.squares[c];
        sources_[c]->written = std::max(sources_[c]->written, ahead_.written[c]);
    }
    next_ = static_cast<std::uint64_t>(ahead_.last);
    if (next_ < plan_.outputFrames) {
        makeNext();
    }
    return {};
}

}  // namespace edit
