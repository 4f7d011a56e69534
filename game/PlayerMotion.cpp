/*
 * Each frame's motion is cut into sub-steps that move the player first, then test the new position
 * against cars, sector and world, and only then turn requests, damping, stairs and gravity into
 * the speed for the next sub-step. The tests and their triangle callbacks exchange results through
 * a ContactRecord, but the callbacks also read PlayerVelocity, gSectorTest and gTestedCarMatrix,
 * so these must be right before a test starts. The floor material and the speed stay in globals
 * and steer the following sub-step. Turning comes once, after the last sub-step.
 */
#include "game/PlayerMotion.h"

#include "game/Energy.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "platform/scene/World.h"

#include <cmath>

using platform::scene::CollisionTriangle;
using platform::scene::Cross;
using platform::scene::Dot;
using platform::scene::Intersection;
using platform::scene::IntersectionType;
using platform::scene::Matrix;
using platform::scene::Vector3;

int GravityOn = 1;
int ContactTestsOn = 1;
int PlayerOnFloor = 0;
float Gravity = kDefaultGravity;
// May stay behind FloorMaterial for many sub-steps: a stairs pair matches only while this still
// holds the floor the player came from.
int PreviousFloorMaterial = 0;
int SectorFound = 0;
std::uint64_t PlayerCollisionTests = 0;

