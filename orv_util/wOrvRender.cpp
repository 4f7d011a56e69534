#include "orv_util/wOrvRender.h"

#include <cmath>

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
    for (; i < e; ++i) {
        w = static_cast<int16_t>(w - wStep);
        const auto v = static_cast<int16_t>(32767 - w);
        g = static_cast<int16_t>(g + gStep);
        const int32_t xl = (int32_t{lc[i]} * v + int32_t{lp[i]} * w) >> 15;
        const int32_t xr = (int32_t{rc[i]} * v + int32_t{rp[i]} * w) >> 15;
        leftOut[i] = static_cast<int16_t>((xl * g + 16384) >> 15);
        rightOut[i] = static_cast<int16_t>((xr * g + 16384) >> 15);
    }
    for (; i < n; ++i) {
        g = static_cast<int16_t>(g + gStep);
        leftOut[i] = static_cast<int16_t>((int32_t{lc[i]} * g + 16384) >> 15);
        rightOut[i] = static_cast<int16_t>((int32_t{rc[i]} * g + 16384) >> 15);
    }
}
