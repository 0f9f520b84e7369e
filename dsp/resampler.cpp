#include "dsp/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/filter_design.h"

namespace dsp {
namespace {

// The rows kept at most, in floats (8 MiB): past it, a grid of phases with each output's taps
// between its two nearest rows, whose error is far below the stopband for a kernel this smooth.
constexpr std::size_t MOST_TABLE_FLOATS = std::size_t{1} << 21;
// The kernel is measured sampled at this many points a sample (or at every phase, where there are
// fewer): enough to show its response up to where its images begin.
constexpr std::uint32_t MEASURED_PHASES = 8;

struct Kernel {
    double cutoff;  // cycles a sample
    double half;    // its half-length, in samples
    double beta;
    double at(double t) const {
        if (std::abs(t) >= half) {
            return 0;
        }
        double x = 2 * cutoff * t;
        double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        return 2 * cutoff * sinc * kaiserWindow(t / half, beta);
    }
};

}  // namespace

Resampler::Position Resampler::at(std::int64_t k) const {
    // k = q × up + r: k × down = q × down × up + r × down, and r × down + offset < 2^62.
    const auto u = static_cast<std::int64_t>(up);
    const auto d = static_cast<std::int64_t>(down);
    const std::int64_t q = k / u;
    const std::int64_t r = k % u * d + offset;
    return {q * d + r / u, static_cast<std::uint32_t>(r % u)};
}

Resampler::Range Resampler::need(std::int64_t first, std::int64_t last) const {
    return {at(first).sample - reach, at(last - 1).sample + reach + 1};
}

double Resampler::gainAt(double frequency, double rate) const {
    // Row 0 is the kernel at whole samples, symmetric about its middle.
    double sum = 0;
    for (std::size_t t = 0; t < length; ++t) {
        double delay = static_cast<double>(t) - static_cast<double>(reach);
        sum += (*table)[2 * t] * std::cos(2 * std::numbers::pi * frequency * delay / rate);
    }
    return sum;
}

void Resampler::run(const std::complex<float>* in, std::int64_t first, std::int64_t last,
                    std::complex<float>* out, std::vector<float>& taps) const {
    const std::int64_t base = need(first, last).first;
    const float* rowsAt = table->data();
    taps.resize(stride);
    for (std::int64_t k = first; k < last; ++k) {
        Position p = at(k);
        const float* row;
        if (rows == up) {
            row = rowsAt + p.phase * stride;
        } else {
            std::uint64_t scaled = std::uint64_t{p.phase} * rows;
            std::uint64_t r = scaled / up;
            auto between = static_cast<float>(static_cast<double>(scaled % up) / up);
            const float* low = rowsAt + r * stride;
            const float* high = low + stride;
            for (std::size_t t = 0; t < stride; ++t) {
                taps[t] = low[t] + between * (high[t] - low[t]);
            }
            row = taps.data();
        }
        const float* x = reinterpret_cast<const float*>(in + (p.sample - reach - base));
        // Eight sums side by side, I and Q alternating, added in one fixed order at the end.
        float sums[8] = {};
        for (std::size_t t = 0; t < stride; t += 8) {
            for (std::size_t j = 0; j < 8; ++j) {
                sums[j] += row[t + j] * x[t + j];
            }
        }
        out[k - first] = {(sums[0] + sums[2]) + (sums[4] + sums[6]),
                          (sums[1] + sums[3]) + (sums[5] + sums[7])};
    }
}

Resampler designResampler(double rate, std::uint32_t up, std::uint32_t down, double passEdge,
                          double stopEdge, double attenuationDb, std::uint32_t offset) {
    const double margin = attenuationDb + WINDOW_MARGIN_DB;
    Kernel kernel{(passEdge + stopEdge) / 2 / rate,
                  kaiserTaps(margin, (stopEdge - passEdge) / rate) / 2, kaiserBeta(margin)};
    // Measured as the filter an upsampling by `phases` would run: everything from the stop edge to
    // half that rate, the first images included, down by the bound.
    const std::uint32_t phases = std::min(up, MEASURED_PHASES);
    for (;; kernel.half += 0.5) {
        auto side = static_cast<std::int64_t>(std::ceil(kernel.half * phases));
        std::vector<double> sampled;
        double sum = 0;
        for (std::int64_t i = -side; i <= side; ++i) {
            sampled.push_back(kernel.at(static_cast<double>(i) / phases));
            sum += sampled.back();
        }
        for (double& tap : sampled) {
            tap /= sum;
        }
        if (peakResponse(sampled, stopEdge, rate * phases / 2, rate * phases) <=
            std::pow(10.0, -attenuationDb / 20)) {
            break;
        }
    }
    Resampler resampler;
    resampler.up = up;
    resampler.down = down;
    resampler.offset = offset;
    resampler.reach = static_cast<std::int64_t>(std::ceil(kernel.half));
    resampler.length = static_cast<std::size_t>(2 * resampler.reach + 1);
    resampler.rows = up <= MOST_TABLE_FLOATS / (2 * resampler.length)
                         ? up
                         : static_cast<std::uint32_t>(std::max<std::size_t>(
                               1, MOST_TABLE_FLOATS / (2 * resampler.length) - 1));
    // Row r holds the taps for a position r ÷ rows of a sample past a whole one, n: tap t meets
    // sample n - reach + t, reach - t + r ÷ rows before the position. Each row sums to 1, so that
    // every phase passes a constant alike.
    resampler.stride = (2 * resampler.length + 7) / 8 * 8;
    auto table = std::make_shared<std::vector<float>>();
    table->reserve((resampler.rows + 1) * resampler.stride);
    for (std::uint32_t r = 0; r <= resampler.rows; ++r) {
        double fraction = static_cast<double>(r) / resampler.rows;
        std::vector<double> row(resampler.length);
        double sum = 0;
        for (std::size_t t = 0; t < resampler.length; ++t) {
            row[t] =
                kernel.at(static_cast<double>(resampler.reach) - static_cast<double>(t) + fraction);
            sum += row[t];
        }
        for (double tap : row) {
            table->push_back(static_cast<float>(tap / sum));
            table->push_back(static_cast<float>(tap / sum));
        }
        table->resize(table->size() + resampler.stride - 2 * resampler.length, 0.0f);
    }
    resampler.table = std::move(table);
    return resampler;
}

}  // namespace dsp
