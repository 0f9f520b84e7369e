/*
 * Turns 16-bit I/Q pairs into floats multiplied by a table phasor, itself first multiplied by an
 * anchor if one is given, and writes them in sequence or split by parity into two rows. The scalar
 * kernel places each sample by itself; the AVX2 one works on blocks of eight and sends a leading
 * odd sample and the remainder through a padded copy of the same arithmetic. The position in the
 * output, not in the call, decides the row, so consecutive calls can continue one another through
 * `first`.
 */
#include "kernels/shift.h"

#include <cstring>
#include <vector>

#include "kernels/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

namespace kernels {
namespace {

// Where a shift puts sample j, in floats: interleaved, or dealt to two rows `stride` apart.
std::size_t shiftedAt(std::size_t j, std::size_t stride) {
    // With stride 100, sample 5 goes to row 1, place 2: float 2 * (100 + 2) = 204. Row 0 must fit
    // within `stride` complex numbers, or it runs into row 1.
    return stride == 0 ? 2 * j : 2 * ((j % 2) * stride + j / 2);
}

void shiftPlain(const std::int16_t* iq, std::size_t count, const float anchor[2],
                const float* table, float* out, std::size_t stride, std::size_t first) {
    const float ar = anchor ? anchor[0] : 1;
    const float ai = anchor ? anchor[1] : 0;
    for (std::size_t i = 0; i < count; ++i) {
        float pr = table[2 * i];
        float pi = table[2 * i + 1];
        if (anchor) {
            pr = ar * table[2 * i] - ai * table[2 * i + 1];
            pi = ar * table[2 * i + 1] + ai * table[2 * i];
        }
        float xr = iq[2 * i];
        float xi = iq[2 * i + 1];
        float* y = out + shiftedAt(first + i, stride);
        y[0] = xr * pr - xi * pi;
        y[1] = xr * pi + xi * pr;
    }
}

#ifdef CAPWAV_X86
// Eight samples: each phasor the anchor times its table entry (or the entry alone), then the
// sample times the phasor, as fused multiply-adds.
template <bool ANCHORED>
__attribute__((target("avx2,fma"))) inline void shiftEight(const std::int16_t* x, const float* t,
                                                           __m256 ar, __m256 ai, __m256 turned[2]) {
    // One load takes all eight I/Q pairs: the low 128 bits hold samples 0 to 3, the high ones 4 to
    // 7. Floats hold every 16-bit integer exactly, so the conversion loses nothing.
    __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    __m256 samples[2] = {
        _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(raw))),
        _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(raw, 1)))};
    for (int half = 0; half < 2; ++half) {
        __m256 phasor = _mm256_loadu_ps(t + 8 * half);
        if constexpr (ANCHORED) {
            // Even floats subtract and odd ones add, giving (ar re - ai im, ar im + ai re). The
            // fused product is not rounded before the sum, so the last bits can differ from the
            // scalar kernel's.
            phasor =
                _mm256_fmaddsub_ps(ar, phasor, _mm256_mul_ps(ai, _mm256_permute_ps(phasor, 0xB1)));
        }
        turned[half] = _mm256_fmaddsub_ps(
            _mm256_moveldup_ps(samples[half]), phasor,
            _mm256_mul_ps(_mm256_movehdup_ps(samples[half]), _mm256_permute_ps(phasor, 0xB1)));
    }
}

