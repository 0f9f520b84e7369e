// The sums a DC offset is measured from, over `count` frames of interleaved 16-bit I/Q: Σ I, Σ Q,
// Σ n × I and Σ n × Q, n the frame's place from 0. Exact in every variant (integers all through).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/family.h"

namespace kernels {

using FrameSumsKernel = void (*)(const std::int16_t* iq, std::size_t count, std::int64_t sums[4]);

using FrameSumsVariant = Variant<FrameSumsKernel>;

std::span<const FrameSumsVariant> frameSumsVariants();  // the plain one first
FrameSumsKernel frameSums();                            // the fastest, chosen once

}  // namespace kernels
