/*
 * Asks the processor on each function's first call and keeps the answer in a local static; on
 * other architectures both answers are false.
 */
#include "kernels/cpu.h"

namespace kernels {

#if defined(__x86_64__) || defined(__i386__)
bool hasSse2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return has;
}

bool hasAvx2Fma() {
    static const bool has =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
    return has;
}
#else
bool hasSse2() {
    return false;
}

bool hasAvx2Fma() {
    return false;
}
#endif

}  // namespace kernels
