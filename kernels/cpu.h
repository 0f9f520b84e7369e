// What the processor runs, asked once: the vector kernels are chosen by it.
#pragma once

namespace kernels {

bool hasSse2();
bool hasAvx2Fma();  // AVX2 and fused multiply-add together

}  // namespace kernels
