/*
 * Turns per-block sums into a smooth estimate of a slowly moving mean, readable at a fractional
 * sample time. Sums and first moments are enough to weigh a triangle over two neighbouring blocks
 * without going back to the samples. The constructor makes those window means, low-passes them and
 * stores the result; at() then only interpolates. The block length and the low-pass design are
 * shared with blocksFor, so the range it names fits the filter the constructor runs.
 */
#include "dsp/dc_offset.h"

#include <algorithm>
#include <cmath>

#include "dsp/filter_design.h"
#include "kernels/frame_sums.h"

namespace dsp {
namespace {

constexpr double BLOCKS_A_SECOND = 400;
// The low-pass at the blocks' rate: its passband ripple is what is left of a drift below 1 Hz
// (70 dB, with the windows' own droop under 60 dB in all).
constexpr double PASS_HZ = 1;
constexpr double ATTENUATION_DB = 70;

std::vector<double> blockLowPass(std::uint32_t rate, double stopHz) {
    // The true block rate, not the nominal 400: at 44,100 a block rounds to 110 samples, giving
    // about 400.9 blocks a second.
    double blockRate = static_cast<double>(rate) / static_cast<double>(dcBlockLength(rate));
    return lowPass(PASS_HZ, stopHz, ATTENUATION_DB, blockRate);
}

}  // namespace

std::int64_t dcBlockLength(std::uint32_t rate) {
    // Below 200 samples a second the rounding gives 0, and the floor of 1 keeps later divisions by
    // the length valid.
    return std::max<std::int64_t>(1, std::llround(rate / BLOCKS_A_SECOND));
}

BlockSums blockSums(const std::int16_t* iq, std::size_t count) {
    std::int64_t sums[4];
    kernels::frameSums()(iq, count, sums);
    BlockSums block;
    block.sum[0] = static_cast<double>(sums[0]);
    block.sum[1] = static_cast<double>(sums[1]);
    block.moment[0] = static_cast<double>(sums[2]);
    block.moment[1] = static_cast<double>(sums[3]);
    block.count = static_cast<std::int64_t>(count);
    return block;
}

// Index 1 of both arrays stays zero, so the estimate's imaginary part is zero too.
BlockSums blockSums(const float* values, std::size_t count) {
    BlockSums block;
    block.count = static_cast<std::int64_t>(count);
    for (std::size_t n = 0; n < count; ++n) {
        block.sum[0] += values[n];
        block.moment[0] += static_cast<double>(n) * values[n];
    }
    return block;
}

// The first window pairs the empty block before firstBlock with firstBlock itself, hence one
// window more than blocks.
DcOffset::DcOffset(std::uint32_t rate, std::int64_t firstBlock, std::span<const BlockSums> blocks,
                   double stopHz)
    : length_(dcBlockLength(rate)), first_(firstBlock - 1) {
    const std::int64_t b = length_;
    const BlockSums none;
    auto block = [&](std::int64_t k) -> const BlockSums& {
        std::int64_t at = k - firstBlock;
        return at >= 0 && at < static_cast<std::int64_t>(blocks.size())
                   ? blocks[static_cast<std::size_t>(at)]
                   : none;
    };
    // The triangle over blocks k and k + 1: weights 1, 2 ... b over the first block, b - 1 ... 0
    // over the second, so that it is symmetric about the first block's last sample.
    const std::size_t windows = blocks.size() + 1;
    std::vector<std::complex<double>> mean(windows);
    std::vector<bool> present(windows);
    for (std::size_t w = 0; w < windows; ++w) {
        const std::int64_t k = first_ + static_cast<std::int64_t>(w);
        const BlockSums& one = block(k);
        const BlockSums& two = block(k + 1);
        double parts[2];
        // A moment counts places from 0, so weight n + 1 is moment + sum, and weight b - 1 - n is
        // (b - 1) × sum - moment. With b = 4 the weights run 1, 2, 3, 4, then 3, 2, 1, 0.
        for (int c = 0; c < 2; ++c) {
            parts[c] = (one.moment[c] + one.sum[c]) +
                       (static_cast<double>(b - 1) * two.sum[c] - two.moment[c]);
        }
        const std::int64_t n1 = one.count;
        const std::int64_t n2 = two.count;
        // The weights of the samples present, which must be the first of their block: for b = 4,
        // full blocks give 10 + 6 = 16, and a second block of two gives 10 + 5.
        const double weight = static_cast<double>(n1 * (n1 + 1) / 2) +
                              static_cast<double>(n2 * (b - 1) - n2 * (n2 - 1) / 2);
        present[w] = weight > 0;
        mean[w] = present[w] ? std::complex<double>(parts[0], parts[1]) / weight : 0.0;
    }
    // The low-pass over the windows there are, its taps weighed again where some are missing.
    const std::vector<double> taps = blockLowPass(rate, stopHz);
    const auto half = static_cast<std::int64_t>((taps.size() - 1) / 2);
    estimate_.resize(windows);
    for (std::size_t w = 0; w < windows; ++w) {
        std::complex<double> sum = 0;
        double weight = 0;
        for (std::int64_t j = -half; j <= half; ++j) {
            std::int64_t at = static_cast<std::int64_t>(w) + j;
            if (at < 0 || at >= static_cast<std::int64_t>(windows) ||
                !present[static_cast<std::size_t>(at)]) {
                continue;
            }
            double tap = taps[static_cast<std::size_t>(j + half)];
            sum += tap * mean[static_cast<std::size_t>(at)];
            weight += tap;
        }
        // Dividing by the taps used keeps a constant at its value near the ends.
        estimate_[w] = weight != 0 ? sum / weight : 0.0;
    }
}

std::complex<double> DcOffset::at(double time) const {
    // Window w's middle is sample (first_ + w + 1) × length - 1.
    const double place =
        (time + 1) / static_cast<double>(length_) - 1 - static_cast<double>(first_);
    const double low = std::floor(place);
    const auto last = static_cast<std::int64_t>(estimate_.size()) - 1;
    // Times outside the windows hold the nearest end's estimate; returning early at the last
    // window avoids reading past it.
    const std::int64_t w = std::clamp<std::int64_t>(static_cast<std::int64_t>(low), 0, last);
    if (w == last) {
        return estimate_[static_cast<std::size_t>(last)];
    }
    const double between = std::clamp(place - static_cast<double>(w), 0.0, 1.0);
    const auto i = static_cast<std::size_t>(w);
    return estimate_[i] + between * (estimate_[i + 1] - estimate_[i]);
}

DcOffset::Blocks DcOffset::blocksFor(std::uint32_t rate, double first, double last, double stopHz) {
    const std::int64_t b = dcBlockLength(rate);
    // Half the filter's length, plus 3 blocks for the neighbouring window used in interpolation
    // and each window's second block. The range can start below block 0.
    const auto reach = static_cast<std::int64_t>((blockLowPass(rate, stopHz).size() - 1) / 2) + 3;
    return {static_cast<std::int64_t>(std::floor(first / static_cast<double>(b))) - reach,
            static_cast<std::int64_t>(std::floor(last / static_cast<double>(b))) + reach + 1};
}

}  // namespace dsp
