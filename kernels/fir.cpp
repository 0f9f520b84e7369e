#include "kernels/fir.h"

#include <vector>

#include "kernels/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

namespace kernels {
namespace {

void firPlain(const float* taps, const std::size_t* offsets, std::size_t tapCount,
              const float* samples, float* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        float sum = 0;
        for (std::size_t t = 0; t < tapCount; ++t) {
            sum += taps[t] * samples[offsets[t] + i];
        }
        out[i] = sum;
    }
}

#ifdef CAPWAV_X86
// Sixteen outputs at a time in four registers, every tap added to each in order: no stores until
// an output is whole.
__attribute__((target("sse2"))) void firSse2(const float* taps, const std::size_t* offsets,
                                             std::size_t tapCount, const float* samples, float* out,
                                             std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128 a = _mm_setzero_ps();
        __m128 b = _mm_setzero_ps();
        __m128 c = _mm_setzero_ps();
        __m128 d = _mm_setzero_ps();
        for (std::size_t t = 0; t < tapCount; ++t) {
            __m128 h = _mm_set1_ps(taps[t]);
            const float* p = samples + offsets[t] + i;
            a = _mm_add_ps(a, _mm_mul_ps(h, _mm_loadu_ps(p)));
            b = _mm_add_ps(b, _mm_mul_ps(h, _mm_loadu_ps(p + 4)));
            c = _mm_add_ps(c, _mm_mul_ps(h, _mm_loadu_ps(p + 8)));
            d = _mm_add_ps(d, _mm_mul_ps(h, _mm_loadu_ps(p + 12)));
        }
        _mm_storeu_ps(out + i, a);
        _mm_storeu_ps(out + i + 4, b);
        _mm_storeu_ps(out + i + 8, c);
        _mm_storeu_ps(out + i + 12, d);
    }
    // The last few as the others, four at a time, from the samples' padding: an output's sum
    // must not depend on where a piece of the work ends.
    for (; i < count; i += 4) {
        __m128 a = _mm_setzero_ps();
        for (std::size_t t = 0; t < tapCount; ++t) {
            a = _mm_add_ps(
                a, _mm_mul_ps(_mm_set1_ps(taps[t]), _mm_loadu_ps(samples + offsets[t] + i)));
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, a);
        for (std::size_t k = 0; k < 4 && i + k < count; ++k) {
            out[i + k] = lanes[k];
        }
    }
}

// Outputs eight at a time in each register, fused multiply-adds.
__attribute__((target("avx2,fma"))) void firAvx2(const float* taps, const std::size_t* offsets,
                                                 std::size_t tapCount, const float* samples,
                                                 float* out, std::size_t count) {
    // Eight sums in flight hide a multiply-add's latency behind the others; the 32-bit build has
    // only eight registers, so it keeps four.
#ifdef __x86_64__
    constexpr std::size_t SUMS = 8;
#else
    constexpr std::size_t SUMS = 4;
#endif
    std::size_t i = 0;
    for (; i + 8 * SUMS <= count; i += 8 * SUMS) {
        __m256 sum[SUMS];
#pragma GCC unroll 8
        for (std::size_t r = 0; r < SUMS; ++r) {
            sum[r] = _mm256_setzero_ps();
        }
        for (std::size_t t = 0; t < tapCount; ++t) {
            __m256 h = _mm256_set1_ps(taps[t]);
            const float* p = samples + offsets[t] + i;
#pragma GCC unroll 8
            for (std::size_t r = 0; r < SUMS; ++r) {
                sum[r] = _mm256_fmadd_ps(h, _mm256_loadu_ps(p + 8 * r), sum[r]);
            }
        }
#pragma GCC unroll 8
        for (std::size_t r = 0; r < SUMS; ++r) {
            _mm256_storeu_ps(out + i + 8 * r, sum[r]);
        }
    }
    // The last few as the others, eight at a time, from the samples' padding: an output's sum
    // must not depend on where a piece of the work ends.
    for (; i < count; i += 8) {
        __m256 a = _mm256_setzero_ps();
        for (std::size_t t = 0; t < tapCount; ++t) {
            a = _mm256_fmadd_ps(_mm256_set1_ps(taps[t]), _mm256_loadu_ps(samples + offsets[t] + i),
                                a);
        }
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, a);
        for (std::size_t k = 0; k < 8 && i + k < count; ++k) {
            out[i + k] = lanes[k];
        }
    }
}

#endif

}  // namespace

std::span<const FirVariant> firVariants() {
    static const std::vector<FirVariant> variants = runnable<FirKernel>({
        {"plain", firPlain},
#ifdef CAPWAV_X86
        {"sse2", firSse2, hasSse2},
        {"avx2-fma", firAvx2, hasAvx2Fma},
#endif
    });
    return variants;
}

FirKernel fir() {
    static const FirKernel best = firVariants().back().run;
    return best;
}

}  // namespace kernels
