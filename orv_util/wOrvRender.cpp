#include "orv_util/wOrvRender.h"

#include <cmath>

#include <emmintrin.h>

namespace {

// A gain as the Q15 mixing can carry it: 0 .. 1, and 0 for a gain that is not a number. Distance
// models with a minimum at or below 0, a maximum below the minimum or a negative rolloff would
// otherwise give gains outside that range.
double HeldGain(float gain) {
    if (!(gain >= 0.0f)) {
        return 0.0;
    }
    return gain > 1.0f ? 1.0 : gain;
}

// The mixing below, eight samples at a time with SSE2 (part of every x86-64 processor). The
// integer steps are the scalar loop's exactly, so the results agree bit for bit:
// - a crossfade sum lc x v + lp x w is one 16-bit multiply-add of the pairs (lc, lp) and (v, w);
//   with v + w = 32767 and both >= 0 it fits 32 bits, and its shift by 15 fits 16 bits, so the
//   pack back to 16 bits changes nothing;
// - x x g + 16384 is one multiply-add of the pairs (x, 1) and (g, 16384); with g in 0 .. 32767
//   the shifted result fits 16 bits, so the pack neither saturates nor differs from the cast;
// - w, v and g step by 16-bit additions, which wrap as the scalar casts do.

// (x x g + 16384) >> 15 for eight samples.
inline __m128i ScaledBy(__m128i x, __m128i g) {
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i half = _mm_set1_epi16(16384);
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(x, ones), _mm_unpacklo_epi16(g, half));
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(x, ones), _mm_unpackhi_epi16(g, half));
    return _mm_packs_epi32(_mm_srai_epi32(low, 15), _mm_srai_epi32(high, 15));
}

// (c x v + p x w) >> 15 for eight samples, the weights given as the pairs (v, w).
inline __m128i Crossfaded(const int16_t* c, const int16_t* p, __m128i vwLow, __m128i vwHigh) {
    const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(current, previous), vwLow);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(current, previous), vwHigh);
    return _mm_packs_epi32(_mm_srai_epi32(low, 15), _mm_srai_epi32(high, 15));
}

void Store(int16_t* out, __m128i samples) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), samples);
}

// The eight values start + step x 1 .. start + step x 8, as the scalar loop reaches them.
__m128i Ramp(int16_t start, int16_t step) {
    const __m128i counts = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    return _mm_add_epi16(_mm_set1_epi16(start), _mm_mullo_epi16(counts, _mm_set1_epi16(step)));
}

} // namespace

CwOrvRender::CwOrvRender(CHrtfdBase* set) : OrvRenderBase(set) {}

void CwOrvRender::Mix(int16_t* leftOut, int16_t* rightOut, int n, int e) {
    const int16_t* lc = left.current->output.data();
    const int16_t* lp = left.previous->output.data();
    const int16_t* rc = right.current->output.data();
    const int16_t* rp = right.previous->output.data();
    const double from = HeldGain(previousGain);
    const double to = HeldGain(newGain);
    // The step is cut toward zero, so the ramp may end up to n - 1 units short of the new gain.
    const auto gStep = static_cast<int16_t>(std::trunc((to - from) * 32767.0 / n));
    auto g = static_cast<int16_t>(std::trunc(from * 32767.0));
    const auto wStep = static_cast<int16_t>(32767 / e);
    int16_t w = 32767;
    int i = 0;
    for (; i + 8 <= e; i += 8) {
        const __m128i wVec = Ramp(w, static_cast<int16_t>(-wStep));
        const __m128i vVec = _mm_sub_epi16(_mm_set1_epi16(32767), wVec);
        const __m128i gVec = Ramp(g, gStep);
        const __m128i vwLow = _mm_unpacklo_epi16(vVec, wVec);
        const __m128i vwHigh = _mm_unpackhi_epi16(vVec, wVec);
        Store(leftOut + i, ScaledBy(Crossfaded(lc + i, lp + i, vwLow, vwHigh), gVec));
        Store(rightOut + i, ScaledBy(Crossfaded(rc + i, rp + i, vwLow, vwHigh), gVec));
        w = static_cast<int16_t>(w - 8 * wStep);
        g = static_cast<int16_t>(g + 8 * gStep);
    }
    for (; i < e; ++i) {
        w = static_cast<int16_t>(w - wStep);
        const auto v = static_cast<int16_t>(32767 - w);
        g = static_cast<int16_t>(g + gStep);
        const int32_t xl = (int32_t{lc[i]} * v + int32_t{lp[i]} * w) >> 15;
        const int32_t xr = (int32_t{rc[i]} * v + int32_t{rp[i]} * w) >> 15;
        leftOut[i] = static_cast<int16_t>((xl * g + 16384) >> 15);
        rightOut[i] = static_cast<int16_t>((xr * g + 16384) >> 15);
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i gVec = Ramp(g, gStep);
        Store(leftOut + i,
              ScaledBy(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lc + i)), gVec));
        Store(rightOut + i,
              ScaledBy(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rc + i)), gVec));
        g = static_cast<int16_t>(g + 8 * gStep);
    }
    for (; i < n; ++i) {
        g = static_cast<int16_t>(g + gStep);
        leftOut[i] = static_cast<int16_t>((int32_t{lc[i]} * g + 16384) >> 15);
        rightOut[i] = static_cast<int16_t>((int32_t{rc[i]} * g + 16384) >> 15);
    }
}
