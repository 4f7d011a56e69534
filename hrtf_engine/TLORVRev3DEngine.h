#pragma once
// CTLORVRev3DEngine: the HRTF 3D engine with paired-reverb buffers added. Its 3D buffers, its
// listener, its source count and its rendering parameters are those of the HRTF engine; every
// paired-reverb buffer counts as a source too, and each of its pair voices takes a renderer from
// the engine's renderer pool.
//
// Threads: buffer creation and AcquireRenderer on the caller's thread; ReleaseRenderer on either
// (the worker gives back the renderers of the voices and buffers it destroys).

#include "hrtf_engine/TLORV3DEngine.h"

class COrvRender;
class CTLORVRev3DBuffer;

class CTLORVRev3DEngine : public CTLORV3DEngine {
public:
    // The HRTF engine's construction; the factory binds the pool and folder afterwards.
    explicit CTLORVRev3DEngine(CTessaline* engine);
    ~CTLORVRev3DEngine() override;

    // A new, empty paired-reverb buffer on this engine, not yet registered (the output's
    // CreatePairReverbBuffer registers it); null when it cannot be made. Checks neither the
    // source count nor a fallback.
    virtual CTLORVRev3DBuffer* CreatePairReverbBuffer();
    // A new renderer from the pool for this engine's rate and HRTF folder; null when the pool made
    // none (or there is no pool). Throws COrvRenderException when the pool cannot make the
    // database.
    virtual COrvRender* AcquireRenderer();
    // Gives a renderer back to the pool; one the pool does not hold is ignored.
    virtual void ReleaseRenderer(COrvRender* renderer);
};
