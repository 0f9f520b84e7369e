// Complex samples dealt out to a decimating stage's phases: in[p + i × m] to rows[p × stride + i]
// for the samples in[0, count), so that a stage's consecutive outputs meet consecutive samples.
// Exact in every variant.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "kernels/family.h"

namespace kernels {

using DeinterleaveKernel = void (*)(const float* in, std::size_t count, std::size_t m, float* rows,
                                    std::size_t stride);

using DeinterleaveVariant = Variant<DeinterleaveKernel>;

std::span<const DeinterleaveVariant> deinterleaveVariants();  // the plain one first
DeinterleaveKernel deinterleave();                            // the fastest, chosen once

}  // namespace kernels
