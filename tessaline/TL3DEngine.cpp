/*
 * Keeps the owner pointer for derived 3D engines, with an empty update.
 */
#include "tessaline/TL3DEngine.h"

CTL3DEngine::CTL3DEngine(CTessaline* engine) : engine_(engine) {}

CTL3DEngine::~CTL3DEngine() = default;

CTessaline* CTL3DEngine::GetEngine() {
    return engine_;
}

void CTL3DEngine::Update() {}
