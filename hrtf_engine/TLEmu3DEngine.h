#pragma once
// CTLEmu3DEngine: places 3D sources without HRTF. Its buffers play their data unchanged through
// a plain buffer of the output engine, with a pan and a distance volume derived from the
// source's position relative to the listener. The HRTF engine takes it as its fallback for the
// sources beyond its limit. It has no listener of its own: its buffers use the listener of the
// 3D engine bound to the output engine.
//
// Ownership: owned by whoever made it (the factory hands it to the HRTF engine to keep); the
// output engine owns the buffers. Threads: Create3DBuffer on the caller's thread.

#include "tessaline/TL3DEngine.h"

class CTLEmu3DEngine : public CTL3DEngine {
public:
    explicit CTLEmu3DEngine(CTessaline* engine);
    ~CTLEmu3DEngine() override;

    // A new CTLEmu3DBuffer, not yet registered (its wrapped plain buffer is); null when the
    // output makes no plain buffer for the size and format, or memory ran out.
    CTLBuffer* Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) override;
    // No listener of its own: nothing, null, nothing.
    CTL3DListener* CreateListener() override;
    CTL3DListener* GetListener() override;
    void DeleteListener() override;
};
