#include "dsp/kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define CAPWAV_X86 1
#include <immintrin.h>
#endif

namespace dsp {
namespace {

std::complex<float> dotPlain(const float* taps, const float* samples, std::size_t count) {
    float i = 0;
    float q = 0;
    for (std::size_t t = 0; t < count; ++t) {
        i += taps[2 * t] * samples[2 * t];
        q += taps[2 * t + 1] * samples[2 * t + 1];
    }
    return {i, q};
}

void axpyPlain(float a, const float* x, float* y, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        y[i] += a * x[i];
    }
}

#ifdef CAPWAV_X86
__attribute__((target("sse2"))) void axpySse2(float a, const float* x, float* y,
                                              std::size_t count) {
    __m128 scale = _mm_set1_ps(a);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_ps(y + i, _mm_add_ps(_mm_loadu_ps(y + i), _mm_mul_ps(scale, _mm_loadu_ps(x + i))));
    }
    for (; i < count; ++i) {
        y[i] += a * x[i];
    }
}

__attribute__((target("avx2,fma"))) void axpyAvx2(float a, const float* x, float* y,
                                                  std::size_t count) {
    __m256 scale = _mm256_set1_ps(a);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_ps(y + i, _mm256_fmadd_ps(scale, _mm256_loadu_ps(x + i), _mm256_loadu_ps(y + i)));
    }
    for (; i < count; ++i) {
        y[i] += a * x[i];
    }
}

// Two complex samples a vector, two vectors in flight; the lanes summed in one order at the end.
__attribute__((target("sse2"))) std::complex<float> dotSse2(const float* taps,
                                                            const float* samples,
                                                            std::size_t count) {
    __m128 a = _mm_setzero_ps();
    __m128 b = _mm_setzero_ps();
    std::size_t t = 0;
    for (; t + 4 <= count; t += 4) {
        a = _mm_add_ps(a, _mm_mul_ps(_mm_loadu_ps(taps + 2 * t), _mm_loadu_ps(samples + 2 * t)));
        b = _mm_add_ps(b, _mm_mul_ps(_mm_loadu_ps(taps + 2 * t + 4),
                                     _mm_loadu_ps(samples + 2 * t + 4)));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, _mm_add_ps(a, b));
    float i = lanes[0] + lanes[2];
    float q = lanes[1] + lanes[3];
    for (; t < count; ++t) {
        i += taps[2 * t] * samples[2 * t];
        q += taps[2 * t + 1] * samples[2 * t + 1];
    }
    return {i, q};
}

// Four complex samples a vector, two vectors in flight, fused multiply-adds.
__attribute__((target("avx2,fma"))) std::complex<float> dotAvx2(const float* taps,
                                                                const float* samples,
                                                                std::size_t count) {
    __m256 a = _mm256_setzero_ps();
    __m256 b = _mm256_setzero_ps();
    std::size_t t = 0;
    for (; t + 8 <= count; t += 8) {
        a = _mm256_fmadd_ps(_mm256_loadu_ps(taps + 2 * t), _mm256_loadu_ps(samples + 2 * t), a);
        b = _mm256_fmadd_ps(_mm256_loadu_ps(taps + 2 * t + 8),
                            _mm256_loadu_ps(samples + 2 * t + 8), b);
    }
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, _mm256_add_ps(a, b));
    float i = (lanes[0] + lanes[2]) + (lanes[4] + lanes[6]);
    float q = (lanes[1] + lanes[3]) + (lanes[5] + lanes[7]);
    for (; t < count; ++t) {
        i += taps[2 * t] * samples[2 * t];
        q += taps[2 * t + 1] * samples[2 * t + 1];
    }
    return {i, q};
}
#endif

}  // namespace

Kernel plainKernel() {
    return {"plain", dotPlain, axpyPlain};
}

std::vector<Kernel> availableKernels() {
    std::vector<Kernel> kernels = {plainKernel()};
#ifdef CAPWAV_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2")) {
        kernels.push_back({"sse2", dotSse2, axpySse2});
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
        kernels.push_back({"avx2-fma", dotAvx2, axpyAvx2});
    }
#endif
    return kernels;
}

Kernel bestKernel() {
    static const Kernel best = availableKernels().back();
    return best;
}

}  // namespace dsp
