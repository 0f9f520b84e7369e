// Complex samples turned by phasors that step on: sample k (of `count`, interleaved re, im) times
// lane k mod 8, each lane times `step` after every eight samples. The lanes (8 complex, re, im)
// are where the caller starts them; they are left where they end. Floats; every variant does the
// plain one's products and sums in the same order, so all give the same bits.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "kernels/family.h"

namespace kernels {

using RotateKernel = void (*)(float* samples, std::size_t count, float lanes[16],
                              const float step[2]);

using RotateVariant = Variant<RotateKernel>;

std::span<const RotateVariant> rotateVariants();  // the plain one first
RotateKernel rotate();                            // the fastest, chosen once

}  // namespace kernels
