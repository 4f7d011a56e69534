/*
 * Mixes the left and right filter outputs into a block of floats, fading from the previous outputs
 * to the current ones over the first e samples while the gain ramps across all n.
 */
#include "orv_util/sOrvRender.h"

CsOrvRender::CsOrvRender(CHrtfdBase* set) : OrvRenderBase(set) {}

void CsOrvRender::Mix(float* leftOut, float* rightOut, int n, int e) {
    const float* lc = left.current->output.data();
    const float* lp = left.previous->output.data();
    const float* rc = right.current->output.data();
    const float* rp = right.previous->output.data();
    const double gStep = (static_cast<double>(newGain) - previousGain) / n;
    const double wStep = 1.0 / e;
    double w = 1.0;
    double g = previousGain;
    int i = 0;
    for (; i < e; ++i) {
        // Weights step before use: with e = 4 the current output weighs 0.25, 0.5, 0.75, 1.
        w = w - wStep;
        const double v = 1.0 - w;
        g = g + gStep;
        leftOut[i] = static_cast<float>((lc[i] * v + lp[i] * w) * g);
        rightOut[i] = static_cast<float>((rc[i] * v + rp[i] * w) * g);
    }
    for (; i < n; ++i) {
        g = g + gStep;
        leftOut[i] = static_cast<float>(lc[i] * g);
        rightOut[i] = static_cast<float>(rc[i] * g);
    }
}
