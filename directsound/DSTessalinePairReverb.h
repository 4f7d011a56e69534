#pragma once
// The DirectSound output with paired reverb: the plain output with one more operation, the
// creation of paired-reverb buffers through the bound paired-reverb 3D engine. It is the output
// the game core uses.
//
// Life and threads as for CDSTessaline: the creator releases the worker once the object is
// complete; the destructor stops the worker first. CreatePairReverbBuffer runs on the caller's
// thread.

#include "directsound/DSTessaline.h"

class CTLORVRev3DBuffer;

class CDSTessalinePairReverb : public CDSTessaline {
public:
    // As the two CDSTessaline constructors.
    CDSTessalinePairReverb(platform::sound::WindowHandle window, int samplesPerSec,
                           std::unique_ptr<platform::sound::Device> device);
    CDSTessalinePairReverb(platform::sound::WindowHandle window,
                           std::unique_ptr<platform::sound::Device> device);
    ~CDSTessalinePairReverb() override;

    const char* GetVersionText() override;
    // A new, empty paired-reverb buffer from the bound 3D engine, registered; null when the bound
    // 3D engine is not the paired-reverb engine or the buffer cannot be made.
    virtual CTLORVRev3DBuffer* CreatePairReverbBuffer();
};
