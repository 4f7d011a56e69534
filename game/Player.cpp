/*
 * Creates and places the player and records what it has been asked to do. Placing builds the
 * frame's axes from a start point and then derives the global tilt and heading from them. Requests
 * do not move anything here: each sets a bit and usually a value in MotionRequests, which
 * MovePlayer reads later.
 */
#include "game/Player.h"

#include "game/records.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <cmath>
#include <new>

using platform::scene::Matrix;
using platform::scene::Vector3;

PlayerRecord* Player = nullptr;
Vector3 PlayerVelocity;
float PlayerHeading = 0.0f;
float PlayerTilt = 0.0f;
MotionRequestSet MotionRequests;

const StartPoint StartPointTable[kStartPointCount] = {
    {{-10.8f, 1.0f, 17.3f}, {0.9f, 0.0f, -0.014f}},  {{-9.2f, -4.5f, 3.0f}, {0.9f, 0.0f, -0.014f}},
    {{-0.6f, 2.5f, -7.3f}, {-0.35f, -0.4f, -0.85f}}, {{-10.0f, -10.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{64.7f, 10.4f, 47.8f}, {68.7f, 10.4f, 47.8f}},
};

namespace {

// The single-precision pi the view angles are computed with.
constexpr float kPi = 3.1415927f;

// The bit says that a request is active and the value how strong it is. A repeated request
// replaces the value instead of adding to it.
void SetRequest(std::uint32_t bit, float* value, float speed) {
    MotionRequests.bits |= bit;
    if (value != nullptr) {
        *value = speed;
    }
}

// The old value stays behind, so readers must test the bit first.
void ClearRequest(std::uint32_t bit) {
    MotionRequests.bits &= ~bit;
}

} // namespace

PlayerRecord* CreatePlayer() {
    auto* player = new (std::nothrow) PlayerRecord;
    if (player == nullptr) {
        return nullptr;
    }
    player->frame = new (std::nothrow) platform::scene::Frame;
    if (player->frame == nullptr) {
        // The record is released when its frame cannot be made, so the caller gets a complete
        // player or null.
        delete player;
        return nullptr;
    }
    player->eyeOffset = {0.0f, 0.0f, 0.0f};
    return player;
}

void DestroyPlayer(PlayerRecord* player) {
    if (player == nullptr) {
        return;
    }
    delete player->frame;
    delete player;
}

int PlacePlayerAtStart(PlayerRecord* player, int index) {
    // The cast turns a negative index into a large number, so one comparison rejects both ends.
    if (player == nullptr || static_cast<unsigned>(index) >= kStartPointCount) {
        return 0;
    }
    if (player->frame == nullptr) {
        return 0;
    }
    const StartPoint& start = StartPointTable[index];
    Matrix& m = player->frame->GetMatrix();
    // The first right vector is the world's up crossed with the view, so it is level. For the view
    // (0, 0, 1) it is (1, 0, 0), and up becomes (0, 1, 0).
    m.at = start.view;
    // A view straight up or down leaves no horizontal right vector; the kit's normalise keeps a
    // zero vector zero instead of making it NaN.
    m.right = Vector3{m.at.z, 0.0f, -m.at.x};
    platform::scene::Normalize(&m.right);
    m.up = platform::scene::Cross(m.at, m.right);
    platform::scene::Normalize(&m.up);
    // Up has length 1 here, so right takes the length of the stored view, about 0.9 for start
    // point 0.
    m.right = platform::scene::Cross(m.up, m.at);
    const Vector3 origin = WalkWorld != nullptr ? WalkWorld->GetOrigin() : Vector3{};
    m.pos = start.offset + origin;
    // The matrix was edited in place, so the frame has to be marked before its objects are
    // updated.
    player->frame->MarkChanged();
    player->frame->UpdateObjects();
    ComputeViewAngles(m);
    return 1;
}

void ComputeViewAngles(const Matrix& matrix) {
    ViewAnglesOf(matrix.at, &PlayerTilt, &PlayerHeading);
}

// Start point 0 looks along (0.9, 0, -0.014): its dot with up is 0, so the tilt is 0, and its
// level part gives a heading of about 90.9.
void ViewAnglesOf(Vector3 at, float* tilt, float* heading) {
    const Vector3 worldUp{0.0f, 1.0f, 0.0f};
    // Rounding or an unnormalised view can push the dot outside -1..1, where acos would return
    // NaN.
    const float d = std::clamp(platform::scene::Dot(at, worldUp), -1.0f, 1.0f);
    *tilt = 90.0f - std::acos(d) * 180.0f / kPi;
    // A vertical view has no horizontal part; the kit's normalise keeps it zero, not NaN.
    Vector3 h = at - d * worldUp;
    platform::scene::Normalize(&h);
    const float e = std::clamp(h.z, -1.0f, 1.0f);
    *heading = std::acos(e) * 180.0f / kPi;
    // acos yields only 0..180, so the sign of x tells the two sides apart. A straight vertical
    // unit view ends with heading 90.
    if (h.x < 0.0f) {
        *heading = -*heading;
    }
}

void ResetPlayerVelocity(PlayerRecord* /*player*/) {
    PlayerVelocity = {0.0f, 0.0f, 0.0f};
}

// The pointer leads into the live matrix: it is valid only while the frame exists, and writing
// through it does not mark the frame as changed.
Vector3* GetPlayerPosition(PlayerRecord* player) {
    if (player == nullptr || player->frame == nullptr) {
        return nullptr;
    }
    return &player->frame->GetMatrix().pos;
}

// A speed of 0 still leaves the request active; only StopWalking clears its bit. The turn, tilt
// and strafe pairs work the same way.
void SetWalkSpeed(PlayerRecord* /*player*/, float speed) {
    SetRequest(kRequestWalk, &MotionRequests.walk, speed);
}
void StopWalking(PlayerRecord* /*player*/) {
    ClearRequest(kRequestWalk);
}
void SetTurnSpeed(PlayerRecord* /*player*/, float rate) {
    SetRequest(kRequestTurn, &MotionRequests.turn, rate);
}
void StopTurning(PlayerRecord* /*player*/) {
    ClearRequest(kRequestTurn);
}
void SetTiltSpeed(PlayerRecord* /*player*/, float rate) {
    SetRequest(kRequestTilt, &MotionRequests.tilt, rate);
}
void StopTilting(PlayerRecord* /*player*/) {
    ClearRequest(kRequestTilt);
}
void SetStrafeSpeed(PlayerRecord* /*player*/, float speed) {
    SetRequest(kRequestStrafe, &MotionRequests.strafe, speed);
}
void StopStrafing(PlayerRecord* /*player*/) {
    ClearRequest(kRequestStrafe);
}
// This and the requests below have no stop call, because MovePlayer clears them after one frame.
void PushForward(PlayerRecord* /*player*/, float speed) {
    SetRequest(kRequestForwardPush, &MotionRequests.forwardPush, speed);
}
void PushSideways(PlayerRecord* /*player*/, float speed) {
    SetRequest(kRequestSidewaysPush, &MotionRequests.sidewaysPush, speed);
}
void TurnOnce(PlayerRecord* /*player*/, float rate) {
    SetRequest(kRequestTurnOnce, &MotionRequests.turnOnce, rate);
}
void TiltOnce(PlayerRecord* /*player*/, float rate) {
    SetRequest(kRequestTiltOnce, &MotionRequests.tiltOnce, rate);
}
// A jump has no strength, so null leaves every stored value alone.
void RequestJump(PlayerRecord* /*player*/) {
    SetRequest(kRequestJump, nullptr, 0.0f);
}
