#include "platform/scene/Collision.h"

#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ps = platform::scene;

namespace {

// What a callback saw of one reported triangle.
struct Reported {
    int sector;
    int index;
    int material;
    ps::Vector3 normal;
    float distance;
};

struct Recording {
    ps::World* world = nullptr;
    std::vector<Reported> hits;
    std::size_t stopAfter = 0; // 0: never stop
};

Recording MakeRecording(ps::World* world) {
    Recording r;
    r.world = world;
    return r;
}

ps::CollisionTriangle* RecordWorldHit(ps::Intersection*, ps::WorldSector* sector,
                                      ps::CollisionTriangle* triangle, float distance, void* data) {
    auto* r = static_cast<Recording*>(data);
    int sectorIndex = -1;
    for (int i = 0; i < r->world->NumSectors(); ++i) {
        if (r->world->sectors[static_cast<std::size_t>(i)].get() == sector) {
            sectorIndex = i;
        }
    }
    r->hits.push_back({sectorIndex, triangle->index, sector->GetPolygonMaterial(triangle->index),
                       triangle->normal, distance});
    return r->stopAfter != 0 && r->hits.size() == r->stopAfter ? nullptr : triangle;
}

ps::CollisionTriangle* RecordAtomicHit(ps::Intersection*, ps::CollisionTriangle* triangle,
                                       float distance, void* data) {
    static_cast<Recording*>(data)->hits.push_back(
        {0, triangle->index, 0, triangle->normal, distance});
    return triangle;
}

std::unique_ptr<ps::World> BuildWorld(const char* description) {
    scenebuilder::SceneBuilder builder;
    std::string error;
    EXPECT_TRUE(builder.Parse(description, &error)) << error;
    return std::unique_ptr<ps::World>(builder.MakeWorld());
}

// A floor of material 7 (triangles 0 and 1) and a wall of material 9 along z = 5 facing -z
// (triangles 2 and 3; triangle 2 above the diagonal from (0, 0) to (10, 3)).
constexpr const char* kCorner = R"(world
floor 0 0 10 10 0 7
wall 0 5 10 5 0 3 9
)";

ps::Intersection SphereAt(ps::Vector3 centre, float radius) {
    ps::Intersection i;
    i.type = ps::IntersectionType::Sphere;
    i.sphere = {centre, radius};
    return i;
}

ps::Intersection LineFrom(ps::Vector3 start, ps::Vector3 end) {
    ps::Intersection i;
    i.type = ps::IntersectionType::Line;
    i.line = {start, end};
    return i;
}

void ExpectHit(const Reported& hit, int index, int material, ps::Vector3 normal, float distance) {
    EXPECT_EQ(hit.index, index);
    EXPECT_EQ(hit.material, material);
    EXPECT_NEAR(hit.normal.x, normal.x, 1e-6f);
    EXPECT_NEAR(hit.normal.y, normal.y, 1e-6f);
    EXPECT_NEAR(hit.normal.z, normal.z, 1e-6f);
    EXPECT_NEAR(hit.distance, distance, 1e-5f);
}

TEST(WorldCollisionTest, SphereReportsEveryTouchedTriangleInIndexOrder) {
    auto world = BuildWorld(kCorner);
    Recording r = MakeRecording(world.get());
    ps::Intersection sphere = SphereAt({2.0f, 0.5f, 5.5f}, 1.0f);
    ASSERT_EQ(ps::CollisionWorldForAllIntersections(world.get(), &sphere, RecordWorldHit, &r),
              world.get());
    ASSERT_EQ(r.hits.size(), 3u);
    // Floor triangle 0 lies under the centre; wall triangle 3 in front of it; wall triangle 2
    // is reached across its diagonal edge.
    float acrossEdge = std::sqrt(0.25f + (0.1f * 0.1f) / 1.09f);
    ExpectHit(r.hits[0], 0, 7, {0, 1, 0}, 0.5f);
    ExpectHit(r.hits[1], 2, 9, {0, 0, -1}, acrossEdge);
    ExpectHit(r.hits[2], 3, 9, {0, 0, -1}, 0.5f);
}

TEST(WorldCollisionTest, SphereAwayFromEverythingReportsNothing) {
    auto world = BuildWorld(kCorner);
    Recording r = MakeRecording(world.get());
    ps::Intersection sphere = SphereAt({2.0f, 1.5f, 2.0f}, 1.0f);
    ps::CollisionWorldForAllIntersections(world.get(), &sphere, RecordWorldHit, &r);
    EXPECT_TRUE(r.hits.empty());
}

