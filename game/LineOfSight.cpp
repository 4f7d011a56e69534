#include "game/LineOfSight.h"

int UpdateReverbPairSight(platform::scene::Camera* /*camera*/, float /*frameTime*/) {
    return 0;
}

int HasLineOfSight(int /*pairIndex*/, platform::scene::Camera* /*camera*/) {
    return 1;
}

platform::scene::CollisionTriangle*
LineHitCallback(platform::scene::Intersection* /*intersection*/,
                platform::scene::WorldSector* /*sector*/,
                platform::scene::CollisionTriangle* /*triangle*/, float /*distance*/, void* data) {
    *static_cast<int*>(data) = 1;
    return nullptr;
}
