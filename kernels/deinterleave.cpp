#include "kernels/deinterleave.h"

#include <cstring>
#include <vector>

#include "kernels/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

namespace kernels {
namespace {

void deinterleavePlain(const float* in, std::size_t count, std::size_t m, float* rows,
                       std::size_t stride) {
    // One pass over the input, each row written in order.
    std::size_t i = 0;
    // Here i is the place within every row, and only whole groups of m samples are taken.
    for (; (i + 1) * m <= count; ++i) {
        for (std::size_t p = 0; p < m; ++p) {
            std::memcpy(rows + 2 * (p * stride + i), in + 2 * (i * m + p), 2 * sizeof(float));
        }
    }
    // The last, partial group fills place i of the first rows only; the other rows keep what they
    // held there.
    for (std::size_t p = 0; i * m + p < count; ++p) {
        std::memcpy(rows + 2 * (p * stride + i), in + 2 * (i * m + p), 2 * sizeof(float));
    }
}

#ifdef CAPWAV_X86
// Two phases, the commonest first stage, by shuffles: eight samples in, four to each row. More
// phases: four samples of a row from four loads, one store.
__attribute__((target("avx2,fma"))) void deinterleaveAvx2(const float* in, std::size_t count,
                                                          std::size_t m, float* rows,
                                                          std::size_t stride) {
    std::size_t i = 0;  // samples dealt
    if (m == 2) {
        for (; i + 8 <= count; i += 8) {
            __m256d a = _mm256_castps_pd(_mm256_loadu_ps(in + 2 * i));
            __m256d b = _mm256_castps_pd(_mm256_loadu_ps(in + 2 * i + 8));
            // With samples 0 to 7 loaded, the unpack gives 0, 4, 2, 6, because it works within
            // 128-bit halves; the permute swaps the middle two to give 0, 2, 4, 6.
            __m256d even = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8);
            __m256d odd = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8);
            // Four samples go to each row per eight read, so the place is i / 2, which is i in
            // floats.
            _mm256_storeu_ps(rows + i, _mm256_castpd_ps(even));
            _mm256_storeu_ps(rows + 2 * stride + i, _mm256_castpd_ps(odd));
        }
    } else if (m > 2) {
        const auto* from = reinterpret_cast<const double*>(in);  // a sample's 8 bytes as one
        auto* to = reinterpret_cast<double*>(rows);
        for (; i + 4 * m <= count; i += 4 * m) {
            const double* block = from + i;
            double* row = to + i / m;
            // The float samples are read by loads that may alias them, not as doubles.
            for (std::size_t p = 0; p < m; ++p, ++block, row += stride) {
                // Row p takes samples p, p + m, p + 2m and p + 3m of the block, two to each half
                // of the register.
                __m128d low = _mm_loadh_pd(
                    _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block))),
                    block + m);
                __m128d high = _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(
                                                reinterpret_cast<const __m128i*>(block + 2 * m))),
                                            block + 3 * m);
                _mm256_storeu_pd(row, _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1));
            }
        }
    }
    // i is a multiple of m here, so the rest starts at phase 0 and at place i / m. With m of 1
    // nothing has been dealt yet and the plain version does it all.
    deinterleavePlain(in + 2 * i, count - i, m, rows + 2 * (i / m), stride);
}

#endif

}  // namespace

std::span<const DeinterleaveVariant> deinterleaveVariants() {
    static const std::vector<DeinterleaveVariant> variants = runnable<DeinterleaveKernel>({
        {"plain", deinterleavePlain},
#ifdef CAPWAV_X86
        {"avx2-fma", deinterleaveAvx2, hasAvx2Fma},
#endif
    });
    return variants;
}

DeinterleaveKernel deinterleave() {
    static const DeinterleaveKernel best = deinterleaveVariants().back().run;
    return best;
}

}  // namespace kernels
