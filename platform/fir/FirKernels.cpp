#include "platform/fir/FirKernels.h"

#include <immintrin.h>

// The SIMD kernels carry their instruction set in a target attribute, so that only they need the
// processor's support and the rest of the build stays at the base instruction set. They are
// called only after the run-time check in Fir.cpp.

namespace platform::fir::detail {
namespace {

int16_t SaturateToSample(int64_t value) {
    if (value > INT16_MAX) {
        return INT16_MAX;
    }
    if (value < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<int16_t>(value);
}

} // namespace

void FloatKernelScalar(const float* rev, int tapCount, const float* src, float* out, int count) {
    for (int m = 0; m < count; ++m) {
        float sum = 0.0f;
        for (int j = 0; j < tapCount; ++j) {
            sum = sum + rev[j] * src[m + j];
        }
        out[m] = sum;
    }
}

void Q15KernelScalar(const Q15Plan& plan, const int16_t* src, int16_t* out, int count) {
    for (int m = 0; m < count; ++m) {
        int64_t sum = 0;
        for (int j = 0; j < plan.paddedCount; ++j) {
            sum += int32_t{plan.rev[j]} * int32_t{src[m + j]};
        }
        out[m] = SaturateToSample((sum + 16384) >> 15);
    }
}

// ---- SSE2 -------------------------------------------------------------------------------------

__attribute__((target("sse2"))) void FloatKernelSse2(const float* rev, int tapCount,
                                                     const float* src, float* out, int count) {
    int m = 0;
    for (; m + 8 <= count; m += 8) {
        __m128 a = _mm_setzero_ps();
        __m128 b = _mm_setzero_ps();
        for (int j = 0; j < tapCount; ++j) {
            const __m128 tap = _mm_set1_ps(rev[j]);
            a = _mm_add_ps(a, _mm_mul_ps(tap, _mm_loadu_ps(src + m + j)));
            b = _mm_add_ps(b, _mm_mul_ps(tap, _mm_loadu_ps(src + m + j + 4)));
        }
        _mm_storeu_ps(out + m, a);
        _mm_storeu_ps(out + m + 4, b);
    }
    FloatKernelScalar(rev, tapCount, src + m, out + m, count - m);
}

__attribute__((target("sse2"))) void Q15KernelSse2(const Q15Plan& plan, const int16_t* src,
                                                   int16_t* out, int count) {
    const __m128i lowMask = _mm_set1_epi32(0x7fff);
    int m = 0;
    for (; m + 8 <= count; m += 8) {
        // A 32-bit partial sum is split into sum >> 15 and sum & 0x7fff at each chunk end; the
        // two parts add up without overflow and give the exact rounded result at the end.
        __m128i highLo = _mm_setzero_si128();
        __m128i highHi = _mm_setzero_si128();
        __m128i lowLo = _mm_setzero_si128();
        __m128i lowHi = _mm_setzero_si128();
        int p = 0;
        for (int c = 0; c < plan.chunkCount; ++c) {
            __m128i sumLo = _mm_setzero_si128();
            __m128i sumHi = _mm_setzero_si128();
            for (; p < plan.chunkEnds[c]; ++p) {
                const int16_t* at = src + m + 2 * p;
                const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
                const __m128i taps = _mm_set1_epi32(plan.pairs[p]);
                sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(_mm_unpacklo_epi16(x0, x1), taps));
                sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(_mm_unpackhi_epi16(x0, x1), taps));
            }
            highLo = _mm_add_epi32(highLo, _mm_srai_epi32(sumLo, 15));
            highHi = _mm_add_epi32(highHi, _mm_srai_epi32(sumHi, 15));
            lowLo = _mm_add_epi32(lowLo, _mm_and_si128(sumLo, lowMask));
            lowHi = _mm_add_epi32(lowHi, _mm_and_si128(sumHi, lowMask));
        }
        const __m128i half = _mm_set1_epi32(16384);
        const __m128i resultLo =
            _mm_add_epi32(highLo, _mm_srai_epi32(_mm_add_epi32(lowLo, half), 15));
        const __m128i resultHi =
            _mm_add_epi32(highHi, _mm_srai_epi32(_mm_add_epi32(lowHi, half), 15));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + m), _mm_packs_epi32(resultLo, resultHi));
    }
    Q15KernelScalar(plan, src + m, out + m, count - m);
}

