#pragma once
// CTLEmu3DBuffer: the 3D buffer of the emulation engine. It wraps a plain buffer of the output
// engine that plays the source's data unchanged; at every list update it sets that buffer's pan
// from the source's direction and its volume from the distance (the square law between the
// minimum and maximum distance, at most one half), the cone gain and its own volume.
//
// Threads: construction, Lock, the setters and Commit on the caller's thread; Apply with the
// apply operations on the worker, which runs them under the output engine's active lock. The
// wrapped buffer is thus written by the worker and committed from both threads; its pending
// values travel with whichever commit comes next. Ownership: the output engine owns this buffer
// and the wrapped one, which this buffer marks for deletion when it goes.

#include "tessaline/TL3DBuffer.h"

class CTLEmu3DBuffer : public CTL3DBuffer {
public:
    // The wrapped buffer comes from the owner engine's CreateBuffer (sizeBytes, flags 11,
    // format), registered there.
    CTLEmu3DBuffer(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes,
                   int flags);
    // Marks the wrapped buffer for deletion.
    ~CTLEmu3DBuffer() override;

    // Whether the output made the wrapped buffer; one without is never handed out.
    bool HasWrapped() const { return wrapped_ != nullptr; }
    CTLBuffer* GetWrappedBuffer() const { return wrapped_; }

    // The wrapped buffer's answers.
    std::uint32_t GetWriteCursor() override;
    std::uint32_t GetPlayCursor() override;
    void* Lock() override;
    bool IsPlaying() override;
    // The output plays the wrapped buffer itself: nothing to render.
    double GetTimeLeft() override { return 0.0; }
    bool IsStreaming() override { return false; }
    void* GetNativeBuffer() override { return nullptr; }

    // The 3D and plain commit, then the wrapped buffer's.
    void Commit() override;
    // The 3D and plain apply, then ApplyPosition with the staged position at every list update,
    // so that a moving listener changes pan and volume. Worker's thread.
    void Apply() override;

    void ApplyPlay(bool loop) override;
    void ApplyCurrentPosition(int positionBytes) override;
    void ApplyFrequency(int samplesPerSec) override;
    // Becomes the volume scale of the next ApplyPosition.
    void ApplyVolume(float gain) override;
    void ApplyPan(float) override {}
    void ApplyStop() override;
    void ApplyFormat(const WAVEFORMATEX&) override {}
    // Pan x / d and volume cone gain × scale × g with g = (min / clamp (d, min, max))², at most
    // 0.5, from the point in listener space; then commits the wrapped buffer. A source on the
    // listener is centred at the level of the minimum distance; without a listener, or with one
    // that cannot place the source, it is silent.
    void ApplyPosition(float x, float y, float z) override;
    void ApplyVelocity(float, float, float) override {}
    void ApplyOrientation(float, float, float) override {}
    void ApplyDistances(float, float, float) override {}

    // The distance gain g for a distance d, before the cone and the volume scale.
    static float DistanceGain(float distance, float minDistance, float maxDistance);

private:
    CTLBuffer* wrapped_;       // owned by the output engine
    float volumeScale_ = 1.0f; // worker
};
