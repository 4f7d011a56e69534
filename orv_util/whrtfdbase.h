#pragma once
// HRTF database read from a folder, 16-bit set: its records serve the 16-bit renderer
// (CwOrvRender); the values read are scaled by 0.25.
//
// Thread safety: built on the thread that asks the renderer pool for a renderer; read-only
// afterwards, so the lookups may run on the engine's worker for several renderers at once.

#include "orv_util/HrtfTapStates.h"
#include "platform/fir/Fir.h"

class CwHrtfdBase : public HrtfTapSet<platform::fir::Q15Taps> {
public:
    // Reads the folder and turns every filter into a record (GetFilter answers a const
    // platform::fir::Q15Taps*); throws COrvRenderException. Null is refused.
    explicit CwHrtfdBase(const char* folderText);
    ~CwHrtfdBase() override;
};
