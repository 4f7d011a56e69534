/*
 * Carries a 3D source's parameters from the caller to the worker and works out the gain of its
 * sound cone. The setters change a pending block that the getters read back; Commit publishes it
 * as a whole, and Apply, once the ready flag is up, makes the staged copy, mirrors it if needed
 * and feeds the device hooks. GetConeGain reads that staged copy, so it answers for the last
 * applied block.
 */
#include "tessaline/TL3DBuffer.h"

#include "kestgeometry/Geometry.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"

#include <cmath>
#include <numbers>

namespace {

// The cone angles are pi as a float, which rounds to just above the double pi that AngleBetween
// can reach, so with these values GetConeGain takes its inner branch and answers 1 despite a
// factor of 1.
TL3DParameters DefaultParameters() {
    TL3DParameters p;
    p.position = {0.0f, 0.0f, 10.0f};
    p.coneInnerRad = std::numbers::pi_v<float>;
    p.coneOuterRad = std::numbers::pi_v<float>;
    p.coneFactor = 1.0f;
    p.minDistance = 1e6f;
    p.maxDistance = 1e7f;
    p.rolloff = 1.0f;
    return p;
}

void Store(const Vector& v, float* x, float* y, float* z) {
    *x = v.x;
    *y = v.y;
    *z = v.z;
}

// The angle between a and b, pi/2 when either has no direction. The atan2 of the cross and dot
// products is the arccos of the normalised dot product without its cancellation near 0 and pi.
double AngleBetween(const double a[3], const double b[3]) {
    const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const double cx = a[1] * b[2] - a[2] * b[1];
    const double cy = a[2] * b[0] - a[0] * b[2];
    const double cz = a[0] * b[1] - a[1] * b[0];
    const double aSquared = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double bSquared = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
    // atan2(0, 0) would give 0 and so put a source without orientation right on its axis; this
    // case is therefore answered first.
    if (aSquared == 0.0 || bSquared == 0.0) {
        return std::numbers::pi / 2;
    }
    // The first argument is never negative, so the angle lies in 0 to pi: (0, 1, 0) and (1, 1, 0)
    // give cross length 1 and dot 1, hence pi/4.
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot);
}

} // namespace

CTL3DBuffer::CTL3DBuffer(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes,
                         int flags)
    : CTLBuffer(engine, format, sizeBytes, flags), lock3D_(1), pending3D_(DefaultParameters()) {}

CTL3DBuffer::~CTL3DBuffer() = default;

void CTL3DBuffer::SetDistances(float minDistance, float maxDistance, float rolloff) {
    pending3D_.minDistance = minDistance;
    pending3D_.maxDistance = maxDistance;
    pending3D_.rolloff = rolloff;
}

void CTL3DBuffer::SetPosition(float x, float y, float z) {
    pending3D_.position = {x, y, z};
}

void CTL3DBuffer::SetVelocity(float x, float y, float z) {
    pending3D_.velocity = {x, y, z};
}

void CTL3DBuffer::SetOrientation(float x, float y, float z) {
    pending3D_.orientation = {x, y, z};
}

void CTL3DBuffer::SetCone(float innerRad, float outerRad, float factor) {
    pending3D_.coneInnerRad = innerRad;
    pending3D_.coneOuterRad = outerRad;
    pending3D_.coneFactor = factor;
}

void CTL3DBuffer::GetPosition(float* x, float* y, float* z) const {
    Store(pending3D_.position, x, y, z);
}

void CTL3DBuffer::GetVelocity(float* x, float* y, float* z) const {
    Store(pending3D_.velocity, x, y, z);
}

void CTL3DBuffer::GetOrientation(float* x, float* y, float* z) const {
    Store(pending3D_.orientation, x, y, z);
}

void CTL3DBuffer::GetCone(float* innerRad, float* outerRad, float* factor) const {
    *innerRad = pending3D_.coneInnerRad;
    *outerRad = pending3D_.coneOuterRad;
    *factor = pending3D_.coneFactor;
}

// Measured from the origin, not from the listener: the default position gives 10.
float CTL3DBuffer::GetDistance() const {
    return Length(pending3D_.position);
}

