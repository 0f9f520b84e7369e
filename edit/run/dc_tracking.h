// --dc as an extraction runs: the sums of the recording's blocks of 1/400 s, gathered from what the
// filters' shares read, the offset they give over the outputs a block needs, and what that offset
// makes of each channel through its shift and filters, taken out of its outputs.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "dsp/dc_offset.h"
#include "dsp/shift.h"
#include "edit/plan/extract.h"

namespace edit {

class DcTracking {
  public:
    // For `plan`'s channels over a recording of `frames` frames.
    DcTracking(const ExtractPlan& plan, std::uint64_t frames);

    // The recording's frames a block of the offset holds.
    std::int64_t blockLength() const { return length_; }
    // The offset's blocks that outputs [first, last) need, within the recording.
    dsp::DcOffset::Blocks blocksFor(std::int64_t first, std::int64_t last) const;

    // A share's sums of the recording's frames [from, to), read into `raw` from frame `rawFirst`,
    // by the blocks they fall in, each counted from its block's first frame.
    using Parts = std::vector<std::pair<std::int64_t, dsp::BlockSums>>;
    void sumShare(const std::int16_t* raw, std::int64_t rawFirst, std::int64_t from,
                  std::int64_t to, Parts& parts) const;
    // The shares' sums added to their blocks, in the shares' order: the same for every thread
    // count.
    void add(const std::vector<Parts>& shares);

    // Outputs [first, last) are next: the blocks before those they need are let go, and the ones
    // they need that the shares did not sum whole are named, to be summed again.
    std::vector<std::int64_t> blocksToSum(std::int64_t first, std::int64_t last);
    // Block `block` summed whole.
    void setSums(std::int64_t block, const dsp::BlockSums& sums);
    // The offset over outputs [first, last), once their blocks are summed.
    void estimate(std::int64_t first, std::int64_t last);

    // Channel c's `count` outputs from `first`, less the offset through its `shift` and filters.
    void takeOut(std::size_t c, const dsp::Shift& shift, std::int64_t first,
                 std::complex<float>* out, std::size_t count) const;

  private:
    const ExtractPlan& plan_;
    std::int64_t frames_;
    std::int64_t length_;
    std::int64_t first_ = 0;  // the block sums_[0] holds
    std::vector<dsp::BlockSums> sums_;
    std::optional<dsp::DcOffset> offset_;
    std::vector<double> gains_;  // each channel's response to the offset where its shift puts it
};

}  // namespace edit
