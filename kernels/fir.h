// A filter stage's outputs side by side: out[i] = Σ taps[t] · samples[offsets[t] + i] for
// i < count, the taps in order, each tap meeting its phase's samples. Floats: I and Q alike. Each
// variant sums in one fixed order of its own, so an output does not depend on where a piece of the
// work ends; the vector ones agree with the plain one to a float's rounding.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "kernels/family.h"

namespace kernels {

// The vector variants read up to this many floats past the last sample a tap needs.
inline constexpr std::size_t FIR_PADDING = 32;

using FirKernel = void (*)(const float* taps, const std::size_t* offsets, std::size_t tapCount,
                           const float* samples, float* out, std::size_t count);

using FirVariant = Variant<FirKernel>;

// Those this processor runs, the plain one first.
std::span<const FirVariant> firVariants();
// The fastest of them, chosen once.
FirKernel fir();

}  // namespace kernels
