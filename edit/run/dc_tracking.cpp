#include "edit/run/dc_tracking.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace edit {

DcTracking::DcTracking(const ExtractPlan& plan, std::uint64_t frames)
    : plan_(plan),
      frames_(static_cast<std::int64_t>(frames)),
      length_(dsp::dcBlockLength(plan.filter.inputRate)) {
    for (std::int64_t offset : plan.offsets) {
        // The offset sits where the shift moves the recording's centre.
        gains_.push_back(dsp::cascadeResponse(plan.filter, -static_cast<double>(offset)));
    }
    if (plan.outputFrames > 0) {
        first_ = blocksFor(0, 1).first;  // no block before it is ever needed
    }
}

dsp::DcOffset::Blocks DcTracking::blocksFor(std::int64_t first, std::int64_t last) const {
    const dsp::ChannelFilter& filter = plan_.filter;
    const auto base = static_cast<double>(plan_.first);
    dsp::ChannelFilter::InputTime from = filter.inputTimeOf(first);
    dsp::ChannelFilter::InputTime to = filter.inputTimeOf(last - 1);
    dsp::DcOffset::Blocks need = dsp::DcOffset::blocksFor(
        filter.inputRate, base + static_cast<double>(from.sample) + from.fraction,
        base + static_cast<double>(to.sample) + to.fraction);
    // Only the recording's own blocks: the estimate counts the rest as empty.
    const auto blocks = (frames_ + length_ - 1) / length_;
    const std::int64_t low = std::clamp<std::int64_t>(need.first, 0, blocks);
    return {low, std::clamp<std::int64_t>(need.last, low, blocks)};
}

void DcTracking::sumShare(const std::int16_t* raw, std::int64_t rawFirst, std::int64_t from,
                          std::int64_t to, Parts& parts) const {
    for (std::int64_t f = from; f < to;) {
        const std::int64_t b = f / length_;
        const std::int64_t end = std::min(to, (b + 1) * length_);
        dsp::BlockSums part =
            dsp::blockSums(raw + 2 * (f - rawFirst), static_cast<std::size_t>(end - f));
        // Its places counted from the block's first frame.
        for (int i = 0; i < 2; ++i) {
            part.moment[i] += static_cast<double>(f - b * length_) * part.sum[i];
        }
        parts.emplace_back(b, part);
        f = end;
    }
}

void DcTracking::add(const std::vector<Parts>& shares) {
    for (const Parts& parts : shares) {
        for (const auto& [b, part] : parts) {
            if (b < first_) {
                continue;  // before any block still needed
            }
            if (b - first_ >= static_cast<std::int64_t>(sums_.size())) {
                sums_.resize(static_cast<std::size_t>(b - first_ + 1));
            }
            dsp::BlockSums& into = sums_[static_cast<std::size_t>(b - first_)];
            for (int i = 0; i < 2; ++i) {
                into.sum[i] += part.sum[i];
                into.moment[i] += part.moment[i];
            }
            into.count += part.count;
        }
    }
}

std::vector<std::int64_t> DcTracking::blocksToSum(std::int64_t first, std::int64_t last) {
    const dsp::DcOffset::Blocks need = blocksFor(first, last);
    // Blocks are asked for in order: those before this block's first are done with.
    if (need.first > first_) {
        const auto gone =
            std::min<std::size_t>(static_cast<std::size_t>(need.first - first_), sums_.size());
        sums_.erase(sums_.begin(), sums_.begin() + static_cast<std::ptrdiff_t>(gone));
        first_ = need.first;
    }
    if (first_ + static_cast<std::int64_t>(sums_.size()) < need.last) {
        sums_.resize(static_cast<std::size_t>(need.last - first_));
    }
    // A block not all of whose frames the shares read (at the span's edges, or past the filters'
    // reach) is summed again from the recording, whole.
    std::vector<std::int64_t> again;
    for (std::int64_t b = need.first; b < need.last; ++b) {
        const std::int64_t present = std::min(length_, frames_ - b * length_);
        if (sums_[static_cast<std::size_t>(b - first_)].count != present) {
            again.push_back(b);
        }
    }
    return again;
}

void DcTracking::setSums(std::int64_t block, const dsp::BlockSums& sums) {
    sums_[static_cast<std::size_t>(block - first_)] = sums;
}

void DcTracking::estimate(std::int64_t first, std::int64_t last) {
    const dsp::DcOffset::Blocks need = blocksFor(first, last);
    offset_.emplace(plan_.filter.inputRate, need.first,
                    std::span(sums_).subspan(static_cast<std::size_t>(need.first - first_),
                                             static_cast<std::size_t>(need.last - need.first)));
}

void DcTracking::takeOut(std::size_t c, const dsp::Shift& shift, std::int64_t first,
                         std::complex<float>* out, std::size_t count) const {
    const double gain = gains_[c];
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
            shift.phasorAt(n) *
            std::polar(1.0, -2 * std::numbers::pi * offset * at.fraction / rate);
        out[i] -=
            std::complex<float>(gain * offset_->at(static_cast<double>(n) + at.fraction) * turned);
    }
}

}  // namespace edit
