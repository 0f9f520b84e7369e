#include "dsp/kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace dsp {
namespace {

// Where a shift puts sample j, in floats: interleaved, or dealt to two rows `stride` apart.
std::size_t shiftedAt(std::size_t j, std::size_t stride) {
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

std::uint64_t samplesPlain(const float* in, std::size_t count, float gain, std::int16_t* out) {
    std::uint64_t limited = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float rounded = std::round(in[i] * gain);
        limited += !(rounded <= 32767.0f && rounded >= -32768.0f);
        out[i] = static_cast<std::int16_t>(
            std::isnan(rounded) ? 0.0f : std::clamp(rounded, -32768.0f, 32767.0f));
    }
    return limited;
}

void dealPlain(const float* in, std::size_t count, std::size_t m, float* rows, std::size_t stride) {
    // One pass over the input, each row written in order.
    std::size_t i = 0;
    for (; (i + 1) * m <= count; ++i) {
        for (std::size_t p = 0; p < m; ++p) {
            std::memcpy(rows + 2 * (p * stride + i), in + 2 * (i * m + p), 2 * sizeof(float));
        }
    }
    for (std::size_t p = 0; i * m + p < count; ++p) {
        std::memcpy(rows + 2 * (p * stride + i), in + 2 * (i * m + p), 2 * sizeof(float));
    }
}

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

// Eight samples: each phasor the anchor times its table entry (or the entry alone), then the
// sample times the phasor, as fused multiply-adds.
template <bool ANCHORED>
__attribute__((target("avx2,fma"))) inline void shiftEight(const std::int16_t* x, const float* t,
                                                           __m256 ar, __m256 ai, __m256 turned[2]) {
    __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x));
    __m256 samples[2] = {
        _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(raw))),
        _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(raw, 1)))};
    for (int half = 0; half < 2; ++half) {
        __m256 phasor = _mm256_loadu_ps(t + 8 * half);
        if constexpr (ANCHORED) {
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
    std::int16_t x[16] = {};
    float t[16] = {};
    float y[16];
    std::memcpy(x, iq + 2 * from, 2 * (to - from) * sizeof(std::int16_t));
    std::memcpy(t, table + 2 * from, 2 * (to - from) * sizeof(float));
    __m256 turned[2];
    shiftEight<ANCHORED>(x, t, ar, ai, turned);
    _mm256_storeu_ps(y, turned[0]);
    _mm256_storeu_ps(y + 8, turned[1]);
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
    const __m256 ar = _mm256_set1_ps(ANCHORED ? anchor[0] : 1);
    const __m256 ai = _mm256_set1_ps(ANCHORED ? anchor[1] : 0);
    std::size_t i = 0;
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

// Eight at a time: truncated, then one further from zero where at least half was cut off (the
// part cut off is exact below 2^23, and nothing is cut above).
__attribute__((target("avx2,fma"))) std::uint64_t samplesAvx2(const float* in, std::size_t count,
                                                              float gain, std::int16_t* out) {
    const __m256 g = _mm256_set1_ps(gain);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 highest = _mm256_set1_ps(32767.0f);
    const __m256 lowest = _mm256_set1_ps(-32768.0f);
    std::uint64_t limited = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256 x = _mm256_mul_ps(_mm256_loadu_ps(in + i), g);
        __m256 whole = _mm256_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        __m256 cut = _mm256_andnot_ps(sign, _mm256_sub_ps(x, whole));
        __m256 away = _mm256_or_ps(_mm256_and_ps(x, sign), one);
        __m256 rounded =
            _mm256_add_ps(whole, _mm256_and_ps(_mm256_cmp_ps(cut, half, _CMP_GE_OQ), away));
        __m256 inside = _mm256_and_ps(_mm256_cmp_ps(rounded, highest, _CMP_LE_OQ),
                                      _mm256_cmp_ps(rounded, lowest, _CMP_GE_OQ));
        limited += static_cast<unsigned>(
            __builtin_popcount(~static_cast<unsigned>(_mm256_movemask_ps(inside)) & 0xFF));
        __m256 kept = _mm256_min_ps(_mm256_max_ps(rounded, lowest), highest);
        kept = _mm256_and_ps(kept, _mm256_cmp_ps(rounded, rounded, _CMP_ORD_Q));  // NaN: 0
        __m256i whole32 = _mm256_cvttps_epi32(kept);
        __m128i packed =
            _mm_packs_epi32(_mm256_castsi256_si128(whole32), _mm256_extracti128_si256(whole32, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    return limited + samplesPlain(in + i, count - i, gain, out + i);
}

void shiftAvx2(const std::int16_t* iq, std::size_t count, const float anchor[2], const float* table,
               float* out, std::size_t stride, std::size_t first) {
    if (anchor) {
        shiftAvx2Of<true>(iq, count, anchor, table, out, stride, first);
    } else {
        shiftAvx2Of<false>(iq, count, anchor, table, out, stride, first);
    }
}

// Two phases, the commonest first stage, by shuffles: eight samples in, four to each row. More
// phases: four samples of a row from four loads, one store.
__attribute__((target("avx2,fma"))) void dealAvx2(const float* in, std::size_t count, std::size_t m,
                                                  float* rows, std::size_t stride) {
    std::size_t i = 0;  // samples dealt
    if (m == 2) {
        for (; i + 8 <= count; i += 8) {
            __m256d a = _mm256_castps_pd(_mm256_loadu_ps(in + 2 * i));
            __m256d b = _mm256_castps_pd(_mm256_loadu_ps(in + 2 * i + 8));
            __m256d even = _mm256_permute4x64_pd(_mm256_unpacklo_pd(a, b), 0xD8);
            __m256d odd = _mm256_permute4x64_pd(_mm256_unpackhi_pd(a, b), 0xD8);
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
    dealPlain(in + 2 * i, count - i, m, rows + 2 * (i / m), stride);
}

#endif

}  // namespace

Kernel plainKernel() {
    return {"plain", firPlain, shiftPlain, dealPlain, samplesPlain};
}

std::vector<Kernel> availableKernels() {
    std::vector<Kernel> kernels = {plainKernel()};
#ifdef CAPWAV_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2")) {
        kernels.push_back({"sse2", firSse2, shiftPlain, dealPlain, samplesPlain});
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        kernels.push_back({"avx2-fma", firAvx2, shiftAvx2, dealAvx2, samplesAvx2});
    }
#endif
    return kernels;
}

Kernel bestKernel() {
    static const Kernel best = availableKernels().back();
    return best;
}

}  // namespace dsp
