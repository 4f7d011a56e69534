/*
 * Hands out emulated 3D buffers on the output engine it was built with, and answers listener
 * requests with nothing.
 */
#include "hrtf_engine/TLEmu3DEngine.h"

#include "hrtf_engine/TLEmu3DBuffer.h"

#include <new>

CTLEmu3DEngine::CTLEmu3DEngine(CTessaline* engine) : CTL3DEngine(engine) {}

CTLEmu3DEngine::~CTLEmu3DEngine() = default;

CTLBuffer* CTLEmu3DEngine::Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) {
    auto* buffer = new (std::nothrow) CTLEmu3DBuffer(GetEngine(), format, sizeBytes, 0);
    // A failed allocation skips this test and is returned as null; a buffer deleted here has no
    // wrapped one to mark.
    if (buffer != nullptr && !buffer->HasWrapped()) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

CTL3DListener* CTLEmu3DEngine::CreateListener() {
    return nullptr;
}

CTL3DListener* CTLEmu3DEngine::GetListener() {
    return nullptr;
}

void CTLEmu3DEngine::DeleteListener() {}