// Samples [from, to) of a call, fewer than eight, through the same instructions from a padded
// copy: a sample's value does not depend on where a call starts.
template <bool ANCHORED>
__attribute__((target("avx2,fma"))) void shiftFew(const std::int16_t* iq, const float* table,
                                                  std::size_t from, std::size_t to, __m256 ar,
                                                  __m256 ai, float* out, std::size_t stride,
                                                  std::size_t first) {
    // shiftEight reads eight whole samples and entries, so the zero padding keeps it from reading
    // past the end of the caller's arrays.
    std::int16_t x[16] = {};
    float t[16] = {};
    float y[16];
    std::memcpy(x, iq + 2 * from, 2 * (to - from) * sizeof(std::int16_t));
    std::memcpy(t, table + 2 * from, 2 * (to - from) * sizeof(float));
    __m256 turned[2];
    shiftEight<ANCHORED>(x, t, ar, ai, turned);
    _mm256_storeu_ps(y, turned[0]);
    _mm256_storeu_ps(y + 8, turned[1]);
    // Only the real samples are copied out, each to its own place, so the padding's results never
    // reach `out`.
    for (std::size_t j = from; j < to; ++j) {
        std::memcpy(out + shiftedAt(first + j, stride), y + 2 * (j - from), 2 * sizeof(float));
    }
}

// Dealt to two rows, eight samples are shuffled into four of each in their registers.
template <bool ANCHORED>
__attribute__((target("avx2,fma"))) void shiftAvx2Of(const std::int16_t* iq, std::size_t count,
                                                     const float anchor[2], const float* table,
                                                     float* out, std::size_t stride,
                                                     std::size_t first) {
    // The template flag keeps a null anchor from being read here, and settles the choice once
    // instead of in every block.
    const __m256 ar = _mm256_set1_ps(ANCHORED ? anchor[0] : 1);
    const __m256 ai = _mm256_set1_ps(ANCHORED ? anchor[1] : 0);
    std::size_t i = 0;
    // The block code below needs an even place, where `at` is in row 0 and `at + 2 * stride` is
    // the same place in row 1. With first 5 and stride 100, this sample goes to float 204; the
    // next, place 6, starts the rows at floats 6 and 206.
    if (stride != 0 && first % 2 == 1 && count > 0) {
        shiftFew<ANCHORED>(iq, table, 0, 1, ar, ai, out, stride, first);  // to an even place
        i = 1;
    }
    for (; i + 8 <= count; i += 8) {
        __m256 turned[2];
        shiftEight<ANCHORED>(iq + 2 * i, table + 2 * i, ar, ai, turned);
        float* at = out + shiftedAt(first + i, stride);
        if (stride == 0) {
            _mm256_storeu_ps(at, turned[0]);
            _mm256_storeu_ps(at + 8, turned[1]);
        } else {
            // As doubles, each complex number moves as one unit. Unpacking works within 128-bit
            // halves, so the low unpack gives samples 0, 4, 2, 6, and 0xD8 swaps the middle two to
            // 0, 2, 4, 6; the high one likewise ends as 1, 3, 5, 7.
            __m256d a = _mm256_castps_pd(turned[0]);
            __m256d b = _mm256_castps_pd(turned[1]);
            _mm256_storeu_pd(reinterpret_cast<double*>(at),
                             _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8));
            _mm256_storeu_pd(reinterpret_cast<double*>(at + 2 * stride),
                             _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8));
        }
    }
    if (i < count) {
        shiftFew<ANCHORED>(iq, table, i, count, ar, ai, out, stride, first);
    }
}

void shiftAvx2(const std::int16_t* iq, std::size_t count, const float anchor[2], const float* table,
               float* out, std::size_t stride, std::size_t first) {
    if (anchor) {
        shiftAvx2Of<true>(iq, count, anchor, table, out, stride, first);
    } else {
        shiftAvx2Of<false>(iq, count, anchor, table, out, stride, first);
    }
}

#endif

}  // namespace

std::span<const ShiftVariant> shiftVariants() {
    static const std::vector<ShiftVariant> variants = runnable<ShiftKernel>({
        {"plain", shiftPlain},
#ifdef CAPWAV_X86
        {"avx2-fma", shiftAvx2, hasAvx2Fma},
#endif
    });
    return variants;
}

ShiftKernel shift() {
    // Taken from the end of the list, so a new variant's position there decides whether it is
    // used.
    static const ShiftKernel best = shiftVariants().back().run;
    return best;
}

}  // namespace kernels