TEST(WorldCollisionTest, LineReportsItsParameterAtTheHit) {
    auto world = BuildWorld(kCorner);
    struct Case {
        ps::Vector3 start, end;
        int index;
        int material;
        ps::Vector3 normal;
        float t;
    } cases[] = {
        {{2, 2, 0}, {2, 2, 10}, 2, 9, {0, 0, -1}, 0.5f}, // into the wall's upper triangle
        {{2, 2, 10}, {2, 2, 0}, 2, 9, {0, 0, -1}, 0.5f}, // and from behind it
        {{8, 5, 3}, {8, -5, 3}, 1, 7, {0, 1, 0}, 0.5f},  // down onto the floor
        {{8, 4, 3}, {8, -1, 3}, 1, 7, {0, 1, 0}, 0.8f},
    };
    for (const Case& c : cases) {
        Recording r = MakeRecording(world.get());
        ps::Intersection line = LineFrom(c.start, c.end);
        ps::CollisionWorldForAllIntersections(world.get(), &line, RecordWorldHit, &r);
        ASSERT_EQ(r.hits.size(), 1u);
        ExpectHit(r.hits[0], c.index, c.material, c.normal, c.t);
    }
    Recording r = MakeRecording(world.get());
    ps::Intersection shortLine = LineFrom({8, 5, 3}, {8, 1, 3});
    ps::CollisionWorldForAllIntersections(world.get(), &shortLine, RecordWorldHit, &r);
    EXPECT_TRUE(r.hits.empty()) << "the line ends above the floor";
}

TEST(WorldCollisionTest, SectorsComeInOrderAndANullAnswerStops) {
    // Two sectors, the second made first in space, so the index meets them out of order.
    ps::World world;
    for (float y : {1.0f, 0.0f}) {
        auto sector = std::make_unique<ps::WorldSector>();
        sector->vertices = {{-5, y, -5}, {-5, y, 5}, {5, y, 0}};
        sector->polygons.push_back({{0, 1, 2}, static_cast<std::uint16_t>(y * 10 + 1)});
        world.sectors.push_back(std::move(sector));
    }
    world.GeometryChanged();
    Recording r = MakeRecording(&world);
    ps::Intersection line = LineFrom({0, 5, 0}, {0, -5, 0});
    ps::CollisionWorldForAllIntersections(&world, &line, RecordWorldHit, &r);
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.hits[0].sector, 0);
    EXPECT_EQ(r.hits[0].material, 11);
    EXPECT_NEAR(r.hits[0].distance, 0.4f, 1e-6f);
    EXPECT_EQ(r.hits[1].sector, 1);
    EXPECT_EQ(r.hits[1].material, 1);

    Recording first = MakeRecording(&world);
    first.stopAfter = 1;
    ps::CollisionWorldForAllIntersections(&world, &line, RecordWorldHit, &first);
    EXPECT_EQ(first.hits.size(), 1u);
}

TEST(WorldCollisionTest, MissingArgumentsAnswerNull) {
    auto world = BuildWorld(kCorner);
    ps::Intersection line = LineFrom({0, 1, 0}, {0, -1, 0});
    Recording r = MakeRecording(world.get());
    EXPECT_EQ(ps::CollisionWorldForAllIntersections(nullptr, &line, RecordWorldHit, &r), nullptr);
    EXPECT_EQ(ps::CollisionWorldForAllIntersections(world.get(), nullptr, RecordWorldHit, &r),
              nullptr);
    EXPECT_EQ(ps::CollisionWorldForAllIntersections(world.get(), &line, nullptr, &r), nullptr);
    ps::World empty;
    EXPECT_EQ(ps::CollisionWorldForAllIntersections(&empty, &line, RecordWorldHit, &r), &empty);
    EXPECT_TRUE(r.hits.empty());
}

// A unit box (half size 1) turned 90 degrees about y and moved to (10, 0, 0): its model -x face
// (triangles 4 and 5) looks towards world +z.
std::unique_ptr<ps::Clump> TurnedBox() {
    scenebuilder::SceneBuilder builder;
    std::string error;
    EXPECT_TRUE(builder.Parse("clump\nbox -1 -1 -1 1 1 1 25\n", &error)) << error;
    std::unique_ptr<ps::Clump> clump(builder.MakeClump());
    clump->GetFrame()->Rotate({0, 1, 0}, 90.0f, ps::CombineOp::Replace);
    clump->GetFrame()->Translate({10, 0, 0}, ps::CombineOp::Postcombine);
    return clump;
}

