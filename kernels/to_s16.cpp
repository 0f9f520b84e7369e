#include "kernels/to_s16.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "kernels/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

namespace kernels {
namespace {

// The values are read and written through memcpy: the callers' buffers may be bytes of a file.
std::uint64_t toS16Plain(const float* in, std::size_t count, float gain, std::int16_t* out) {
    std::uint64_t limited = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float x;
        std::memcpy(&x, in + i, sizeof x);
        float rounded = std::round(x * gain);
        limited += !(rounded <= 32767.0f && rounded >= -32768.0f);
        auto sample = static_cast<std::int16_t>(
            std::isnan(rounded) ? 0.0f : std::clamp(rounded, -32768.0f, 32767.0f));
        std::memcpy(out + i, &sample, sizeof sample);
    }
    return limited;
}

#ifdef CAPWAV_X86
// Eight at a time: just under a half added with the value's sign, then truncated, which rounds
// half away from zero exactly for every float (a true half still reaches the next whole number,
// anything less does not); limited in float first, so the conversion never overflows; one
// saturating pack to 16 bits, where the compiler's own vectorising spends a dozen shuffles.
__attribute__((target("sse2"))) std::uint64_t toS16Sse2(const float* in, std::size_t count,
                                                        float gain, std::int16_t* out) {
    const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i infinite = _mm_set1_epi32(0x7F800000);   // larger magnitudes are not numbers
    const __m128i underHalf = _mm_set1_epi32(0x3EFFFFFF);  // the float just under 0.5
    const __m128 scale = _mm_set1_ps(gain);
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    const __m128 clipsAbove = _mm_set1_ps(32768.0f);
    const __m128 clipsBelow = _mm_set1_ps(-32769.0f);
    __m128i clipped = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i halves[2];
        for (int half = 0; half < 2; ++half) {
            __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4 * half));
            __m128i nan = _mm_cmpgt_epi32(_mm_andnot_si128(sign, bits), infinite);
            bits = _mm_andnot_si128(nan, bits);
            __m128 scaled = _mm_mul_ps(_mm_castsi128_ps(bits), scale);
            __m128 rounding =
                _mm_add_ps(scaled, _mm_castsi128_ps(_mm_or_si128(
                                       _mm_and_si128(_mm_castps_si128(scaled), sign), underHalf)));
            __m128 clips =
                _mm_or_ps(_mm_cmpge_ps(rounding, clipsAbove), _mm_cmple_ps(rounding, clipsBelow));
            clipped = _mm_sub_epi32(clipped, _mm_or_si128(_mm_castps_si128(clips), nan));
            halves[half] = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(rounding, lowest), highest));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(halves[0], halves[1]));
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clipped);
    return std::uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3] +
           toS16Plain(in + i, count - i, gain, out + i);
}

// Eight at a time: truncated, then one further from zero where at least half was cut off (the
// part cut off is exact below 2^23, and nothing is cut above).
__attribute__((target("avx2,fma"))) std::uint64_t toS16Avx2(const float* in, std::size_t count,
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
    return limited + toS16Plain(in + i, count - i, gain, out + i);
}

#endif

}  // namespace

std::span<const ToS16Variant> toS16Variants() {
    static const std::vector<ToS16Variant> variants = runnable<ToS16Kernel>({
        {"plain", toS16Plain},
#ifdef CAPWAV_X86
        {"sse2", toS16Sse2, hasSse2},
        {"avx2-fma", toS16Avx2, hasAvx2Fma},
#endif
    });
    return variants;
}

ToS16Kernel toS16() {
    static const ToS16Kernel best = toS16Variants().back().run;
    return best;
}

}  // namespace kernels
