// 16-bit I/Q samples turned by phasors, the frequency shift's inner loop:
// (iq[2i] + j iq[2i + 1]) × anchor × table[i] for i < count, the anchor (a block's exact phasor)
// times an entry of a table, or the entry alone where `anchor` is null. Complex numbers as
// (re, im) floats, sample i the (first + i)th of `out`: with `stride` 0 one after another;
// otherwise dealt to two rows `stride` complex apart, the kth to row k mod 2, place k div 2 (a
// first stage of two phases, fed directly). A sample's value does not depend on where a call
// starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/family.h"

namespace kernels {

using ShiftKernel = void (*)(const std::int16_t* iq, std::size_t count, const float anchor[2],
                             const float* table, float* out, std::size_t stride, std::size_t first);

using ShiftVariant = Variant<ShiftKernel>;

std::span<const ShiftVariant> shiftVariants();  // the plain one first
ShiftKernel shift();                            // the fastest, chosen once

}  // namespace kernels
