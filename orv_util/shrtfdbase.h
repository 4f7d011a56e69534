#pragma once
// HRTF database read from a folder, float set: its records serve the float renderer (CsOrvRender).
//
// Thread safety: built on the thread that asks the renderer pool for a renderer; read-only
// afterwards, so the lookups may run on the engine's worker for several renderers at once.

#include "orv_util/HrtfTapStates.h"
#include "platform/fir/Fir.h"

class CsHrtfdBase : public HrtfTapSet<platform::fir::FloatTaps> {
public:
    // Reads the folder and turns every filter into a record (GetFilter answers a const
    // platform::fir::FloatTaps*); throws COrvRenderException. Null is refused.
    explicit CsHrtfdBase(const char* folderText);
    ~CsHrtfdBase() override;
};
