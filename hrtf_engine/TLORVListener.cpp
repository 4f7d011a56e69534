/*
 * Ties a listener to its 3D engine and that engine's owner, and leaves the position, orientation
 * and velocity hooks empty.
 */
#include "hrtf_engine/TLORVListener.h"

#include "hrtf_engine/TLORV3DEngine.h"

CTLORVListener::CTLORVListener(CTLORV3DEngine* engine3D)
    : CTL3DListener(engine3D->GetEngine(), engine3D) {}

CTLORVListener::~CTLORVListener() = default;

void CTLORVListener::ApplyPosition(float, float, float) {}

void CTLORVListener::ApplyOrientation(float, float, float, float, float, float) {}

void CTLORVListener::ApplyVelocity(float, float, float) {}