namespace {

// Set only while the sector test runs: the triangle callback then keeps every triangle.
int gSectorTest = 0;
// The world matrix of the car whose triangles the car test reports.
Matrix gTestedCarMatrix;

constexpr float kRadiusSquared = kPlayerRadius * kPlayerRadius;
// Floors on which no car is tested.
constexpr int kCarFreeFloors[] = {78, 82, 98};

bool IsCarFreeFloor(int material) {
    for (int m : kCarFreeFloors) {
        if (m == material) {
            return true;
        }
    }
    return false;
}

// --- Stairs rules -------------------------------------------------------------------------------

constexpr float kGravityUnchanged = -1.0f;

// What one column of a stairs row does.
struct StairsEffect {
    float gravity; // kGravityUnchanged leaves Gravity as it is
    float walkSpeed;
    bool rememberFloor; // PreviousFloorMaterial = the current floor
    bool nudgeForward;  // F = F + 0.00001 x at
};

struct FloorPair {
    int previous;
    int current;
};

// pairCount is written by hand and bounds the search through pairs, so it must change together
// with its table.
struct StairsRule {
    const FloorPair* pairs;
    int pairCount;
    StairsEffect inContact;
    StairsEffect noContact;
};

constexpr FloorPair kSteepStairs[] = {
    {75, 84},  {69, 85},  {69, 87},  {69, 86},  {61, 86},   {61, 87},
    {61, 100}, {61, 102}, {61, 60},  {61, 59},  {61, 107},  {61, 108},
    {61, 105}, {95, 108}, {61, 110}, {61, 103}, {106, 107},
};
constexpr FloorPair kShallowStairs[] = {{93, 94}, {9, 53}, {62, 51}, {24, 51}, {63, 51}, {52, 50}};
constexpr FloorPair kStepStairs[] = {{16, 15}};
constexpr FloorPair kSlowStairs[] = {{39, 50}, {70, 94}, {11, 52}, {11, 53}, {52, 53}, {18, 51}};
// Reached from a floor that no other table pairs with these. Going from 10 to 94, the default
// effect remembers 94, and the next sub-step finds the pair 94, 94 here.
constexpr FloorPair kOnStairs[] = {{94, 94}, {53, 53}, {51, 51}, {50, 50}};

constexpr StairsEffect kSlowEffect{kGravityUnchanged, 0.35f, false, true};
constexpr StairsEffect kDefaultStairsEffect{kDefaultGravity, 0.9f, true, false};

// With 75 remembered and floor 84 touched, the first row sets gravity to 0.1 and keeps 75, so the
// pair goes on matching. The first sub-step without contact restores 9.81 and remembers 84; the
// pair 84, 84 is in no table, so the default follows.
constexpr StairsRule kStairsRules[] = {
    {kSteepStairs, 17, {0.1f, 0.9f, false, false}, {kDefaultGravity, 0.9f, true, false}},
    {kShallowStairs, 6, {0.04f, 1.0f, false, false}, {kDefaultGravity, 0.9f, false, false}},
    {kStepStairs, 1, {0.12f, 0.9f, false, false}, {kDefaultGravity, 0.9f, false, false}},
    {kSlowStairs, 6, kSlowEffect, kSlowEffect},
    {kOnStairs, 4, {0.07f, 1.2f, false, false}, {kDefaultGravity, 0.9f, false, false}},
};
static_assert(sizeof(kSteepStairs) / sizeof(kSteepStairs[0]) == 17);

// The first matching row wins, so a pair listed in two tables would take the effect of the earlier
// one.
const StairsEffect& StairsEffectFor(int previous, int current, bool contact) {
    for (const StairsRule& rule : kStairsRules) {
        for (int i = 0; i < rule.pairCount; ++i) {
            if (rule.pairs[i].previous == previous && rule.pairs[i].current == current) {
                return contact ? rule.inContact : rule.noContact;
            }
        }
    }
    return kDefaultStairsEffect;
}

void ApplyStairsRules(bool contact, Vector3* forward, Vector3 at) {
    const StairsEffect& effect = StairsEffectFor(PreviousFloorMaterial, FloorMaterial, contact);
    if (effect.gravity != kGravityUnchanged) {
        Gravity = effect.gravity;
    }
    SetGameWalkSpeed(effect.walkSpeed);
    if (effect.rememberFloor) {
        PreviousFloorMaterial = FloorMaterial;
    }
    if (effect.nudgeForward) {
        *forward = *forward + 0.00001f * at;
    }
}

// --- Sphere tests -------------------------------------------------------------------------------

Intersection SphereAt(Vector3 centre, float radius) {
    Intersection is;
    is.type = IntersectionType::Sphere;
    is.sphere.center = centre;
    is.sphere.radius = radius;
    return is;
}

void TestWorldSphere(platform::scene::World* world, Vector3 centre, float radius,
                     ContactRecord* record) {
    // Counts spheres, not triangles: a sub-step adds one for the sector, two for wall and floor,
    // and one for each car in reach that has an atomic.
    ++PlayerCollisionTests;
    Intersection is = SphereAt(centre, radius);
    platform::scene::CollisionWorldForAllIntersections(world, &is, TestFloorTriangle, record);
}

bool RemarkPlaying() {
    return CollisionClump != nullptr && IsSlotPlaying(CollisionClump, 0);
}

void PutRemarkSpeakerAt(Vector3 point) {
    if (CollisionClump == nullptr || CollisionClump->GetFrame() == nullptr) {
        return;
    }
    CollisionClump->GetFrame()->Translate(point, platform::scene::CombineOp::Replace);
    CollisionClump->GetFrame()->UpdateObjects();
}

Vector3 ClumpWorldPosition(const platform::scene::Clump* clump) {
    return clump->GetFrame()->GetWorldMatrix().pos;
}

// Step 3 of a sub-step for one car.
void TestCar(const Car& car, Vector3 position) {
    // A cheap test before the triangle test: the three axis distances must add up to less than
    // 6.15. A car without a clump or frame counts as out of reach.
    const bool inReach = [&] {
        if (car.clump == nullptr || car.clump->GetFrame() == nullptr) {
            return false;
        }
        const Vector3 d = position - ClumpWorldPosition(car.clump);
        return std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) < kCarReach;
    }();
    if (!inReach) {
        // A distant car switches gravity and the contact tests back on only while the player is
        // off the floor; a hit below does so in either case.
        if (PlayerOnFloor == 0) {
            GravityOn = ContactTestsOn = 1;
        }
        return;
    }
    const Vector3 centre{position.x, position.y - kFootOffset, position.z};
    ContactRecord record;
    if (car.atomic != nullptr) {
        ++PlayerCollisionTests;
        // The callback reads this matrix to bring the car's triangles into world space, where the
        // sphere is, so it must be set before the test runs.
        gTestedCarMatrix =
            car.atomic->GetFrame() != nullptr ? car.atomic->GetFrame()->GetWorldMatrix() : Matrix{};
        Intersection is = SphereAt(centre, kPlayerRadius);
        platform::scene::CollisionAtomicForAllIntersections(car.atomic, &is, CollideWallTriangle,
                                                            &record);
    }
    // The record starts at exactly the squared radius, so an untouched record, also that of a car
    // without an atomic, counts as no hit.
    if (!(record.bestSquared < kRadiusSquared)) {
        return;
    }
    const Vector3 n = platform::scene::Normalized(centre - record.closest);
    const float vn = Dot(PlayerVelocity, n);
    GravityOn = ContactTestsOn = 1;
    // While a remark still plays, a car hit changes neither the speed nor the energy. A wall hit
    // differs: it still pushes the player back.
    if (RemarkPlaying()) {
        return;
    }
    // Replaces the speed along n by kCarBounce and keeps the rest: with vn = -3, 8 n is added and
    // the speed along n becomes 5.
    PlayerVelocity = PlayerVelocity - (vn - kCarBounce) * n;
    PutRemarkSpeakerAt(record.closest);
    ApplyCollisionEnergy(kHitCar, ReadAppTimer());
}

