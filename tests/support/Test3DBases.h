#pragma once
// Stand-ins for the tests of the 3D buffer and listener bases.
//
// Recording3DBuffer records every device operation that Apply hands it, the 3D ones and the plain
// ones, in order; TestListener is a listener with empty device operations, as the HRTF engine's;
// ListenerEngine is a 3D engine that makes and owns a TestListener.
//
// Thread safety: a Recording3DBuffer follows the threads of CTL3DBuffer; its record is written
// on the thread that applies and read once that thread is done.

#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DEngine.h"
#include "tessaline/TL3DListener.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessaline_test {

class Recording3DBuffer : public CTL3DBuffer {
public:
    Recording3DBuffer(CTessaline* engine, const WAVEFORMATEX* format)
        : CTL3DBuffer(engine, format, 4096, 0) {}

    // The device operations received, oldest first ("position 1 2 3", "volume 0.5", ...).
    std::vector<std::string> TakeApplied();
    const TL3DParameters& Staged3D() const { return GetStaged3D(); }

    std::uint32_t GetWriteCursor() override { return 0; }
    std::uint32_t GetPlayCursor() override { return 0; }
    void* Lock() override { return nullptr; }
    double GetTimeLeft() override { return 0.0; }
    bool IsStreaming() override { return false; }
    void* GetNativeBuffer() override { return nullptr; }
    bool IsPlaying() override { return false; }

    void ApplyPlay(bool loop) override;
    void ApplyCurrentPosition(int positionBytes) override;
    void ApplyFrequency(int samplesPerSec) override;
    void ApplyVolume(float gain) override;
    void ApplyPan(float pan) override;
    void ApplyStop() override;
    void ApplyFormat(const WAVEFORMATEX& format) override;

    void ApplyPosition(float x, float y, float z) override;
    void ApplyVelocity(float x, float y, float z) override;
    void ApplyOrientation(float x, float y, float z) override;
    void ApplyDistances(float minDistance, float maxDistance, float rolloff) override;
    void ApplyCone(float innerRad, float outerRad, float factor) override;

private:
    void Record(const char* name, float a, float b, float c);

    std::vector<std::string> applied_;
};

class TestListener : public CTL3DListener {
public:
    explicit TestListener(CTessaline* engine = nullptr, CTL3DEngine* engine3D = nullptr)
        : CTL3DListener(engine, engine3D) {}

protected:
    void ApplyPosition(float, float, float) override {}
    void ApplyOrientation(float, float, float, float, float, float) override {}
    void ApplyVelocity(float, float, float) override {}
};

class ListenerEngine : public CTL3DEngine {
public:
    explicit ListenerEngine(CTessaline* engine) : CTL3DEngine(engine) {}
    ~ListenerEngine() override { delete listener_; }

    CTLBuffer* Create3DBuffer(std::uint32_t, const WAVEFORMATEX*) override { return nullptr; }
    CTL3DListener* CreateListener() override;
    CTL3DListener* GetListener() override { return listener_; }
    void DeleteListener() override;
};

} // namespace tessaline_test
