/*
 * Multiplies complex samples in place by eight running phasors, one for each position modulo
 * eight, and steps the phasors after each full group. A scalar kernel and an AVX2 one do the same
 * arithmetic; the AVX2 one keeps the lanes in registers during its loop and leaves the remainder
 * to the scalar one. The caller's lanes array carries the state between them and out to the
 * caller.
 */
#include "kernels/rotate.h"

#include <vector>

#include "kernels/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

namespace kernels {
namespace {

void rotatePlain(float* z, std::size_t count, float lanes[16], const float step[2]) {
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t j = k % 8;
        const float re = z[2 * k] * lanes[2 * j] - z[2 * k + 1] * lanes[2 * j + 1];
        const float im = z[2 * k] * lanes[2 * j + 1] + z[2 * k + 1] * lanes[2 * j];
        z[2 * k] = re;
        z[2 * k + 1] = im;
        // Only a full group steps the lanes: with count 10 they step once, and samples 8 and 9
        // take lanes 0 and 1. The next call starts at lane 0 again, so only a multiple of eight
        // lets it carry on the sequence.
        if (j == 7) {
            for (std::size_t l = 0; l < 8; ++l) {
                const float lr = lanes[2 * l] * step[0] - lanes[2 * l + 1] * step[1];
                const float li = lanes[2 * l] * step[1] + lanes[2 * l + 1] * step[0];
                lanes[2 * l] = lr;
                lanes[2 * l + 1] = li;
            }
        }
    }
}

#ifdef CAPWAV_X86
// a × b for four interleaved complex numbers each, by the plain version's very products and
// sums (no fused multiply-add), so that both give the same bits.
__attribute__((target("avx2,fma"))) inline __m256 times(__m256 a, __m256 b) {
    const __m256 swapped = _mm256_permute_ps(a, 0xB1);  // (im, re) pairs
    return _mm256_addsub_ps(_mm256_mul_ps(a, _mm256_moveldup_ps(b)),
                            _mm256_mul_ps(swapped, _mm256_movehdup_ps(b)));
}

__attribute__((target("avx2,fma"))) void rotateAvx2(float* z, std::size_t count, float lanes[16],
                                                    const float step[2]) {
    __m256 low = _mm256_loadu_ps(lanes);
    __m256 high = _mm256_loadu_ps(lanes + 8);
    const __m256 by =
        _mm256_setr_ps(step[0], step[1], step[0], step[1], step[0], step[1], step[0], step[1]);
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        _mm256_storeu_ps(z + 2 * k, times(_mm256_loadu_ps(z + 2 * k), low));
        _mm256_storeu_ps(z + 2 * k + 8, times(_mm256_loadu_ps(z + 2 * k + 8), high));
        low = times(low, by);
        high = times(high, by);
    }
    // The lanes must be back in memory before the tail runs, since it reads them from there.
    _mm256_storeu_ps(lanes, low);
    _mm256_storeu_ps(lanes + 8, high);
    rotatePlain(z + 2 * k, count - k, lanes, step);  // the last few, from lane 0
}
#endif

}  // namespace

std::span<const RotateVariant> rotateVariants() {
    static const std::vector<RotateVariant> variants = runnable<RotateKernel>({
        {"plain", rotatePlain},
#ifdef CAPWAV_X86
        {"avx2-fma", rotateAvx2, hasAvx2Fma},
#endif
    });
    return variants;
}

RotateKernel rotate() {
    // The last entry wins, so the list runs from least to most preferred.
    static const RotateKernel best = rotateVariants().back().run;
    return best;
}

}  // namespace kernels