// Steps 2 to 12 of MovePlayer: one sub-step of dt seconds; kick adds the jump's upward speed.
void SubStep(platform::scene::Frame* frame, float dt, bool kick) {
    // Set by the wall and floor tests only; a car hit does not count as contact for damping and
    // stairs.
    bool contact = false;
    Matrix& m = frame->GetMatrix();
    m.pos = m.pos + PlayerVelocity * dt;

    // This is the floor found by an earlier sub-step, since the floor test comes further down.
    if (!IsCarFreeFloor(FloorMaterial)) {
        TestCar(Cars[1], m.pos);
        TestCar(Cars[2], m.pos);
    }

    {
        ContactRecord record;
        // The flag must be cleared before the wall test, or that test would also keep triangles
        // the player moves away from. If no triangle with a valid material is touched, SectorFound
        // and so CurrentSector keep their last value.
        gSectorTest = 1;
        TestWorldSphere(SectorWorld, m.pos, kSectorRadius, &record);
        gSectorTest = 0;
        CurrentSector = SectorFound;
    }

    // With the tests off, the position stays as moved, and PlayerOnFloor and FloorMaterial keep
    // their old values.
    if (ContactTestsOn != 0) {
        Vector3 centre = m.pos;
        ContactRecord wall;
        TestWorldSphere(CollisionWorld, centre, kPlayerRadius, &wall);
        if (wall.bestSquared < kRadiusSquared) {
            Vector3 n = centre - wall.closest;
            // Only the remark and the energy wait for the last remark to end; a wall stops the
            // player on every hit.
            if (!RemarkPlaying()) {
                PutRemarkSpeakerAt(wall.closest);
                ApplyCollisionEnergy(kHitWall, ReadAppTimer());
            }
            platform::scene::Normalize(&n);
            // A fixed step of 0.25, whatever the depth: a gap of 0.6 becomes 0.85.
            centre = centre + kWallStep * n;
            const float vn = Dot(PlayerVelocity, n);
            // Removes only the part of the speed that points into the wall, so the player slides
            // along it: speed (3, 0, -4) against normal (0, 0, 1) leaves (3, 0, 0).
            if (vn < 0.0f) {
                PlayerVelocity = PlayerVelocity - vn * n;
            }
            contact = true;
        }
        m.pos = centre;

        // The floor test starts from the position and speed that the wall test has already
        // corrected; its callback reads that speed.
        Vector3 foot{m.pos.x, m.pos.y - kFootOffset, m.pos.z};
        ContactRecord floor;
        TestWorldSphere(CollisionWorld, foot, kPlayerRadius, &floor);
        if (floor.bestSquared < kRadiusSquared) {
            FloorMaterial = floor.material;
            const Vector3 n = platform::scene::Normalized(foot - floor.closest);
            const float vn = Dot(PlayerVelocity, n);
            if (vn < 0.0f) {
                PlayerVelocity = PlayerVelocity - vn * n;
            }
            // Lifts the sphere until it just touches: at a distance of 0.6 it moves 0.15 along n,
            // unlike the fixed step at a wall.
            foot = foot + (kPlayerRadius - std::sqrt(floor.bestSquared)) * n;
            contact = true;
            PlayerOnFloor = 1;
        } else {
            PlayerOnFloor = 0;
        }
        m.pos = Vector3{foot.x, foot.y + kFootOffset, foot.z};
    }

    // Splits the speed into parts along the view, to the side and the remainder, because each is
    // driven and damped differently. The parts add up to the speed again.
    const Vector3 v = PlayerVelocity;
    const float a = Dot(v, m.at);
    Vector3 forward = a * m.at;
    const float s = Dot(v, m.right);
    Vector3 side = s * m.right;
    Vector3 rest = v - forward - side;

    const std::uint32_t bits = MotionRequests.bits;
    const float forwardSpeeds[] = {(bits & kRequestWalk) != 0 ? MotionRequests.walk : 0.0f,
                                   (bits & kRequestForwardPush) != 0 ? MotionRequests.forwardPush
                                                                     : 0.0f};
    const bool forwardAsked[] = {(bits & kRequestWalk) != 0, (bits & kRequestForwardPush) != 0};
    // Both requests are checked against the speed measured before either acts. At 15 or more
    // nothing is added in either direction. A walk of 10 over 0.01 s adds 10 x 8 x 0.01 = 0.8.
    for (int i = 0; i < 2; ++i) {
        if (forwardAsked[i] && std::fabs(a) < kSpeedLimit) {
            forward = forward + (forwardSpeeds[i] * kWalkAcceleration * dt) * m.at;
        }
    }
    const float sideSpeeds[] = {MotionRequests.strafe, MotionRequests.sidewaysPush};
    const bool sideAsked[] = {(bits & kRequestStrafe) != 0, (bits & kRequestSidewaysPush) != 0};
    for (int i = 0; i < 2; ++i) {
        if (sideAsked[i] && std::fabs(s) < kSpeedLimit) {
            side = side + (sideSpeeds[i] * kWalkAcceleration * dt) * m.right;
        }
    }

    // In the air the speed is not damped. The power of dt makes damping independent of the number
    // of sub-steps: over 0.5 s in contact, a forward speed of 10 falls to about 1.41.
    if (contact || ContactTestsOn == 0) {
        forward = forward * std::pow(kForwardDamping, dt);
        side = side * std::pow(kOtherDamping, dt);
        rest = rest * std::pow(kOtherDamping, dt);
    }

    // Must come before gravity is applied below, so that a gravity set here acts in the same
    // sub-step.
    ApplyStairsRules(contact, &forward, m.at);

    // Added after damping and not scaled by dt, so the full 0.6 acts. A rising player moves away
    // from the floor, whose triangles the callback then skips.
    if (kick) {
        rest.y += kJumpKick;
    }
    Vector3 next = forward + side + rest;
    // The downward speed left here is what lets the next floor test find the floor: the callback
    // ignores triangles the player does not move against, so a player with no speed would touch
    // nothing.
    if (GravityOn != 0) {
        next.y -= Gravity * dt;
    }
    PlayerVelocity = next;
}

