#pragma once
// CTL3DListener: the engine's one listener, the base of every 3D engine's listener.
//
// Holds the listener's position, orientation (front and top vectors) and velocity in engine space
// (x to the right, y ahead, z up) in three blocks, pending, committed and staged, and transforms
// points into listener space for the HRTF renderers.
//
// Contents: construction; setters and getters (caller's thread); listener space (worker);
// commit and apply; the owner; the device hooks that derived listeners supply.
//
// Thread safety: the caller's thread runs the setters, getters, Commit and Apply; the engine's
// worker runs ToListenerSpace (and the cone gain of the 3D buffers reads GetPosition) while
// rendering, at the same time as the caller moves the listener every frame. The view lock guards
// all three blocks and the last transformed point; it is a leaf lock, held only to copy a block,
// and no other lock is taken under it. Ownership: the 3D engine that created the listener frees
// it, and must not do so while the worker renders with it.

#include "kestgeometry/Vector.h"

#include <mutex>

class CTessaline;
class CTL3DEngine;

// One listener block: 12 floats in engine space.
struct TLListenerBlock {
    Vector position{0.0f, 0.0f, 0.0f};
    Vector front{0.0f, 1.0f, 0.0f};
    Vector top{0.0f, 0.0f, 1.0f};
    Vector velocity{0.0f, 0.0f, 0.0f};
};

class CTL3DListener {
public:
    // All three blocks start at the origin facing (0, 1, 0) with top (0, 0, 1), at rest.
    // Neither pointer is owned.
    CTL3DListener(CTessaline* ownerEngine, CTL3DEngine* parent3DEngine);
    virtual ~CTL3DListener();
    CTL3DListener(const CTL3DListener&) = delete;
    CTL3DListener& operator=(const CTL3DListener&) = delete;

    // Setters write the pending block. Caller's thread.
    virtual void SetPosition(float x, float y, float z);
    // Front and top need not be unit vectors, but must be non-zero and not parallel.
    virtual void SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                float topZ);
    // Front := Rz (a) Rx (b) Ry (c) (0, 1, 0), top := the same of (0, 0, 1), both normalised;
    // the angles in degrees, each a right-handed turn about its axis.
    virtual void SetOrientationAngles(float aDeg, float bDeg, float cDeg);
    virtual void SetVelocity(float x, float y, float z);

    // Getters read the pending block (what was last set). Any thread.
    virtual void GetPosition(float* x, float* y, float* z) const;
    virtual void GetOrientation(float* frontX, float* frontY, float* frontZ, float* topX,
                                float* topY, float* topZ) const;
    virtual void GetVelocity(float* x, float* y, float* z) const;

    // Replaces the engine-space point (x, y, z) by the same point in listener space, taken from
    // the pending block: x to the listener's right, y ahead, z up. The result is also kept as the
    // last transformed point. Worker's thread, while rendering. A zero or parallel front and top
    // give components that are not numbers.
    virtual void ToListenerSpace(float* x, float* y, float* z);
    // The result of the last ToListenerSpace, (0, 0, 0) before the first.
    virtual void GetLastTransformed(float* x, float* y, float* z) const;

    // Copies the pending block over the committed block.
    virtual void Commit();
    // Copies the committed block over the staged block, then, when the owner engine mirrors x,
    // negates the x of the staged position, front, top and velocity.
    virtual void Apply();

    // Always false: the 3D engine deletes the listener directly.
    virtual bool IsMarkedForDelete() const;
    virtual CTessaline* GetEngine() const;
    virtual CTL3DEngine* Get3DEngine() const;

    // Read the staged block.
    virtual void GetStagedOrientation(float* frontX, float* frontY, float* frontZ, float* topX,
                                      float* topY, float* topZ) const;
    virtual void GetStagedPosition(float* x, float* y, float* z) const;

protected:
    // Device hooks of the derived listeners; nothing in this class calls them.
    virtual void ApplyPosition(float x, float y, float z) = 0;
    virtual void ApplyOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                  float topZ) = 0;
    virtual void ApplyVelocity(float x, float y, float z) = 0;

private:
    mutable std::mutex viewLock_; // guards everything below but the two pointers
    Vector lastTransformed_;
    CTessaline* const ownerEngine_;
    CTL3DEngine* const parent3DEngine_;
    TLListenerBlock committed_;
    TLListenerBlock pending_;
    TLListenerBlock staged_;
    bool markedForDelete_ = false;
};
