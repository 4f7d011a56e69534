#pragma once
// The 16-bit HRTF renderer: 16-bit signed samples in Q15, filtered on a 16-bit database
// (CwHrtfdBase or the built-in CwZil22050HrtfdBase). Crossfade weights and gains are Q15 values
// (32767 stands for 1.0); products are brought back by shifts of 15.
//
// Threads: built on the thread that asks the pool for it; afterwards driven by the engine's worker
// only.

#include "orv_util/OrvRenderBase.h"
#include "platform/fir/Fir.h"

#include <cstdint>

class CwOrvRender : public OrvRenderBase<int16_t, platform::fir::Q15Taps> {
public:
    // set: a 16-bit database, kept by the pool for the renderer's life. Throws
    // COrvRenderException.
    explicit CwOrvRender(CHrtfdBase* set);

private:
    // Integer mixing only; gains are held in 0 .. 1, which Q15 can carry.
    void Mix(int16_t* leftOut, int16_t* rightOut, int n, int e) override;
};