// The number of sub-steps for one frame: none moves the sphere more than the sub-step size
// (sum of the axis distances), and a long frame is cut into at most kMaxSubSteps.
int SubStepCount(float dt) {
    const double travel =
        static_cast<double>(dt) *
        (std::fabs(PlayerVelocity.x) + std::fabs(PlayerVelocity.y) + std::fabs(PlayerVelocity.z));
    // Sub-step size is about 0.1326. Axis speeds adding up to 8 over 0.05 s give a travel of 0.4,
    // or 3.02 steps, so 4 sub-steps.
    const double steps = travel / (static_cast<double>(kPlayerRadius) * kSubStepFactor);
    if (!(steps < kMaxSubSteps - 1)) { // also NaN and infinity
        return kMaxSubSteps;
    }
    // A negative frame time still gets one sub-step, as the caller divides by the count.
    if (steps < 0.0) {
        return 1;
    }
    return static_cast<int>(steps) + 1;
}

// Steps 13 and 14: turning with the whole frame time.
void Turn(platform::scene::Frame* frame, float dt) {
    const std::uint32_t bits = MotionRequests.bits;
    constexpr std::uint32_t kTurnBits =
        kRequestTurn | kRequestTurnOnce | kRequestTilt | kRequestTiltOnce;
    if ((bits & kRequestTurn) != 0) {
        PlayerHeading += MotionRequests.turn * kTurnFactor * dt;
    }
    if ((bits & kRequestTurnOnce) != 0) {
        PlayerHeading += MotionRequests.turnOnce * kTurnFactor * dt;
    }
    if ((bits & kRequestTilt) != 0) {
        PlayerTilt += MotionRequests.tilt * kTurnFactor * dt;
    }
    if ((bits & kRequestTiltOnce) != 0) {
        // The one-frame tilt is subtracted while the held tilt is added, so equal values tilt in
        // opposite directions.
        PlayerTilt -= MotionRequests.tiltOnce * kTurnFactor * dt;
    }
    if ((bits & kTurnBits) == 0) {
        return;
    }
    if (PlayerTilt > kTiltLimit) {
        PlayerTilt = kTiltLimit;
    } else if (PlayerTilt < -kTiltLimit) {
        PlayerTilt = -kTiltLimit;
    }
    // One wrap is enough for a turn of up to 360 degrees per frame: 190 becomes -170.
    if (PlayerHeading > 180.0f) {
        PlayerHeading -= 360.0f;
    } else if (PlayerHeading < -180.0f) {
        PlayerHeading += 360.0f;
    }
    // The first rotation replaces the whole matrix, so the position is saved and put back last.
    // Tilt must come before heading, or the tilt would be about the world's x axis instead of the
    // player's own. Rebuilding from the two angles also keeps rounding errors from piling up in
    // the pose.
    const Vector3 position = frame->GetMatrix().pos;
    frame->Rotate({1.0f, 0.0f, 0.0f}, -PlayerTilt, platform::scene::CombineOp::Replace);
    frame->Rotate({0.0f, 1.0f, 0.0f}, PlayerHeading, platform::scene::CombineOp::Postcombine);
    frame->Translate(position, platform::scene::CombineOp::Postcombine);
}

} // namespace

