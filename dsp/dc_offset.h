// A recording's DC offset as it drifts, the spike at its centre, to be taken out: the exact sums of
// blocks of about 1/400 s, a triangular window over each pair of blocks (two boxcars), a low-pass
// at the blocks' rate that passes 1 Hz and is down from 50 Hz, and a straight line between the
// points it gives. Each piece is symmetric about its time, so the estimate has no delay; where a
// window reaches past the recording's ends it weighs the samples there are. The signal less the
// estimate is a linear-phase high-pass: a constant or a drift below 1 Hz 60 dB down, everything
// from 50 Hz out within ±0.05 dB.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp {

// One block's sums: of I and of Q, and of each times its place in the block. Of 16-bit samples
// they are whole numbers well below 2^53, exact in a double however they are added up.
struct BlockSums {
    double sum[2] = {0, 0};
    double moment[2] = {0, 0};
    std::int64_t count = 0;  // the samples present: a block past the recording's end has fewer
};

// Samples a block, for a recording at `rate`.
std::int64_t dcBlockLength(std::uint32_t rate);
// The sums of `count` 16-bit I/Q samples, the block's first to its last present.
BlockSums blockSums(const std::int16_t* iq, std::size_t count);
// The same of real values (an envelope, say), in I's place.
BlockSums blockSums(const float* values, std::size_t count);

// Where the low-pass at the blocks' rate is down: DC_STOP_HZ for a DC offset; lower for the
// carrier of AM, which is the mean of its envelope.
inline constexpr double DC_STOP_HZ = 50;

class DcOffset {
  public:
    // From the sums of blocks firstBlock, firstBlock + 1, ... (block b holds the recording's
    // samples from b × dcBlockLength on); a block not given counts as one with no samples.
    DcOffset(std::uint32_t rate, std::int64_t firstBlock, std::span<const BlockSums> blocks,
             double stopHz = DC_STOP_HZ);

    // The offset at `time`, in samples from the recording's first.
    std::complex<double> at(double time) const;

    // The blocks whose sums the values from `first` to `last` (samples) depend on.
    struct Blocks {
        std::int64_t first;
        std::int64_t last;  // past the last
    };
    static Blocks blocksFor(std::uint32_t rate, double first, double last,
                            double stopHz = DC_STOP_HZ);

  private:
    std::int64_t length_;  // samples a block
    std::int64_t first_;   // the block of estimate_[0]'s window
    // At the middle of each pair of blocks b and b + 1, b from first_: sample (b + 1) × length - 1.
    std::vector<std::complex<double>> estimate_;
};

}  // namespace dsp
