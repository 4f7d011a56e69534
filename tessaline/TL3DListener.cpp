/*
 * Keeps the listener's view and turns engine-space points into the listener's own axes. Setters
 * fill the pending block, Commit copies it on, and Apply makes the staged copy, with x mirrored if
 * the owner asks for it. ToListenerSpace works from the pending block, so a move counts there at
 * once, without Commit, Apply or mirroring. One mutex covers the copies, and the matrix work runs
 * outside it.
 */
#include "tessaline/TL3DListener.h"

#include "kestgeometry/Geometry.h"
#include "tessaline/Tessaline.h"

#include <cmath>
#include <numbers>

namespace {

using Guard = std::scoped_lock<std::mutex>;

constexpr double kRadPerDeg = std::numbers::pi / 180.0;

void Store(const Vector& v, float* x, float* y, float* z) {
    *x = v.x;
    *y = v.y;
    *z = v.z;
}

// The right-handed turns about z, x and y by the given angle, as row-major matrices that take
// column vectors.
Matrix44 TurnAboutZ(double angleRad) {
    const float c = static_cast<float>(std::cos(angleRad));
    const float s = static_cast<float>(std::sin(angleRad));
    return Matrix44({c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

Matrix44 TurnAboutX(double angleRad) {
    const float c = static_cast<float>(std::cos(angleRad));
    const float s = static_cast<float>(std::sin(angleRad));
    return Matrix44({1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1});
}

Matrix44 TurnAboutY(double angleRad) {
    const float c = static_cast<float>(std::cos(angleRad));
    const float s = static_cast<float>(std::sin(angleRad));
    return Matrix44({c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1});
}

} // namespace

CTL3DListener::CTL3DListener(CTessaline* ownerEngine, CTL3DEngine* parent3DEngine)
    : ownerEngine_(ownerEngine), parent3DEngine_(parent3DEngine) {}

CTL3DListener::~CTL3DListener() = default;

void CTL3DListener::SetPosition(float x, float y, float z) {
    Guard guard(viewLock_);
    pending_.position = {x, y, z};
}

void CTL3DListener::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                   float topZ) {
    Guard guard(viewLock_);
    pending_.front = {frontX, frontY, frontZ};
    pending_.top = {topX, topY, topZ};
}

void CTL3DListener::SetOrientationAngles(float aDeg, float bDeg, float cDeg) {
    // Column vectors make the rightmost turn act first: c about y, then b about x, then a about z.
    // With a = 90 alone the front (0, 1, 0) becomes (-1, 0, 0), to the left; with b = 90 alone it
    // becomes (0, 0, 1), straight up.
    const Matrix44 turn = TurnAboutZ(aDeg * kRadPerDeg)
                              .Multiply(TurnAboutX(bDeg * kRadPerDeg))
                              .Multiply(TurnAboutY(cDeg * kRadPerDeg));
    Vector front = Vector(0, 1, 0).Transform(turn);
    Vector top = Vector(0, 0, 1).Transform(turn);
    Normalize(front);
    Normalize(top);
    // Locked only now, and for both vectors together, so that a reader never gets a new front with
    // an old top.
    Guard guard(viewLock_);
    pending_.front = front;
    pending_.top = top;
}

void CTL3DListener::SetVelocity(float x, float y, float z) {
    Guard guard(viewLock_);
    pending_.velocity = {x, y, z};
}

void CTL3DListener::GetPosition(float* x, float* y, float* z) const {
    Guard guard(viewLock_);
    Store(pending_.position, x, y, z);
}

void CTL3DListener::GetOrientation(float* frontX, float* frontY, float* frontZ, float* topX,
                                   float* topY, float* topZ) const {
    Guard guard(viewLock_);
    Store(pending_.front, frontX, frontY, frontZ);
    Store(pending_.top, topX, topY, topZ);
}

void CTL3DListener::GetVelocity(float* x, float* y, float* z) const {
    Guard guard(viewLock_);
    Store(pending_.velocity, x, y, z);
}

void CTL3DListener::ToListenerSpace(float* x, float* y, float* z) {
    TLListenerBlock view;
    {
        // The mutex is not recursive, so this scope must end before the lock is taken again for
        // the result below.
        Guard guard(viewLock_);
        view = pending_;
    }
    Vector front = view.front;
    Vector top = view.top;
    Normalize(front);
    Normalize(top);
    Vector right = front.Cross(top);
    // The cross of two unit vectors is as long as the sine of the angle between them, so right
    // comes out short unless front and top are perpendicular.
    Normalize(right);
    // Rows right, front, top: the transform takes an offset from the listener to its components
    // along the listener's own axes.
    const Matrix44 toListener({right.x, right.y, right.z, 0, front.x, front.y, front.z, 0, top.x,
                               top.y, top.z, 0, 0, 0, 0, 1});
    // For a listener at (1, 2, 0) with front (1, 0, 0) and top (0, 0, 1), right is (0, -1, 0); the
    // point (4, 2, 0) has offset (3, 0, 0) and becomes (0, 3, 0), three units ahead.
    const Vector offset(*x - view.position.x, *y - view.position.y, *z - view.position.z);
    const Vector result = offset.Transform(toListener);
    Store(result, x, y, z);
    Guard guard(viewLock_);
    lastTransformed_ = result;
}

void CTL3DListener::GetLastTransformed(float* x, float* y, float* z) const {
    Guard guard(viewLock_);
    Store(lastTransformed_, x, y, z);
}

void CTL3DListener::Commit() {
    Guard guard(viewLock_);
    committed_ = pending_;
}

void CTL3DListener::Apply() {
    // Asked before locking, so that no call into the engine happens under the view lock; without
    // an owner nothing is mirrored.
    const bool mirrorX = ownerEngine_ != nullptr && ownerEngine_->GetMirrorX();
    Guard guard(viewLock_);
    staged_ = committed_;
    if (mirrorX) {
        staged_.position.x = -staged_.position.x;
        staged_.front.x = -staged_.front.x;
        staged_.top.x = -staged_.top.x;
        staged_.velocity.x = -staged_.velocity.x;
    }
}

bool CTL3DListener::IsMarkedForDelete() const {
    return markedForDelete_;
}

CTessaline* CTL3DListener::GetEngine() const {
    return ownerEngine_;
}

CTL3DEngine* CTL3DListener::Get3DEngine() const {
    return parent3DEngine_;
}

void CTL3DListener::GetStagedOrientation(float* frontX, float* frontY, float* frontZ, float* topX,
                                         float* topY, float* topZ) const {
    Guard guard(viewLock_);
    Store(staged_.front, frontX, frontY, frontZ);
    Store(staged_.top, topX, topY, topZ);
}

// Position and orientation are read under separate locks, so an Apply between the two calls can
// give values of different commits.
void CTL3DListener::GetStagedPosition(float* x, float* y, float* z) const {
    Guard guard(viewLock_);
    Store(staged_.position, x, y, z);
}
