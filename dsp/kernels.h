// The inner loop of every filter stage: real taps against complex samples. A plain version,
// and SSE2 and AVX2-with-FMA versions where the processor has them, chosen once at run time. Each
// sums in one fixed order of its own, so a kernel gives the same output whatever the work's split;
// the fast ones agree with the plain one to a float's rounding.
#pragma once

#include <complex>
#include <cstddef>
#include <string_view>
#include <vector>

namespace dsp {

// out[i] = Σ taps[t] · samples[offsets[t] + i] for i < count, the taps in order: a filter
// stage's outputs side by side, each tap meeting its phase's samples. Floats: I and Q alike. The
// vector kernels read up to FIR_PADDING floats past the last sample a tap needs.
inline constexpr std::size_t FIR_PADDING = 32;

using FirKernel = void (*)(const float* taps, const std::size_t* offsets, std::size_t tapCount,
                           const float* samples, float* out, std::size_t count);

struct Kernel {
    std::string_view name;
    FirKernel fir;
};

Kernel plainKernel();
// The fastest this processor runs.
Kernel bestKernel();
// Every kernel this build has that this processor runs, the plain one first.
std::vector<Kernel> availableKernels();

}  // namespace dsp
