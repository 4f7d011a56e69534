#pragma once
// The built-in HRTF set: a 16-bit set for 22050 Hz carried inside the library, used whenever no
// database folder is given. Left-ear filters of the MIT KEMAR head on a grid of 65 rings and
// 5050 directions, 59 taps each; the right ear is the mirrored lookup.
//
// Thread safety: built on the thread that asks the renderer pool for a renderer; read-only
// afterwards, so the lookups may run on the engine's worker for several renderers at once. Every
// instance in a process holds the same filters.

#include "orv_util/HrtfTapStates.h"
#include "platform/fir/Fir.h"

class CwZil22050HrtfdBase : public HrtfTapSet<platform::fir::Q15Taps> {
public:
    // Builds the grid and a record for each filter from the compiled-in table (GetFilter answers
    // a const platform::fir::Q15Taps*); throws COrvRenderException when memory runs out.
    CwZil22050HrtfdBase();
    ~CwZil22050HrtfdBase() override;

    // Null, never a text: that is how the pool tells the built-in set from a folder's.
    const char* GetFolder() override { return nullptr; }
};