void MovePlayer(PlayerRecord* player, float dt) {
    if (player == nullptr || player->frame == nullptr) {
        return;
    }
    const int n = SubStepCount(dt);
    const float subDt = dt / static_cast<float>(n);
    // A jump is one kick per request: in the first sub-step only, or a long frame, cut into more
    // sub-steps, would jump higher.
    const bool jump = (MotionRequests.bits & kRequestJump) != 0;
    for (int i = 0; i < n; ++i) {
        SubStep(player->frame, subDt, jump && i == 0);
    }
    Turn(player->frame, dt);
    // Clears the bits only; the stored values stay but are not used until their bit is set again.
    // This must follow Turn, which still reads the one-frame turns.
    MotionRequests.bits &= ~kOneFrameRequests;
    player->frame->UpdateObjects();
}

CollisionTriangle* CollideWallTriangle(Intersection* intersection, CollisionTriangle* triangle,
                                       float /*distance*/, void* data) {
    if (intersection == nullptr || triangle == nullptr || data == nullptr) {
        return triangle;
    }
    Vector3 corners[3];
    for (int i = 0; i < 3; ++i) {
        if (triangle->vertices[i] == nullptr) {
            return triangle;
        }
        corners[i] = platform::scene::TransformPoint(*triangle->vertices[i], gTestedCarMatrix);
    }
    const Vector3 normal = platform::scene::TransformVector(triangle->normal, gTestedCarMatrix);
    // Faces the player moves away from or along are skipped, so a car surface is hit from its
    // front only.
    if (Dot(PlayerVelocity, normal) >= 0.0f) {
        return triangle;
    }
    auto* record = static_cast<ContactRecord*>(data);
    Vector3 p = intersection->sphere.center;
    const float d2 = PointTriangleDistance(corners, normal, &p);
    if (d2 < record->bestSquared) {
        record->closest = p;
        record->normal = normal;
        record->bestSquared = d2;
        record->material = 25;
    }
    return triangle;
}

