/*
 * Adds paired-reverb buffers to the plain output: the bound 3D engine makes the buffer and this
 * class registers it.
 */
#include "directsound/DSTessalinePairReverb.h"

#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "hrtf_engine/TLORVRev3DEngine.h"

CDSTessalinePairReverb::CDSTessalinePairReverb(platform::sound::WindowHandle window,
                                               int samplesPerSec,
                                               std::unique_ptr<platform::sound::Device> device)
    : CDSTessaline(window, samplesPerSec, std::move(device)) {}

CDSTessalinePairReverb::CDSTessalinePairReverb(platform::sound::WindowHandle window,
                                               std::unique_ptr<platform::sound::Device> device)
    : CDSTessaline(window, std::move(device)) {}

// Stops the worker while this class's overrides still exist; the base destructor calls Stop again,
// but by then this part of the object is gone.
CDSTessalinePairReverb::~CDSTessalinePairReverb() {
    Stop();
}

const char* CDSTessalinePairReverb::GetVersionText() {
    return "[TL] DirectSound with paired reverb output v0.01";
}

CTLORVRev3DBuffer* CDSTessalinePairReverb::CreatePairReverbBuffer() {
    // The cast gives null both for an engine of another type and for none bound.
    auto* engine3D = dynamic_cast<CTLORVRev3DEngine*>(Get3DEngine());
    if (engine3D == nullptr) {
        return nullptr;
    }
    CTLORVRev3DBuffer* buffer = engine3D->CreatePairReverbBuffer();
    AddBuffer(buffer);
    return buffer;
}
