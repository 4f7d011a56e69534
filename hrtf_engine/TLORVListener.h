#pragma once
// CTLORVListener: the listener of the HRTF engines. The HRTF buffers read it at render time
// through ToListenerSpace and never apply it, so its device hooks do nothing.
//
// Ownership: made and freed by its CTLORV3DEngine. Threads: as CTL3DListener.

#include "tessaline/TL3DListener.h"

class CTLORV3DEngine;

class CTLORVListener : public CTL3DListener {
public:
    // At the origin facing (0, 1, 0) with top (0, 0, 1); the owner engine is the 3D engine's.
    explicit CTLORVListener(CTLORV3DEngine* engine3D);
    ~CTLORVListener() override;

protected:
    void ApplyPosition(float x, float y, float z) override;
    void ApplyOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                          float topZ) override;
    void ApplyVelocity(float x, float y, float z) override;
};
