#pragma once
// CTL3DBuffer: the base of every 3D buffer (HRTF, paired-reverb and emulation buffers).
//
// Adds to the buffer base the 3D parameters of a source, position, orientation, velocity, cone and
// distance model, which cross from the caller's thread to the worker in the same three stages as
// the plain parameters (pending, committed, staged) and on the same ready flag, and computes the
// source's cone gain.
//
// Contents: construction; setters and getters (caller's thread); cone gain (worker); commit and
// apply; the device hooks that derived buffers supply; the staged block for derived buffers.
//
// Thread safety: the caller's thread runs the setters, getters and Commit; the engine's worker
// runs Apply, the device hooks and GetConeGain. The pending 3D block is the caller's alone and
// the staged 3D block the worker's alone; the 3D lock makes the commit's and the apply's copies
// of the committed 3D block exclusive, and is never held together with another lock.

#include "kestgeometry/Vector.h"
#include "tessaline/TLBuffer.h"
#include "tessaline/TLThread.h"

#include <cstdint>

// One 3D parameter block: 15 floats in engine space (x to the right, y ahead, z up).
struct TL3DParameters {
    Vector position;
    Vector orientation; // the cone's axis; (0, 0, 0) has none
    Vector velocity;
    float coneInnerRad = 0.0f; // measured from the axis
    float coneOuterRad = 0.0f;
    float coneFactor = 0.0f; // the gain lost at the outer angle and beyond
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    float rolloff = 0.0f;
};

class CTL3DBuffer : public CTLBuffer {
public:
    // The buffer base with the same arguments. The pending 3D block starts with the defaults:
    // position (0, 0, 10), no orientation, at rest, cone angles pi and pi with factor 1,
    // distances 1e6 to 1e7, roll-off 1. The staged block starts all zero.
    CTL3DBuffer(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes, int flags);
    ~CTL3DBuffer() override;

    // Setters write the pending 3D block; every commit carries the whole block. Caller's thread.
    virtual void SetDistances(float minDistance, float maxDistance, float rolloff);
    virtual void SetPosition(float x, float y, float z);
    virtual void SetVelocity(float x, float y, float z);
    virtual void SetOrientation(float x, float y, float z);
    virtual void SetCone(float innerRad, float outerRad, float factor);

    // Getters read the pending 3D block. Caller's thread.
    virtual void GetPosition(float* x, float* y, float* z) const;
    virtual void GetVelocity(float* x, float* y, float* z) const;
    virtual void GetOrientation(float* x, float* y, float* z) const;
    virtual void GetCone(float* innerRad, float* outerRad, float* factor) const;
    // The length of the pending position.
    virtual float GetDistance() const;
    virtual float GetMinDistance() const;
    virtual float GetMaxDistance() const;
    virtual float GetRolloff() const;

    // The gain of the cone for the direction from the staged position to the listener, by the
    // true angle between that direction and the staged orientation: 1 inside the inner angle,
    // falling linearly to 1 - factor at the outer angle, 1 - factor beyond it. Without an
    // orientation, or with the listener on the source, the angle counts as pi/2. Without a
    // listener, the listener counts as at the origin. Worker's thread.
    virtual float GetConeGain();

    // Copies the pending 3D block to the committed one under the 3D lock, then commits the plain
    // parameters, which sets the ready flag. Caller's thread.
    void Commit() override;
    // When the ready flag was set: takes the committed 3D block, hands all of it to the device
    // hooks, x mirrored when the engine mirrors x, in the order distances, position,
    // orientation, velocity, cone; then applies the plain parameters of the same commit.
    // Otherwise nothing. Worker's thread.
    void Apply() override;

    // --- Device operations of the derived buffers; worker thread, from Apply, with the staged
    // values. Each does nothing here, so a buffer overrides only those it uses.
    void ApplyPlay(bool loop) override;
    void ApplyCurrentPosition(int positionBytes) override;
    void ApplyFrequency(int samplesPerSec) override;
    void ApplyVolume(float gain) override;
    void ApplyPan(float pan) override;
    void ApplyStop() override;
    void ApplyFormat(const WAVEFORMATEX& format) override;
    virtual void ApplyPosition(float x, float y, float z);
    virtual void ApplyVelocity(float x, float y, float z);
    virtual void ApplyOrientation(float x, float y, float z);
    virtual void ApplyDistances(float minDistance, float maxDistance, float rolloff);
    virtual void ApplyCone(float innerRad, float outerRad, float factor);

protected:
    // The staged 3D block, x already mirrored when the engine mirrors x. Worker's thread.
    const TL3DParameters& GetStaged3D() const { return staged3D_; }

private:
    CTLSemaphore lock3D_; // guards committed3D_
    TL3DParameters pending3D_;
    TL3DParameters committed3D_;
    TL3DParameters staged3D_;
};
