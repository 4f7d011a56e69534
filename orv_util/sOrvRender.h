#pragma once
// The float HRTF renderer: 32-bit float samples, filtered on a float database (CsHrtfdBase).
//
// Threads: built on the thread that asks the pool for it; afterwards driven by the engine's worker
// only.

#include "orv_util/OrvRenderBase.h"
#include "platform/fir/Fir.h"

class CsOrvRender : public OrvRenderBase<float, platform::fir::FloatTaps> {
public:
    // set: a float database, kept by the pool for the renderer's life. Throws COrvRenderException.
    explicit CsOrvRender(CHrtfdBase* set);

private:
    // Weights and gain in double precision, results stored as floats.
    void Mix(float* leftOut, float* rightOut, int n, int e) override;
};
