/*
 * Transport calls and cursor queries pass straight to the wrapped buffer, while a volume is only
 * stored, because the level set there is a product of several factors. Apply lets the base class
 * go first, then ApplyPosition turns the staged position into one pan and one volume. Only the
 * destructor and HasWrapped test the wrapped pointer, so a buffer without one must not be used.
 */
#include "hrtf_engine/TLEmu3DBuffer.h"

#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"

#include <cmath>

namespace {
// The engine flags of the wrapped buffer: frequency, pan and volume control.
constexpr int kWrappedFlags = 11;
// The distance gain never exceeds one half.
constexpr float kMaxDistanceGain = 0.5f;
} // namespace

CTLEmu3DBuffer::CTLEmu3DBuffer(CTessaline* engine, const WAVEFORMATEX* format,
                               std::uint32_t sizeBytes, int flags)
    : CTL3DBuffer(engine, format, sizeBytes, flags),
      wrapped_(engine->CreateBuffer(sizeBytes, kWrappedFlags, format)) {}

CTLEmu3DBuffer::~CTLEmu3DBuffer() {
    if (wrapped_ != nullptr) {
        wrapped_->MarkForDelete();
    }
}

std::uint32_t CTLEmu3DBuffer::GetWriteCursor() {
    return wrapped_->GetWriteCursor();
}

std::uint32_t CTLEmu3DBuffer::GetPlayCursor() {
    return wrapped_->GetPlayCursor();
}

void* CTLEmu3DBuffer::Lock() {
    return wrapped_->Lock();
}

bool CTLEmu3DBuffer::IsPlaying() {
    return wrapped_->IsPlaying();
}

void CTLEmu3DBuffer::Commit() {
    CTL3DBuffer::Commit();
    wrapped_->Commit();
}

void CTLEmu3DBuffer::Apply() {
    CTL3DBuffer::Apply();
    // Runs after the base apply, so that a volume delivered there is already in volumeScale_ when
    // ApplyPosition multiplies by it.
    const Vector& staged = GetStaged3D().position;
    ApplyPosition(staged.x, staged.y, staged.z);
}

void CTLEmu3DBuffer::ApplyPlay(bool loop) {
    wrapped_->Play(loop);
}

void CTLEmu3DBuffer::ApplyCurrentPosition(int positionBytes) {
    wrapped_->SetCurrentPosition(positionBytes);
}

void CTLEmu3DBuffer::ApplyFrequency(int samplesPerSec) {
    wrapped_->SetFrequency(samplesPerSec);
}

void CTLEmu3DBuffer::ApplyVolume(float gain) {
    volumeScale_ = gain;
}

void CTLEmu3DBuffer::ApplyStop() {
    wrapped_->Stop();
}

float CTLEmu3DBuffer::DistanceGain(float distance, float minDistance, float maxDistance) {
    // The tests in this order: the last wins when the minimum exceeds the maximum.
    float c = distance;
    if (c > maxDistance) {
        c = maxDistance;
    }
    if (c < minDistance) {
        c = minDistance;
    }
    if (c > maxDistance) {
        c = maxDistance;
    }
    // A minimum distance of 0 silences the buffer, also for a source on the listener (0 / 0).
    if (minDistance == 0.0f) {
        return 0.0f;
    }
    // With minimum 2 and maximum 10, distance 4 gives (2 / 4)² = 0.25, and distance 50 is clamped
    // to 10 and gives 0.04; at distance 2 the square is 1 and is cut to 0.5.
    const float ratio = minDistance / c;
    const float g = ratio * ratio;
    return g > kMaxDistanceGain ? kMaxDistanceGain : g;
}

void CTLEmu3DBuffer::ApplyPosition(float x, float y, float z) {
    float pan = 0.0f;
    float volume = 0.0f;
    CTL3DListener* listener = GetEngine()->GetListener();
    if (listener != nullptr) {
        listener->ToListenerSpace(&x, &y, &z);
        const float d = std::sqrt(x * x + y * y + z * z);
        if (std::isfinite(d)) {
            // A source at (3, 0, 4) in listener space has d = 5 and pan 0.6; testing d first keeps
            // 0 / 0 out of the pan.
            pan = d > 0.0f ? x / d : 0.0f;
            const TL3DParameters& staged = GetStaged3D();
            volume = GetConeGain() * volumeScale_ *
                     DistanceGain(d, staged.minDistance, staged.maxDistance);
        }
    }
    // Reached on the silent paths too, so that their zeros replace the last audible values.
    wrapped_->SetPan(pan);
    wrapped_->SetVolume(volume);
    wrapped_->Commit();
}