float CTL3DBuffer::GetMinDistance() const {
    return pending3D_.minDistance;
}

float CTL3DBuffer::GetMaxDistance() const {
    return pending3D_.maxDistance;
}

float CTL3DBuffer::GetRolloff() const {
    return pending3D_.rolloff;
}

float CTL3DBuffer::GetConeGain() {
    const TL3DParameters& s = staged3D_;
    // The listener's own position, in the same mirrored space as the staged block.
    float lx = 0.0f, ly = 0.0f, lz = 0.0f;
    CTessaline* engine = GetEngine();
    if (const CTL3DListener* listener = engine->GetListener()) {
        listener->GetPosition(&lx, &ly, &lz);
        // The listener answers its pending position, which is never mirrored, while Apply has
        // already negated the staged x; without this step the two would be compared in different
        // spaces.
        if (engine->GetMirrorX()) {
            lx = -lx;
        }
    }
    const double toListener[3] = {static_cast<double>(lx) - s.position.x,
                                  static_cast<double>(ly) - s.position.y,
                                  static_cast<double>(lz) - s.position.z};
    const double axis[3] = {s.orientation.x, s.orientation.y, s.orientation.z};
    const double angleRad = AngleBetween(axis, toListener);
    if (angleRad < s.coneInnerRad) {
        return 1.0f;
    }
    // At and beyond the outer angle the gain stays at its outer value; this also keeps equal
    // inner and outer angles from dividing by zero.
    if (angleRad >= s.coneOuterRad) {
        return static_cast<float>(1.0 - s.coneFactor);
    }
    // With inner 1, outer 2 and factor 0.5, an angle of 1.5 gives 1 - 0.5 * 0.5 / 1 = 0.75.
    return static_cast<float>(1.0 - s.coneFactor * (angleRad - s.coneInnerRad) /
                                        (static_cast<double>(s.coneOuterRad) - s.coneInnerRad));
}

void CTL3DBuffer::Commit() {
    {
        CTLScopedLock guard(lock3D_);
        committed3D_ = pending3D_;
    }
    // Must come after the copy: a ready flag set earlier could let the worker take the old 3D
    // block, and the new one would wait for the next commit.
    CTLBuffer::Commit();
}

void CTL3DBuffer::Apply() {
    if (!TakeReadyFlag()) {
        return;
    }
    {
        CTLScopedLock guard(lock3D_);
        // Taken afresh from the committed block, so the mirroring below starts from unmirrored
        // values and repeated applies do not flip x back.
        staged3D_ = committed3D_;
    }

    TL3DParameters& s = staged3D_;
    ApplyDistances(s.minDistance, s.maxDistance, s.rolloff);
    if (GetEngine()->GetMirrorX()) {
        s.position.x = -s.position.x;
        s.orientation.x = -s.orientation.x;
        s.velocity.x = -s.velocity.x;
    }
    ApplyPosition(s.position.x, s.position.y, s.position.z);
    ApplyOrientation(s.orientation.x, s.orientation.y, s.orientation.z);
    ApplyVelocity(s.velocity.x, s.velocity.y, s.velocity.z);
    ApplyCone(s.coneInnerRad, s.coneOuterRad, s.coneFactor);
    ApplyCommitted();
}

// The first seven override hooks of CTLBuffer; the five from ApplyPosition on are introduced here,
// and Apply calls them for each commit it takes.
void CTL3DBuffer::ApplyPlay(bool) {}
void CTL3DBuffer::ApplyCurrentPosition(int) {}
void CTL3DBuffer::ApplyFrequency(int) {}
void CTL3DBuffer::ApplyVolume(float) {}
void CTL3DBuffer::ApplyPan(float) {}
void CTL3DBuffer::ApplyStop() {}
void CTL3DBuffer::ApplyFormat(const WAVEFORMATEX&) {}
void CTL3DBuffer::ApplyPosition(float, float, float) {}
void CTL3DBuffer::ApplyVelocity(float, float, float) {}
void CTL3DBuffer::ApplyOrientation(float, float, float) {}
void CTL3DBuffer::ApplyDistances(float, float, float) {}
void CTL3DBuffer::ApplyCone(float, float, float) {}