// ---- AVX2 -------------------------------------------------------------------------------------

__attribute__((target("avx2"))) void FloatKernelAvx2(const float* rev, int tapCount,
                                                     const float* src, float* out, int count) {
    int m = 0;
    for (; m + 16 <= count; m += 16) {
        __m256 a = _mm256_setzero_ps();
        __m256 b = _mm256_setzero_ps();
        for (int j = 0; j < tapCount; ++j) {
            const __m256 tap = _mm256_set1_ps(rev[j]);
            a = _mm256_add_ps(a, _mm256_mul_ps(tap, _mm256_loadu_ps(src + m + j)));
            b = _mm256_add_ps(b, _mm256_mul_ps(tap, _mm256_loadu_ps(src + m + j + 8)));
        }
        _mm256_storeu_ps(out + m, a);
        _mm256_storeu_ps(out + m + 8, b);
    }
    FloatKernelSse2(rev, tapCount, src + m, out + m, count - m);
}

__attribute__((target("avx2"))) void Q15KernelAvx2(const Q15Plan& plan, const int16_t* src,
                                                   int16_t* out, int count) {
    const __m256i lowMask = _mm256_set1_epi32(0x7fff);
    int m = 0;
    for (; m + 16 <= count; m += 16) {
        // As in the SSE2 kernel. Unpacking works within each 128-bit half, so sumLo holds outputs
        // 0-3 and 8-11, sumHi 4-7 and 12-15; the final pack puts them back in order.
        __m256i highLo = _mm256_setzero_si256();
        __m256i highHi = _mm256_setzero_si256();
        __m256i lowLo = _mm256_setzero_si256();
        __m256i lowHi = _mm256_setzero_si256();
        int p = 0;
        for (int c = 0; c < plan.chunkCount; ++c) {
            __m256i sumLo = _mm256_setzero_si256();
            __m256i sumHi = _mm256_setzero_si256();
            for (; p < plan.chunkEnds[c]; ++p) {
                const int16_t* at = src + m + 2 * p;
                const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
                const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
                const __m256i taps = _mm256_set1_epi32(plan.pairs[p]);
                sumLo =
                    _mm256_add_epi32(sumLo, _mm256_madd_epi16(_mm256_unpacklo_epi16(x0, x1), taps));
                sumHi =
                    _mm256_add_epi32(sumHi, _mm256_madd_epi16(_mm256_unpackhi_epi16(x0, x1), taps));
            }
            highLo = _mm256_add_epi32(highLo, _mm256_srai_epi32(sumLo, 15));
            highHi = _mm256_add_epi32(highHi, _mm256_srai_epi32(sumHi, 15));
            lowLo = _mm256_add_epi32(lowLo, _mm256_and_si256(sumLo, lowMask));
            lowHi = _mm256_add_epi32(lowHi, _mm256_and_si256(sumHi, lowMask));
        }
        const __m256i half = _mm256_set1_epi32(16384);
        const __m256i resultLo =
            _mm256_add_epi32(highLo, _mm256_srai_epi32(_mm256_add_epi32(lowLo, half), 15));
        const __m256i resultHi =
            _mm256_add_epi32(highHi, _mm256_srai_epi32(_mm256_add_epi32(lowHi, half), 15));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + m),
                            _mm256_packs_epi32(resultLo, resultHi));
    }
    Q15KernelSse2(plan, src + m, out + m, count - m);
}

} // namespace platform::fir::detail
