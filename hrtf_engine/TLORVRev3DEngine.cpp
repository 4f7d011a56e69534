#include "hrtf_engine/TLORVRev3DEngine.h"

#include "hrtf_engine/TLORVRev3DBuffer.h"

#include <new>

CTLORVRev3DEngine::CTLORVRev3DEngine(CTessaline* engine) : CTLORV3DEngine(engine) {}

CTLORVRev3DEngine::~CTLORVRev3DEngine() = default;

CTLORVRev3DBuffer* CTLORVRev3DEngine::CreatePairReverbBuffer() {
    auto* buffer = new (std::nothrow) CTLORVRev3DBuffer(this);
    if (buffer == nullptr) {
        return nullptr;
    }
    if (!buffer->HasOutput()) {
        // The output refused the ring; the buffer was never registered, so it goes at once.
        delete buffer;
        return nullptr;
    }
    return buffer;
}

COrvRender* CTLORVRev3DEngine::AcquireRenderer() {
    return TakeRenderer();
}

void CTLORVRev3DEngine::ReleaseRenderer(COrvRender* renderer) {
    GiveBackRenderer(renderer);
}
