// Complex samples turned by phasors that step on: sample k (of `count`, interleaved re, im) times
// lane k mod 8, each lane times `step` after every eight samples. The lanes (8 complex, re, im)
// are where the caller starts them; they are left where they end. Floats; every variant does the
// plain one's products and sums in the same order, so all give the same bits.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kernels {

using TurnKernel = void (*)(float* samples, std::size_t count, float lanes[16],
                            const float step[2]);

struct TurnVariant {
    std::string_view name;
    TurnKernel run;
};

std::span<const TurnVariant> turnVariants();  // the plain one first
TurnKernel turn();                            // the fastest, chosen once

}  // namespace kernels
