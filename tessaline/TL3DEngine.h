#pragma once
// The abstract 3D engine that the engine object (CTessaline) owns and to which it forwards its
// 3D operations: 3D buffer creation and the one listener. The HRTF, paired-reverb and emulation
// engines derive from it.
//
// Ownership: the owner engine deletes its bound 3D engine through the virtual destructor; this
// base frees nothing it refers to (each derived engine decides). Thread safety: the operations
// run on the caller's thread; CTessaline forwards the listener operations under its active
// lock, so a listener is never replaced or freed while the worker applies or renders.

#include <cstdint>

class CTessaline;
class CTLBuffer;
class CTL3DListener;
struct WAVEFORMATEX;

class CTL3DEngine {
public:
    // Stores the owner (not owned); no listener yet.
    explicit CTL3DEngine(CTessaline* engine);
    virtual ~CTL3DEngine();
    CTL3DEngine(const CTL3DEngine&) = delete;
    CTL3DEngine& operator=(const CTL3DEngine&) = delete;

    // A new 3D buffer of sizeBytes sample memory in the given format, not yet registered with
    // the engine (the engine's Create3DBuffer registers it); null on failure. A derived engine
    // may answer its own 3D buffer class.
    virtual CTLBuffer* Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) = 0;
    // Makes the listener (replacing one held before) and answers it.
    virtual CTL3DListener* CreateListener() = 0;
    // The listener, or null.
    virtual CTL3DListener* GetListener() = 0;
    // Destroys the listener; afterwards GetListener answers null.
    virtual void DeleteListener() = 0;
    // The owner engine.
    virtual CTessaline* GetEngine();
    // Called by the engine's Commit; nothing here.
    virtual void Update();

protected:
    CTessaline* engine_;                // not owned
    CTL3DListener* listener_ = nullptr; // the derived engine creates and frees it
};
