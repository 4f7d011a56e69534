#pragma once
// Stand-ins for the pair voice's and the pair list's tests: a renderer that passes its input
// through and records what it is told, and a render state on a 3D engine with a listener.

#include "hrtf_engine/TLORVBufferHost.h"
#include "hrtf_engine/TLORVPairVoice.h"
#include "orv_util/OrvRender.h"
#include "tests/support/Test3DBases.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pair_testing {

// Left := input, right := -input, so a test sees exactly what reached the renderer. Worker thread
// only, like a real renderer; the records are read once the test's worker is done.
class PassThroughRender : public COrvRender {
public:
    void SetCrossfadeLength(int) override {}
    void SetBlockSize(int) override {}
    void SetDistanceModel(float minDistance, float maxDistance, float rolloff) override {
        model = {minDistance, maxDistance, rolloff};
        calls.push_back('m');
    }
    void SetPosition(float azimuthDeg, float elevationDeg, float distance) override {
        position = {azimuthDeg, elevationDeg, distance};
        calls.push_back('p');
    }
    void Reset() override { ++resets; }
    void Process(const void* input, void* left, void* right, int count) override {
        const auto* in = static_cast<const std::int16_t*>(input);
        auto* l = static_cast<std::int16_t*>(left);
        auto* r = static_cast<std::int16_t*>(right);
        for (int i = 0; i < count; ++i) {
            l[i] = in[i];
            r[i] = static_cast<std::int16_t>(-in[i]);
        }
        ++blocks;
    }

    std::vector<float> model;
    std::vector<float> position; // azimuth, elevation (degrees), distance
    std::string calls;           // 'p' for each SetPosition, 'm' for each SetDistanceModel
    int resets = 0;
    int blocks = 0;
};

// A host whose listener is a 3D engine's; the voices ask it for nothing else.
class ListenerHost : public CTLORVBufferHost {
public:
    explicit ListenerHost(CTL3DEngine* engine3D) : engine3D_(engine3D) {}
    CTessaline* GetEngine() override { return nullptr; }
    int GetBlockSize() override { return 0; }
    int GetOutputBufferSize() override { return 0; }
    int GetSampleRate() override { return 22050; }
    void AddSource() override {}
    void RemoveSource() override {}
    CTL3DListener* GetListener() override { return engine3D_->GetListener(); }
    COrvRender* TakeRenderer() override { return nullptr; }
    void GiveBackRenderer(COrvRender*) override {}

private:
    CTL3DEngine* engine3D_;
};

// A render state of blockFrames on a 3D engine that holds a listener at the origin facing ahead.
class PairStateFixture {
public:
    explicit PairStateFixture(int blockFrames = 8) : engine3D(nullptr), host(&engine3D) {
        engine3D.CreateListener();
        state.host = &host;
        state.left.resize(static_cast<std::size_t>(blockFrames));
        state.right.resize(static_cast<std::size_t>(blockFrames));
    }

    tessaline_test::ListenerEngine engine3D;
    ListenerHost host;
    PairRenderState state;
};

// A record with the given levels and distances (1, 100, 1) at position (0, 1, 0).
inline PairRecord LevelsRecord(const char* name, float wetLevel, float dryLevel) {
    PairRecord record;
    record.name = name;
    record.position[1] = 1.0f;
    record.distances[0] = 1.0f;
    record.distances[1] = 100.0f;
    record.distances[2] = 1.0f;
    record.wetLevel = wetLevel;
    record.dryLevel = dryLevel;
    return record;
}

} // namespace pair_testing
