#pragma once
// The engine on a test device, as the engine's, the game's and the editor's tests and the
// benchmarks set it up: the paired-reverb output at 22050 Hz over a test device that the caller
// pumps, with the paired-reverb 3D engine (its pool of one renderer on the built-in HRTF set, as
// the factory gives it) and a listener. The output's worker is held until ReleaseStart, so that
// a test can run the list updates and the rendering where the worker would.
//
// Header only, for the programs that link the engine's classes (directsound, hrtf_engine,
// orv_util, platform_sound_testing).
//
// Ownership: the output owns its device and its 3D engine, the 3D engine its pool and listener.
// Thread safety: as the output's; the rig is made on the caller's thread.

#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "orv_util/OrvRender.h"
#include "platform/sound/TestDevice.h"

#include <memory>

namespace testsupport {

inline constexpr int kRigRateHz = 22050;

struct PairReverbRig {
    platform::sound::TestDevice* device = nullptr; // owned by the output
    std::unique_ptr<CDSTessalinePairReverb> output;
    CTLORVRev3DEngine* engine3D = nullptr; // owned by the output
};

// Binds a new paired-reverb 3D engine with its pool to output and makes the listener; answers
// the engine, which output owns. For a test's own output derived from the paired-reverb one.
inline CTLORVRev3DEngine* UsePairReverbEngine(CDSTessalinePairReverb& output) {
    auto* engine3D = new CTLORVRev3DEngine(&output);
    engine3D->AdoptRendererPool(std::make_unique<COrvRenderPool>(1), nullptr);
    output.Set3DEngine(engine3D);
    output.CreateListener();
    return engine3D;
}

// A new paired-reverb output on a test device, with the engine and listener of
// UsePairReverbEngine.
inline PairReverbRig MakePairReverbRig() {
    PairReverbRig rig;
    auto device = std::make_unique<platform::sound::TestDevice>();
    rig.device = device.get();
    rig.output = std::make_unique<CDSTessalinePairReverb>(nullptr, kRigRateHz, std::move(device));
    rig.engine3D = UsePairReverbEngine(*rig.output);
    return rig;
}

} // namespace testsupport
