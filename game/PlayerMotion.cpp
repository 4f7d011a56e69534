#include "game/PlayerMotion.h"

int GravityOn = 1;
int ContactTestsOn = 1;
int PlayerOnFloor = 0;
float Gravity = kDefaultGravity;
int PreviousFloorMaterial = 0;
std::uint64_t PlayerCollisionTests = 0;

void MovePlayer(PlayerRecord* /*player*/, float /*dt*/) {}

platform::scene::CollisionTriangle*
CollideWallTriangle(platform::scene::Intersection* /*intersection*/,
                    platform::scene::CollisionTriangle* triangle, float /*distance*/,
                    void* /*data*/) {
    return triangle;
}

platform::scene::CollisionTriangle* TestFloorTriangle(
    platform::scene::Intersection* /*intersection*/, platform::scene::WorldSector* /*sector*/,
    platform::scene::CollisionTriangle* triangle, float /*distance*/, void* /*data*/) {
    return triangle;
}

float PointTriangleDistance(const platform::scene::Vector3 /*corners*/[3],
                            platform::scene::Vector3 /*normal*/,
                            platform::scene::Vector3* /*point*/) {
    return 0.0f;
}
