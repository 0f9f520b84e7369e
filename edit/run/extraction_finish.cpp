// An extraction's outputs finished once filtered: the DC offset taken out, the gain, the level,
// the rounding to 16 bits, each share's tally added up in the shares' order.
#include <algorithm>
#include <cmath>
#include <functional>

#include "edit/run/extraction.h"
#include "edit/run/extraction_channel.h"

namespace edit {

// Readies the block for finishShare and must run before the threads start: they write into parts
// of `made` and `tallies_` without a lock, so neither may be resized while they work.
void Extraction::prepare(Block& block, std::int64_t first, std::int64_t last) {
    block.made.resize(plan_.offsets.size());
    for (std::vector<std::int16_t>& made : block.made) {
        // A pass that only measures makes no samples, and keeps no room for them.
        made.resize(measuring_ ? 0 : static_cast<std::size_t>(2 * (last - first)));
    }
    // Rounded up, so a short last share has its tally too: 10 outputs in shares of 4 give (10 + 3)
    // / 4 = 3. The callers number their shares by the same rule.
    const auto shares = static_cast<std::size_t>((last - first + shareFrames_ - 1) / shareFrames_);
    // Assigned afresh, since finishShare takes maxima and adds onto what a tally holds.
    tallies_.assign(shares * plan_.offsets.size(), {});
}

void Extraction::finishShare(std::size_t c, std::int64_t blockFirst, std::int64_t q0,
                             std::complex<float>* out, std::size_t count, Block& block,
                             Worker& worker, Tally& tally) const {
    if (plan_.dc) {
        // Needs the estimate findDc makes for this block. make() sees to that: filter() finishes
        // shares directly only without DC tracking.
        dc_->takeOut(c, shifts_[c], q0, out, count);
    }
    const auto gain = static_cast<float>(plan_.gains[c]);
    if (!measuring_) {
        tally.clipped = worker.kernel.samples(reinterpret_cast<const float*>(out), 2 * count, gain,
                                              block.made[c].data() + 2 * (q0 - blockFirst));
    }
    const auto q1 = q0 + static_cast<std::int64_t>(count);
    // A share wholly outside the measured outputs gets an empty range: with measuredFirst_ 20,
    // share [0, 8) gives from = to = 8.
    const std::int64_t from = std::clamp(measuredFirst_, q0, q1);
    const std::int64_t to = std::clamp(measuredLast_, from, q1);
    // The ends' values, which the level leaves out, for a first pass that chooses the gain.
    for (std::int64_t i = q0; measuring_ && i < q1; i = i + 1 == from ? to : i + 1) {
        // The loop's step jumps from `from` - 1 to `to`, but a share that begins inside the
        // measured range never makes that jump and is passed over here.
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
    // Each share's level apart, summed in the shares' order: the same for every thread count.
    for (std::size_t i = 0; i < tallies_.size(); ++i) {
        // Tallies lie share by share, channels side by side: with 3 channels, entry 7 is share 2,
        // channel 1.
        const std::size_t c = i % channels;
        block.clipped[c] += tallies_[i].clipped;
        block.peak[c] = std::max(block.peak[c], tallies_[i].peak);
        block.squares[c] += tallies_[i].squares;
        block.written[c] = std::max(block.written[c], tallies_[i].written);
    }
}

void Extraction::finish(Filtered& filtered, Block& block) {
    const std::int64_t k0 = filtered.first;
    const std::int64_t k1 = filtered.last;
    const std::size_t channels = plan_.offsets.size();
    if (giving_ == Giving::values) {
        // The values are moved out, so make() reclaims their room only when giving samples.
        block.values = std::move(filtered.values);
        block.clipped.assign(channels, 0);
        block.peak.assign(channels, 0);
        block.squares.assign(channels, 0);
        block.written.assign(channels, 0);
        return;
    }
    prepare(block, k0, k1);
    const std::int64_t share = shareFrames_;
    const auto shares = static_cast<std::size_t>((k1 - k0 + share - 1) / share);
    std::atomic<std::size_t> nextShare{0};
    std::function<void(unsigned)> work = [&](unsigned t) {
        Worker& worker = *workers_[t];
        for (std::size_t index = nextShare.fetch_add(1); index < shares;
             index = nextShare.fetch_add(1)) {
            const std::int64_t q0 = k0 + static_cast<std::int64_t>(index) * share;
            const std::int64_t q1 = std::min(k1, q0 + share);
            for (std::size_t c = 0; c < channels; ++c) {
                // The share is finished in place, in the filtered values themselves.
                finishShare(c, k0, q0, filtered.values[c].data() + (q0 - k0),
                            static_cast<std::size_t>(q1 - q0), block, worker,
                            tallies_[index * channels + c]);
            }
        }
    };
    crew_->run(work);
    total(block);
}

}  // namespace edit