TEST(AtomicCollisionTest, TestsRunInModelSpaceThroughTheFrame) {
    auto clump = TurnedBox();
    ps::Atomic* atomic = clump->GetAtomics()[0].get();
    Recording r = MakeRecording(nullptr);
    ps::Intersection sphere = SphereAt({10.0f, 0.0f, 1.5f}, 1.0f);
    ASSERT_EQ(ps::CollisionAtomicForAllIntersections(atomic, &sphere, RecordAtomicHit, &r), atomic);
    ASSERT_EQ(r.hits.size(), 2u);
    ExpectHit(r.hits[0], 4, 0, {-1, 0, 0}, 0.5f);
    ExpectHit(r.hits[1], 5, 0, {-1, 0, 0}, 0.5f);

    // A line along world -z enters that face; the hit parameter does not depend on the space.
    Recording line = MakeRecording(nullptr);
    ps::Intersection through = LineFrom({10.2f, 0.3f, 3.0f}, {10.2f, 0.3f, -3.0f});
    ps::CollisionAtomicForAllIntersections(atomic, &through, RecordAtomicHit, &line);
    ASSERT_EQ(line.hits.size(), 2u) << "in through one face and out through the opposite one";
    EXPECT_NEAR(line.hits[0].distance, 2.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(line.hits[1].distance, 4.0f / 6.0f, 1e-5f);
}

TEST(AtomicCollisionTest, AtomicsAlongALineComeInTheOrderTheyWereAdded) {
    auto near = TurnedBox();
    auto far = TurnedBox();
    far->GetFrame()->Translate({0, 0, 10}, ps::CombineOp::Postcombine);
    auto off = TurnedBox();
    off->GetFrame()->Translate({0, 50, 0}, ps::CombineOp::Postcombine);
    auto hidden = TurnedBox();
    hidden->GetAtomics()[0]->SetFlags(ps::kAtomicRender); // not tested for collisions
    ps::World world;
    world.AddClump(far.get());
    world.AddClump(off.get());
    world.AddClump(near.get());
    world.AddClump(hidden.get());
    struct Seen {
        std::vector<ps::Atomic*> atomics;
        std::vector<float> distances;
    } seen;
    auto record = [](ps::Intersection*, ps::WorldSector* sector, ps::Atomic* atomic, float distance,
                     void* data) -> ps::Atomic* {
        EXPECT_EQ(sector, nullptr);
        auto* s = static_cast<Seen*>(data);
        s->atomics.push_back(atomic);
        s->distances.push_back(distance);
        return atomic;
    };
    ps::Intersection line = LineFrom({10, 0, -20}, {10, 0, 20});
    ps::WorldForAllAtomicIntersections(&world, &line, record, &seen);
    ASSERT_EQ(seen.atomics.size(), 2u);
    EXPECT_EQ(seen.atomics[0], far->GetAtomics()[0].get());
    EXPECT_EQ(seen.atomics[1], near->GetAtomics()[0].get());
    // The box's bounding sphere has radius sqrt(3) about its centre.
    EXPECT_NEAR(seen.distances[0], (30.0f - std::sqrt(3.0f)) / 40.0f, 1e-5f);
    EXPECT_NEAR(seen.distances[1], (20.0f - std::sqrt(3.0f)) / 40.0f, 1e-5f);
}

TEST(CameraRayTest, PixelRayRunsFromTheNearToTheFarPlane) {
    ps::Frame frame;
    frame.Translate({1, 2, 3}, ps::CombineOp::Replace);
    std::unique_ptr<ps::Raster> raster(ps::Raster::Create(640, 480, ps::RasterType::Camera));
    ps::Camera camera;
    camera.SetFrame(&frame);
    camera.SetRaster(raster.get());
    camera.SetViewWindow({0.5f, 0.375f});
    camera.SetNearClipPlane(1.0f);
    camera.SetFarClipPlane(10.0f);
    ps::Line centre = camera.CalcPixelRay({319.5f, 239.5f});
    EXPECT_NEAR(centre.start.x, 1.0f, 1e-5f);
    EXPECT_NEAR(centre.start.y, 2.0f, 1e-5f);
    EXPECT_NEAR(centre.start.z, 4.0f, 1e-5f);
    EXPECT_NEAR(centre.end.z, 13.0f, 1e-5f);
    // The picture's left is the camera's +right (+x here); its top is +up.
    ps::Line corner = camera.CalcPixelRay({-0.5f, -0.5f});
    EXPECT_NEAR(corner.start.x, 1.5f, 1e-5f);
    EXPECT_NEAR(corner.start.y, 2.375f, 1e-5f);
    EXPECT_NEAR(corner.end.x, 6.0f, 1e-4f);
}

} // namespace