CollisionTriangle* TestFloorTriangle(Intersection* intersection,
                                     platform::scene::WorldSector* sector,
                                     CollisionTriangle* triangle, float /*distance*/, void* data) {
    if (intersection == nullptr || triangle == nullptr || data == nullptr) {
        return triangle;
    }
    // The sector test takes triangles whatever the player's direction, so it also works for a
    // player at rest.
    if (!(Dot(PlayerVelocity, triangle->normal) < 0.0f || gSectorTest != 0)) {
        return triangle;
    }
    Vector3 corners[3];
    for (int i = 0; i < 3; ++i) {
        if (triangle->vertices[i] == nullptr) {
            return triangle;
        }
        corners[i] = *triangle->vertices[i];
    }
    auto* record = static_cast<ContactRecord*>(data);
    Vector3 p = intersection->sphere.center;
    const float d2 = PointTriangleDistance(corners, triangle->normal, &p);
    if (d2 < record->bestSquared || gSectorTest != 0) {
        record->closest = p;
        record->normal = triangle->normal;
        record->bestSquared = d2;
        // Without a sector the material is -1, which the check below keeps out of SectorFound.
        record->material = sector != nullptr ? sector->GetPolygonMaterial(triangle->index) : -1;
        if (gSectorTest != 0 && record->material >= 0) {
            SectorFound = record->material;
        }
    }
    return triangle;
}

namespace {

float Axis(Vector3 v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

float PointTriangleDistance(const Vector3 corners[3], Vector3 n, Vector3* point) {
    const Vector3 p0 = *point;
    // Signed distance along n from the point to the plane; n must have length 1. For a plane
    // through the origin with normal (0, 1, 0), the point (1, 2, 3) gives d = -2 and p = (1, 0,
    // 3).
    const float d = Dot(n, corners[0]) - Dot(n, *point);
    Vector3 p = *point + d * n;

    // The two axes left when the axis of the largest normal component is dropped; among equal
    // components x is dropped before y, y before z.
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    int axisA = 0;
    int axisB = 0;
    if (ax >= ay && ax >= az) {
        if (ay >= az) {
            axisA = 2;
            axisB = 1;
        } else {
            axisA = 1;
            axisB = 2;
        }
    } else if (ay >= az) {
        axisA = 2;
        axisB = 0;
    } else {
        axisA = 1;
        axisB = 0;
    }
    auto A = [&](Vector3 v) { return Axis(v, axisA); };
    auto B = [&](Vector3 v) { return Axis(v, axisB); };
    const Vector3& c0 = corners[0];
    const Vector3& c1 = corners[1];
    const Vector3& c2 = corners[2];
    // Its sign tells which way round the corners run in the two chosen axes, so the edge tests
    // work for either order.
    const float winding = (B(c2) - B(c0)) * (A(c1) - A(c0)) - (A(c2) - A(c0)) * (B(c1) - B(c0));

    // The corner two outside edges share: edges 0 and 1 meet at c1, 1 and 2 at c2, 0 and 2 at c0.
    constexpr int kSharedCorner[3][3] = {{-1, 1, 0}, {1, -1, 2}, {0, 2, -1}};
    int firstOutside = -1;
    for (int e = 0; e < 3; ++e) {
        const Vector3& ci = corners[e];
        const Vector3& cj = corners[(e + 1) % 3];
        const float w = (B(p) - B(ci)) * (A(cj) - A(ci)) - (A(p) - A(ci)) * (B(cj) - B(ci));
        // Same sign as the winding means inside this edge.
        if (std::signbit(w) == std::signbit(winding)) {
            continue;
        }
        if (firstOutside < 0) {
            firstOutside = e;
            // m lies in the plane at right angles to the edge, so p moves onto the edge's line;
            // later edges test the moved p. With corners (0, 0, 0), (4, 0, 0), (0, 0, 4) and the
            // point (2, 1, -3), p goes from (2, 0, -3) to (2, 0, 0), and the squared distance is 1
            // + 9 = 10.
            const Vector3 m = Cross(cj - ci, n);
            const float mm = Dot(m, m);
            // A degenerate edge gives no line to move onto.
            if (mm > 0.0f) {
                p = p + ((Dot(ci, m) - Dot(p, m)) / mm) * m;
            }
            continue;
        }
        // For the point (-2, 1, -3) and the same corners, edge 0 moves p to (-2, 0, 0), edge 2
        // then finds it outside too, and p becomes corner 0. The -1 entries are not reached, as e
        // is past firstOutside here.
        p = corners[kSharedCorner[firstOutside][e]];
        break;
    }
    *point = p;
    if (firstOutside < 0) {
        return d * d;
    }
    // Measured from the original point, so it includes both the height over the plane and the
    // shift within it.
    const Vector3 off = p - p0;
    return Dot(off, off);
}
