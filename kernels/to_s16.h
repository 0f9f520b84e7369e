// Floats to 16-bit samples: out[i] = in[i] × gain rounded half away from zero and limited to
// -32768..32767 (not a number: 0), for i < count; how many were limited or not a number. Exact:
// every variant gives the same samples and the same count. `in` and `out` need no alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "kernels/family.h"

namespace kernels {

using ToS16Kernel = std::uint64_t (*)(const float* in, std::size_t count, float gain,
                                      std::int16_t* out);

using ToS16Variant = Variant<ToS16Kernel>;

std::span<const ToS16Variant> toS16Variants();  // the plain one first
ToS16Kernel toS16();                            // the fastest, chosen once

}  // namespace kernels
