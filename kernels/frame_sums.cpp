#include "kernels/frame_sums.h"

#include <algorithm>
#include <vector>

#include "kernels/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

namespace kernels {
namespace {

void frameSumsPlain(const std::int16_t* iq, std::size_t count, std::int64_t sums[4]) {
    for (int k = 0; k < 4; ++k) {
        sums[k] = 0;
    }
    for (std::size_t n = 0; n < count; ++n) {
        sums[0] += iq[2 * n];
        sums[1] += iq[2 * n + 1];
        sums[2] += static_cast<std::int64_t>(n) * iq[2 * n];
        sums[3] += static_cast<std::int64_t>(n) * iq[2 * n + 1];
    }
}

#ifdef CAPWAV_X86
// 64-bit sum of eight 32-bit lanes.
__attribute__((target("avx2,fma"))) std::int64_t lanesOf(__m256i v) {
    alignas(32) std::int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    std::int64_t sum = 0;
    for (std::int32_t lane : lanes) {
        sum += lane;
    }
    return sum;
}

// Eight frames a step, by multiply-adds of 16-bit pairs: I and Q apart by weights of 1 and 0,
// each frame's place within a run of 512 as a 16-bit weight. A run's lanes stay within 32 bits
// (64 × 32768 for a sum, 64 × 511 × 32768 for a place's), and go into 64 bits after it.
__attribute__((target("avx2,fma"))) void frameSumsAvx2(const std::int16_t* iq, std::size_t count,
                                                       std::int64_t sums[4]) {
    constexpr std::size_t RUN = 512;
    const __m256i oneI = _mm256_set1_epi32(1);          // 16-bit pairs (1, 0)
    const __m256i oneQ = _mm256_set1_epi32(1 << 16);    // and (0, 1)
    const __m256i eight = _mm256_set1_epi32(8);         // the places' step, I's
    const __m256i eightQ = _mm256_set1_epi32(8 << 16);  // and Q's
    const __m256i startI = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i startQ = _mm256_slli_epi32(startI, 16);
    for (int k = 0; k < 4; ++k) {
        sums[k] = 0;
    }
    std::size_t first = 0;
    for (; first + 8 <= count; first += RUN) {
        const std::size_t steps = std::min(RUN, count - first) / 8;
        __m256i sumI = _mm256_setzero_si256();
        __m256i sumQ = _mm256_setzero_si256();
        __m256i placedI = _mm256_setzero_si256();
        __m256i placedQ = _mm256_setzero_si256();
        __m256i placeI = startI;
        __m256i placeQ = startQ;
        const std::int16_t* x = iq + 2 * first;
        for (std::size_t s = 0; s < steps; ++s, x += 16) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
            sumI = _mm256_add_epi32(sumI, _mm256_madd_epi16(v, oneI));
            sumQ = _mm256_add_epi32(sumQ, _mm256_madd_epi16(v, oneQ));
            placedI = _mm256_add_epi32(placedI, _mm256_madd_epi16(v, placeI));
            placedQ = _mm256_add_epi32(placedQ, _mm256_madd_epi16(v, placeQ));
            placeI = _mm256_add_epi32(placeI, eight);
            placeQ = _mm256_add_epi32(placeQ, eightQ);
        }
        const std::int64_t runI = lanesOf(sumI);
        const std::int64_t runQ = lanesOf(sumQ);
        sums[0] += runI;
        sums[1] += runQ;
        sums[2] += lanesOf(placedI) + static_cast<std::int64_t>(first) * runI;
        sums[3] += lanesOf(placedQ) + static_cast<std::int64_t>(first) * runQ;
        if (steps * 8 < RUN) {
            first += steps * 8;  // the last run: what is left goes one frame at a time
            break;
        }
    }
    for (std::size_t n = first; n < count; ++n) {
        sums[0] += iq[2 * n];
        sums[1] += iq[2 * n + 1];
        sums[2] += static_cast<std::int64_t>(n) * iq[2 * n];
        sums[3] += static_cast<std::int64_t>(n) * iq[2 * n + 1];
    }
}
#endif

}  // namespace

std::span<const FrameSumsVariant> frameSumsVariants() {
    static const std::vector<FrameSumsVariant> variants = runnable<FrameSumsKernel>({
        {"plain", frameSumsPlain},
#ifdef CAPWAV_X86
        {"avx2-fma", frameSumsAvx2, hasAvx2Fma},
#endif
    });
    return variants;
}

FrameSumsKernel frameSums() {
    static const FrameSumsKernel best = frameSumsVariants().back().run;
    return best;
}

}  // namespace kernels
