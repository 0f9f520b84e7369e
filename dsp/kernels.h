// The inner loops of a channel: real taps against complex samples, the shift, the dealing of
// samples to a stage's phases, and the rounding to 16-bit samples. A plain version, and SSE2 and
// AVX2-with-FMA versions where the processor has them, chosen once at run time. Each computes in
// one fixed order of its own, so a kernel gives the same output whatever the work's split; the fast
// ones agree with the plain one to a float's rounding, and deal exactly as it does.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dsp {

// out[i] = Σ taps[t] · samples[offsets[t] + i] for i < count, the taps in order: a filter
// stage's outputs side by side, each tap meeting its phase's samples. Floats: I and Q alike. The
// vector kernels read up to FIR_PADDING floats past the last sample a tap needs.
inline constexpr std::size_t FIR_PADDING = 32;

using FirKernel = void (*)(const float* taps, const std::size_t* offsets, std::size_t tapCount,
                           const float* samples, float* out, std::size_t count);

// (iq[2i] + j iq[2i + 1]) × anchor × table[i] for i < count: 16-bit I/Q turned by a phasor, its
// block's anchor times an entry of a table, or the entry alone where `anchor` is null. Complex
// numbers as (re, im) floats, sample i the (first + i)th of `out`: with `stride` 0 one after
// another; otherwise dealt to two rows `stride` complex apart, the kth to row k mod 2, place
// k div 2 (a first stage of two phases, fed directly).
using ShiftKernel = void (*)(const std::int16_t* iq, std::size_t count, const float anchor[2],
                             const float* table, float* out, std::size_t stride, std::size_t first);

// The complex samples in[0, count) dealt out to `m` rows, in[p + i × m] to rows[p × stride + i].
using DealKernel = void (*)(const float* in, std::size_t count, std::size_t m, float* rows,
                            std::size_t stride);

// out[i] = in[i] × gain rounded half away from zero and limited to 16 bits (not a number: 0), for
// i < count; how many were limited. Exact: every kernel gives the same samples.
using SampleKernel = std::uint64_t (*)(const float* in, std::size_t count, float gain,
                                       std::int16_t* out);

struct Kernel {
    std::string_view name;
    FirKernel fir;
    ShiftKernel shift;
    DealKernel deal;
    SampleKernel samples;
};

Kernel plainKernel();
// The fastest this processor runs.
Kernel bestKernel();
// Every kernel this build has that this processor runs, the plain one first.
std::vector<Kernel> availableKernels();

}  // namespace dsp
