// The last stage of a channel whose rate is not the input's divided by a whole number: up ÷ down
// in lowest terms, output k standing for input time k × down ÷ up, its value the band-limited
// signal's there. One Kaiser-windowed sinc, in input samples, sampled at every phase the output
// meets (its position k × down mod up, exact in integers, so that times never drift); where the
// phases are too many to keep, at an even grid of them, each output's taps between its two
// nearest.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace dsp {

struct Resampler {
    std::uint32_t up = 1;
    std::uint32_t down = 1;
    // Output k stands for input time (k × down + offset) ÷ up: a start offset in parts of up.
    std::uint32_t offset = 0;
    std::int64_t reach = 0;  // output k meets input samples sampleOf(k) - reach .. + reach
    std::size_t length = 0;  // taps a row: 2 × reach + 1
    std::uint32_t rows = 0;  // the grid: rows + 1 rows, row r for phase r ÷ rows
    // Each row's taps twice over, one for I and one for Q, so that a row meets the interleaved
    // samples as they lie, and zeros after them to a whole number of 8 floats.
    std::size_t stride = 0;
    // Shared by every thread's chain: it can be some megabytes.
    std::shared_ptr<const std::vector<float>> table;

    bool resamples() const { return up != down || offset != 0; }

    struct Position {
        std::int64_t sample;  // floor((k × down + offset) ÷ up)
        std::uint32_t phase;  // (k × down + offset) mod up
    };
    // Exact for any k ≥ 0, without a product that could overflow.
    Position at(std::int64_t k) const;
    // The input samples [first, last) that outputs [first, last) meet.
    struct Range {
        std::int64_t first;
        std::int64_t last;
    };
    Range need(std::int64_t first, std::int64_t last) const;
    // The response at `frequency` of an input at `rate`: real, the kernel being symmetric.
    double gainAt(double frequency, double rate) const;

    // Outputs [first, last) from `in`, the input samples need(first, last) names and PADDING
    // samples more (zeros will do). `taps` is a row's room, for outputs whose taps lie between
    // rows.
    static constexpr std::size_t PADDING = 4;
    void run(const std::complex<float>* in, std::int64_t first, std::int64_t last,
             std::complex<float>* out, std::vector<float>& taps) const;
};

// A resampler by up ÷ down (lowest terms) of a signal at `rate`, passing 0..passEdge Hz and
// `attenuationDb` down from stopEdge Hz out, images included; its length from Kaiser's estimate,
// lengthened until the measured response holds.
Resampler designResampler(double rate, std::uint32_t up, std::uint32_t down, double passEdge,
                          double stopEdge, double attenuationDb, std::uint32_t offset = 0);

}  // namespace dsp
