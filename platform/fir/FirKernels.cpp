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

// The 16-bit SIMD kernels take even and odd outputs apart: with the taps two by two in each
// 32-bit lane, the inputs of output m + 2k for tap pair p are src[m + 2k + 2p] and the one after,
// so one plain load from src + m + 2p feeds a multiply-add for every even output of the vector,
// and the load one sample later every odd one; no input needs shuffling. A 32-bit partial sum is
// split into sum >> 15 and sum & 0x7fff at each chunk end; the two parts add up without overflow
// and give the exact rounded result at the end, so the output is the scalar kernel's bit for bit.
// Outputs that do not fill a last vector are done by a vector that ends with the block and
// overlaps the one before (an output does not depend on its neighbours, so it comes out the same).

namespace {

struct Q15SumsSse2 {
    __m128i high = _mm_setzero_si128();
    __m128i low = _mm_setzero_si128();
};

__attribute__((target("sse2"))) inline void FoldSse2(__m128i sum, Q15SumsSse2& into) {
    into.high = _mm_add_epi32(into.high, _mm_srai_epi32(sum, 15));
    into.low = _mm_add_epi32(into.low, _mm_and_si128(sum, _mm_set1_epi32(0x7fff)));
}

__attribute__((target("sse2"))) inline __m128i RoundedSse2(const Q15SumsSse2& sums) {
    return _mm_add_epi32(sums.high,
                         _mm_srai_epi32(_mm_add_epi32(sums.low, _mm_set1_epi32(16384)), 15));
}

// Outputs 0 .. 7 of src into out.
__attribute__((target("sse2"))) inline void Q15Block8Sse2(const Q15Plan& plan, const int16_t* src,
                                                          int16_t* out) {
    Q15SumsSse2 even;
    Q15SumsSse2 odd;
    int p = 0;
    for (int c = 0; c < plan.chunkCount; ++c) {
        __m128i sumEven = _mm_setzero_si128();
        __m128i sumOdd = _mm_setzero_si128();
        for (; p < plan.chunkEnds[c]; ++p) {
            const __m128i taps = _mm_set1_epi32(plan.pairs[p]);
            const int16_t* at = src + 2 * p;
            sumEven = _mm_add_epi32(
                sumEven,
                _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), taps));
            sumOdd = _mm_add_epi32(
                sumOdd,
                _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), taps));
        }
        FoldSse2(sumEven, even);
        FoldSse2(sumOdd, odd);
    }
    const __m128i e = RoundedSse2(even); // outputs 0, 2, 4, 6
    const __m128i o = RoundedSse2(odd);  // outputs 1, 3, 5, 7
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packs_epi32(_mm_unpacklo_epi32(e, o), _mm_unpackhi_epi32(e, o)));
}

} // namespace

__attribute__((target("sse2"))) void Q15KernelSse2(const Q15Plan& plan, const int16_t* src,
                                                   int16_t* out, int count) {
    if (count < 8) {
        Q15KernelScalar(plan, src, out, count);
        return;
    }
    int m = 0;
    for (; m + 8 <= count; m += 8) {
        Q15Block8Sse2(plan, src + m, out + m);
    }
    if (m < count) {
        Q15Block8Sse2(plan, src + count - 8, out + count - 8);
    }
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

namespace {

// Set to zero by the kernel: a member initializer would be compiled without AVX.
struct Q15SumsAvx2 {
    __m256i high;
    __m256i low;
};

__attribute__((target("avx2"))) inline void FoldAvx2(__m256i sum, Q15SumsAvx2& into) {
    into.high = _mm256_add_epi32(into.high, _mm256_srai_epi32(sum, 15));
    into.low = _mm256_add_epi32(into.low, _mm256_and_si256(sum, _mm256_set1_epi32(0x7fff)));
}

__attribute__((target("avx2"))) inline __m256i RoundedAvx2(const Q15SumsAvx2& sums) {
    return _mm256_add_epi32(
        sums.high, _mm256_srai_epi32(_mm256_add_epi32(sums.low, _mm256_set1_epi32(16384)), 15));
}

// Even outputs 0, 2, .. 14 and odd ones 1, 3, .. 15 back in order: the unpacks and the pack
// work within each 128-bit half, which holds outputs 0-7 and 8-15 respectively.
__attribute__((target("avx2"))) inline void StoreInOrderAvx2(const Q15SumsAvx2& even,
                                                             const Q15SumsAvx2& odd, int16_t* out) {
    const __m256i e = RoundedAvx2(even);
    const __m256i o = RoundedAvx2(odd);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out),
        _mm256_packs_epi32(_mm256_unpacklo_epi32(e, o), _mm256_unpackhi_epi32(e, o)));
}

// kBlocks x 16 outputs of src into out; the blocks share each broadcast tap pair.
template <int kBlocks>
__attribute__((target("avx2"))) inline void Q15BlocksAvx2(const Q15Plan& plan, const int16_t* src,
                                                          int16_t* out) {
    Q15SumsAvx2 even[kBlocks];
    Q15SumsAvx2 odd[kBlocks];
    for (int b = 0; b < kBlocks; ++b) {
        even[b] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
        odd[b] = even[b];
    }
    int p = 0;
    for (int c = 0; c < plan.chunkCount; ++c) {
        __m256i sumEven[kBlocks];
        __m256i sumOdd[kBlocks];
        for (int b = 0; b < kBlocks; ++b) {
            sumEven[b] = _mm256_setzero_si256();
            sumOdd[b] = _mm256_setzero_si256();
        }
        for (; p < plan.chunkEnds[c]; ++p) {
            const __m256i taps = _mm256_set1_epi32(plan.pairs[p]);
            for (int b = 0; b < kBlocks; ++b) {
                const int16_t* at = src + 16 * b + 2 * p;
                sumEven[b] = _mm256_add_epi32(
                    sumEven[b],
                    _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                                      taps));
                sumOdd[b] = _mm256_add_epi32(
                    sumOdd[b],
                    _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)),
                                      taps));
            }
        }
        for (int b = 0; b < kBlocks; ++b) {
            FoldAvx2(sumEven[b], even[b]);
            FoldAvx2(sumOdd[b], odd[b]);
        }
    }
    for (int b = 0; b < kBlocks; ++b) {
        StoreInOrderAvx2(even[b], odd[b], out + 16 * b);
    }
}

} // namespace

__attribute__((target("avx2"))) void Q15KernelAvx2(const Q15Plan& plan, const int16_t* src,
                                                   int16_t* out, int count) {
    if (count < 16) {
        Q15KernelSse2(plan, src, out, count);
        return;
    }
    int m = 0;
    for (; m + 32 <= count; m += 32) {
        Q15BlocksAvx2<2>(plan, src + m, out + m);
    }
    for (; m + 16 <= count; m += 16) {
        Q15BlocksAvx2<1>(plan, src + m, out + m);
    }
    if (m < count) {
        Q15BlocksAvx2<1>(plan, src + count - 16, out + count - 16);
    }
}

} // namespace platform::fir::detail
