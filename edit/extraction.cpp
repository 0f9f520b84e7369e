#include "edit/extraction.h"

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

// A block is shared out among the threads, each of which reads and filters its part in turns of
// TURN_INPUT_FRAMES, so that a thread's memory stays small and the same whatever the block. A
// block is large, so that the threads seldom wait on each other; its outputs are few.
constexpr std::uint64_t BLOCK_INPUT_FRAMES = 16 * 1024 * 1024;
constexpr std::uint64_t BLOCK_OUTPUT_FRAMES = 256 * 1024;
constexpr std::uint64_t TURN_INPUT_FRAMES = 32 * 1024;

}  // namespace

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
    turnFrames_ = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(static_cast<double>(TURN_INPUT_FRAMES) / perOutput));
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
        // The offset sits where the shift moves the recording's centre.
        dcGains_.push_back(dsp::cascadeResponse(plan.filter, -static_cast<double>(offset)));
    }
    for (unsigned t = 0; t < threads_; ++t) {
        workers_.push_back(std::make_unique<Worker>(plan.filter));
    }
    for (std::size_t k = 0; k < plan.offsets.size(); ++k) {
        sources_.push_back(std::make_unique<ChannelSource>(*this));
    }
    crew_ = std::make_unique<ThreadCrew>(threads_ - 1);
    if (plan.dc && plan.outputFrames > 0) {
        dcFirst_ = dcBlocksFor(0, 1).first;  // no block before it is ever needed
        ownedTo_ = frameOf(0);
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

dsp::DcOffset::Blocks Extraction::dcBlocksFor(std::int64_t first, std::int64_t last) const {
    const dsp::ChannelFilter& filter = plan_.filter;
    const auto base = static_cast<double>(plan_.first);
    dsp::ChannelFilter::InputTime from = filter.inputTimeOf(first);
    dsp::ChannelFilter::InputTime to = filter.inputTimeOf(last - 1);
    dsp::DcOffset::Blocks need = dsp::DcOffset::blocksFor(
        filter.inputRate, base + static_cast<double>(from.sample) + from.fraction,
        base + static_cast<double>(to.sample) + to.fraction);
    // Only the recording's own blocks: the estimate counts the rest as empty.
    const std::int64_t length = dsp::dcBlockLength(filter.inputRate);
    const auto blocks = (static_cast<std::int64_t>(recordingFrames_) + length - 1) / length;
    const std::int64_t low = std::clamp<std::int64_t>(need.first, 0, blocks);
    return {low, std::clamp<std::int64_t>(need.last, low, blocks)};
}

platform::Status Extraction::findDc(std::int64_t first, std::int64_t last) {
    const dsp::DcOffset::Blocks need = dcBlocksFor(first, last);
    const std::int64_t length = dsp::dcBlockLength(plan_.filter.inputRate);
    const auto frames = static_cast<std::int64_t>(recordingFrames_);
    // Blocks are asked for in order: those before this block's first are done with.
    if (need.first > dcFirst_) {
        const auto gone =
            std::min<std::size_t>(static_cast<std::size_t>(need.first - dcFirst_), dcSums_.size());
        dcSums_.erase(dcSums_.begin(), dcSums_.begin() + static_cast<std::ptrdiff_t>(gone));
        dcFirst_ = need.first;
    }
    if (dcFirst_ + static_cast<std::int64_t>(dcSums_.size()) < need.last) {
        dcSums_.resize(static_cast<std::size_t>(need.last - dcFirst_));
    }
    // A block not all of whose frames the turns read (at the span's edges, or past the filters'
    // reach) is summed again from the recording, whole.
    std::vector<std::int64_t> again;
    for (std::int64_t b = need.first; b < need.last; ++b) {
        const std::int64_t present = std::min(length, frames - b * length);
        if (dcSums_[static_cast<std::size_t>(b - dcFirst_)].count != present) {
            again.push_back(b);
        }
    }
    std::atomic<std::size_t> next{0};
    std::vector<platform::Status> failed(threads_);
    std::function<void(unsigned)> work = [&](unsigned t) {
        std::vector<std::int16_t>& raw = workers_[t]->raw;
        for (std::size_t i = next.fetch_add(1); i < again.size(); i = next.fetch_add(1)) {
            const std::int64_t f0 = again[i] * length;
            const std::int64_t f1 = std::min(frames, f0 + length);
            const auto first = static_cast<std::int64_t>(plan_.first);
            if (platform::Status read = readFrames(f0 - first, f1 - first, raw); !read) {
                failed[t] = read;
                return;
            }
            dcSums_[static_cast<std::size_t>(again[i] - dcFirst_)] =
                dsp::blockSums(raw.data(), static_cast<std::size_t>(f1 - f0));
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
    dc_.emplace(plan_.filter.inputRate, need.first,
                std::span(dcSums_).subspan(static_cast<std::size_t>(need.first - dcFirst_),
                                           static_cast<std::size_t>(need.last - need.first)));
    return {};
}

void Extraction::takeOutDc(std::size_t c, std::int64_t first, std::complex<float>* out,
                           std::size_t count) const {
    const double gain = dcGains_[c];
    if (std::abs(gain) < 1e-7) {
        return;  // a channel far from the centre: the offset is below a float's rounding there
    }
    const dsp::ChannelFilter& filter = plan_.filter;
    const double rate = filter.inputRate;
    const auto offset = static_cast<double>(plan_.offsets[c]);
    for (std::size_t i = 0; i < count; ++i) {
        // The offset less is the offset through the chain: at the output's input time, turned by
        // the shift there, times the chain's response where the shift put it.
        dsp::ChannelFilter::InputTime at = filter.inputTimeOf(first + static_cast<std::int64_t>(i));
        const std::int64_t n = static_cast<std::int64_t>(plan_.first) + at.sample;
        std::complex<double> turned =
            shifts_[c].phasorAt(n) *
            std::polar(1.0, -2 * std::numbers::pi * offset * at.fraction / rate);
        out[i] -=
            std::complex<float>(gain * dc_->at(static_cast<double>(n) + at.fraction) * turned);
    }
}

void Extraction::make(Block& block) {
    block.status = {};
    if (!plan_.dc && giving_ == Giving::samples) {
        // Nothing waits for later blocks: each turn finishes its outputs while they are at hand.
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
    // runs on past the block until its turns have summed them (or there is nothing more).
    std::int64_t needed = 0;
    if (plan_.dc) {
        const std::int64_t length = dsp::dcBlockLength(plan_.filter.inputRate);
        needed = dcBlocksFor(block.first, block.last).last * length;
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

void Extraction::prepare(Block& block, std::int64_t first, std::int64_t last) {
    block.made.resize(plan_.offsets.size());
    for (std::vector<std::int16_t>& made : block.made) {
        // A pass that only measures makes no samples, and keeps no room for them.
        made.resize(measuring_ ? 0 : static_cast<std::size_t>(2 * (last - first)));
    }
    const auto turns = static_cast<std::size_t>((last - first + turnFrames_ - 1) / turnFrames_);
    tallies_.assign(turns * plan_.offsets.size(), {});
}

void Extraction::finishTurn(std::size_t c, std::int64_t blockFirst, std::int64_t q0,
                            std::complex<float>* out, std::size_t count, Block& block,
                            Worker& worker, Tally& tally) const {
    if (plan_.dc) {
        takeOutDc(c, q0, out, count);
    }
    const auto gain = static_cast<float>(plan_.gains[c]);
    if (!measuring_) {
        tally.clipped = worker.kernel.samples(reinterpret_cast<const float*>(out), 2 * count, gain,
                                              block.made[c].data() + 2 * (q0 - blockFirst));
    }
    const auto q1 = q0 + static_cast<std::int64_t>(count);
    const std::int64_t from = std::clamp(measuredFirst_, q0, q1);
    const std::int64_t to = std::clamp(measuredLast_, from, q1);
    // The ends' values, which the level leaves out, for a first pass that chooses the gain.
    for (std::int64_t i = q0; measuring_ && i < q1; i = i + 1 == from ? to : i + 1) {
        if (i >= from && i < to) {
            continue;
        }
        const std::complex<float> z = out[i - q0];
        for (float x : {z.real(), z.imag()}) {
            tally.written = std::max(tally.written, std::abs(static_cast<double>(x * gain)));
        }
    }
    for (std::int64_t i = from; i < to; ++i) {
        const std::complex<float> z = out[i - q0];
        for (float x : {z.real(), z.imag()}) {
            double v = static_cast<double>(x * gain);
            tally.peak = std::max(tally.peak, std::abs(v));
            tally.squares += v * v;
        }
    }
}

void Extraction::total(Block& block) const {
    const std::size_t channels = plan_.offsets.size();
    block.clipped.assign(channels, 0);
    block.peak.assign(channels, 0);
    block.squares.assign(channels, 0);
    block.written.assign(channels, 0);
    // Each turn's level apart, summed in the turns' order: the same for every thread count.
    for (std::size_t i = 0; i < tallies_.size(); ++i) {
        const std::size_t c = i % channels;
        block.clipped[c] += tallies_[i].clipped;
        block.peak[c] = std::max(block.peak[c], tallies_[i].peak);
        block.squares[c] += tallies_[i].squares;
        block.written[c] = std::max(block.written[c], tallies_[i].written);
    }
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
    const std::int64_t turn = turnFrames_;
    const auto turns = static_cast<std::size_t>((k1 - k0 + turn - 1) / turn);
    std::vector<platform::Status> failed(threads_);
    // With --dc, each turn's sums of the frames it stands for, [frameOf(q0), frameOf(q1)), by
    // the offset's blocks they fall in.
    std::vector<std::vector<std::pair<std::int64_t, dsp::BlockSums>>> sums(plan_.dc ? turns : 0);
    const std::int64_t length = plan_.dc ? dsp::dcBlockLength(plan_.filter.inputRate) : 1;
    const auto frames = static_cast<std::int64_t>(recordingFrames_);
    const auto base = static_cast<std::int64_t>(plan_.first);
    // The block's turns go to whichever thread is free, so that a thread started late or slowed
    // by another program does not hold the others up. A turn is read and filtered with the real
    // samples before it as the filters' history; where it begins depends on the block alone.
    std::atomic<std::int64_t> nextTurn{k0};
    std::function<void(unsigned)> work = [&](unsigned t) {
        Worker& worker = *workers_[t];
        std::vector<std::int16_t>& raw = worker.raw;
        for (std::int64_t q0 = nextTurn.fetch_add(turn); q0 < k1; q0 = nextTurn.fetch_add(turn)) {
            std::int64_t q1 = std::min(k1, q0 + turn);
            const auto index = static_cast<std::size_t>((q0 - k0) / turn);
            dsp::SampleRange need = dsp::inputFor(plan_.filter, q0, q1);
            if (platform::Status read = readFrames(need.first, need.last, raw); !read) {
                failed[t] = read;
                return;
            }
            for (std::size_t c = 0; c < channels; ++c) {
                worker.chain.run(shifts_[c], raw.data(), q0, q1, worker.out, base,
                                 plan_.turns.empty() ? nullptr : plan_.turns[c].get());
                if (finished) {
                    finishTurn(c, k0, q0, worker.out.data(), worker.out.size(), *finished, worker,
                               tallies_[index * channels + c]);
                } else {
                    std::copy(worker.out.begin(), worker.out.end(),
                              block.values[c].begin() + (q0 - k0));
                }
            }
            if (plan_.dc) {
                // The frames this turn stands for that it read, within the recording.
                const std::int64_t from =
                    std::max({frameOf(q0), need.first + base, std::int64_t{0}});
                const std::int64_t to =
                    std::max(from, std::min({frameOf(q1), need.last + base, frames}));
                auto& mine = sums[index];
                for (std::int64_t f = from; f < to;) {
                    const std::int64_t b = f / length;
                    const std::int64_t end = std::min(to, (b + 1) * length);
                    dsp::BlockSums part = dsp::blockSums(raw.data() + 2 * (f - base - need.first),
                                                         static_cast<std::size_t>(end - f));
                    // Its places counted from the block's first frame.
                    for (int i = 0; i < 2; ++i) {
                        part.moment[i] += static_cast<double>(f - b * length) * part.sum[i];
                    }
                    mine.emplace_back(b, part);
                    f = end;
                }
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
    for (const auto& mine : sums) {
        for (const auto& [b, part] : mine) {
            if (b < dcFirst_) {
                continue;  // before any block still needed
            }
            if (b - dcFirst_ >= static_cast<std::int64_t>(dcSums_.size())) {
                dcSums_.resize(static_cast<std::size_t>(b - dcFirst_ + 1));
            }
            dsp::BlockSums& into = dcSums_[static_cast<std::size_t>(b - dcFirst_)];
            for (int i = 0; i < 2; ++i) {
                into.sum[i] += part.sum[i];
                into.moment[i] += part.moment[i];
            }
            into.count += part.count;
        }
    }
    if (plan_.dc) {
        ownedTo_ = std::max(ownedTo_, frameOf(k1));
    }
    return {};
}

void Extraction::finish(Filtered& filtered, Block& block) {
    const std::int64_t k0 = filtered.first;
    const std::int64_t k1 = filtered.last;
    const std::size_t channels = plan_.offsets.size();
    if (giving_ == Giving::values) {
        block.values = std::move(filtered.values);
        block.clipped.assign(channels, 0);
        block.peak.assign(channels, 0);
        block.squares.assign(channels, 0);
        block.written.assign(channels, 0);
        return;
    }
    prepare(block, k0, k1);
    const std::int64_t turn = turnFrames_;
    const auto turns = static_cast<std::size_t>((k1 - k0 + turn - 1) / turn);
    std::atomic<std::size_t> nextTurn{0};
    std::function<void(unsigned)> work = [&](unsigned t) {
        Worker& worker = *workers_[t];
        for (std::size_t index = nextTurn.fetch_add(1); index < turns;
             index = nextTurn.fetch_add(1)) {
            const std::int64_t q0 = k0 + static_cast<std::int64_t>(index) * turn;
            const std::int64_t q1 = std::min(k1, q0 + turn);
            for (std::size_t c = 0; c < channels; ++c) {
                finishTurn(c, k0, q0, filtered.values[c].data() + (q0 - k0),
                           static_cast<std::size_t>(q1 - q0), block, worker,
                           tallies_[index * channels + c]);
            }
        }
    };
    crew_->run(work);
    total(block);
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
