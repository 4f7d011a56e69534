/*
 * Checks sphere and line tests against triangles, world sectors and atomics, and the rays a camera
 * casts through its pixels. Small scenes with distances worked out by hand come first; a
 * randomized test then compares each query with a plain double-precision test of every triangle.
 * Callbacks append the reported triangles to a Recording passed as the data pointer, and the tests
 * read order, indices and distances from it. For a sphere the reported distance is the distance to
 * the triangle divided by the radius; for a line it is the fraction of the way from start to end.
 */
#include "platform/scene/Collision.h"

#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace ps = platform::scene;

namespace {

// What a callback saw of one reported triangle.
struct Reported {
    // Place of the sector in the world's list, or -1 if it is not there; hits on an atomic store
    // 0.
    int sector;
    // Place of the triangle within its sector or its geometry, not within the whole world.
    int index;
    int material;
    ps::Vector3 normal;
    // 0 to 1 in both cases: 0.5 is half a radius away for a sphere and halfway along for a line.
    float distance;
};

struct Recording {
    // Needed only by RecordWorldHit to look up the sector; tests on atomics leave it null.
    ps::World* world = nullptr;
    std::vector<Reported> hits;
    std::size_t stopAfter = 0; // 0: never stop
};

Recording MakeRecording(ps::World* world) {
    Recording r;
    r.world = world;
    return r;
}

// The callback gets a pointer to the sector, so its index is found by searching the world's list.
// Recording the index lets the tests check the order in which sectors are reported.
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
    // The hit is stored before this check, so with stopAfter 1 the list holds one hit when the
    // null answer ends the walk.
    return r->stopAfter != 0 && r->hits.size() == r->stopAfter ? nullptr : triangle;
}

// An atomic has no sector and this callback reads no material, so both are stored as 0. It never
// asks the walk to stop.
ps::CollisionTriangle* RecordAtomicHit(ps::Intersection*, ps::CollisionTriangle* triangle,
                                       float distance, void* data) {
    static_cast<Recording*>(data)->hits.push_back(
        {0, triangle->index, 0, triangle->normal, distance});
    return triangle;
}

// The caller owns the world. EXPECT and not ASSERT is used because ASSERT returns without a value
// and so cannot stand in a function that returns one.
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

// The type has to match the part that is filled in, because it decides whether the sphere or the
// line is read.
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
    // The centre is 0.5 above the floor and 0.5 behind the wall at z = 5, so a triangle is found
    // from behind too. With radius 1 the reported distances equal the real ones.
    ps::Intersection sphere = SphereAt({2.0f, 0.5f, 5.5f}, 1.0f);
    ASSERT_EQ(ps::CollisionWorldForAllIntersections(world.get(), &sphere, RecordWorldHit, &r),
              world.get());
    ASSERT_EQ(r.hits.size(), 3u);
    // Floor triangle 0 lies under the centre; wall triangle 3 in front of it; wall triangle 2
    // is reached across its diagonal edge.
    float acrossEdge = std::sqrt(0.25f + (0.1f * 0.1f) / 1.09f);
    // At x = 2 the wall's diagonal is 0.6 high and the centre 0.5, so the centre is 0.1 /
    // sqrt(1.09) from the diagonal within the wall's plane. With the 0.5 to that plane this makes
    // sqrt(0.25 + 0.01 / 1.09), about 0.509.
    ExpectHit(r.hits[0], 0, 7, {0, 1, 0}, 0.5f);
    ExpectHit(r.hits[1], 2, 9, {0, 0, -1}, acrossEdge);
    ExpectHit(r.hits[2], 3, 9, {0, 0, -1}, 0.5f);
}

TEST(WorldCollisionTest, SphereAwayFromEverythingReportsNothing) {
    auto world = BuildWorld(kCorner);
    Recording r = MakeRecording(world.get());
    // The floor is 1.5 away and the wall 3, both more than the radius of 1.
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
    // The last case falls from y = 4 to -1 and meets the floor after 4 of 5 units, so t is 0.8.
    // The first two cross the wall in opposite directions and expect the same normal: it belongs
    // to the triangle and does not turn towards the line.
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
    // Sector 0 lies at y = 1 with material 1 * 10 + 1 = 11, sector 1 at y = 0 with material 1.
    for (float y : {1.0f, 0.0f}) {
        auto sector = std::make_unique<ps::WorldSector>();
        sector->vertices = {{-5, y, -5}, {-5, y, 5}, {5, y, 0}};
        sector->polygons.push_back({{0, 1, 2}, static_cast<std::uint16_t>(y * 10 + 1)});
        world.sectors.push_back(std::move(sector));
    }
    // Called after the last sector is in place, since these sectors are filled by hand and the
    // world works out its box from them here.
    world.GeometryChanged();
    Recording r = MakeRecording(&world);
    ps::Intersection line = LineFrom({0, 5, 0}, {0, -5, 0});
    ps::CollisionWorldForAllIntersections(&world, &line, RecordWorldHit, &r);
    ASSERT_EQ(r.hits.size(), 2u);
    EXPECT_EQ(r.hits[0].sector, 0);
    EXPECT_EQ(r.hits[0].material, 11);
    // From y = 5 to -5 the line reaches y = 1 after 4 of 10 units.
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
    // A world without sectors is a valid argument: the answer is the world itself, as after any
    // finished walk, and the callback is not called. Null is kept for missing arguments.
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
    // The turn replaces the matrix and the move is combined after it, so the box turns about its
    // own centre and then stands at x = 10.
    clump->GetFrame()->Rotate({0, 1, 0}, 90.0f, ps::CombineOp::Replace);
    clump->GetFrame()->Translate({10, 0, 0}, ps::CombineOp::Postcombine);
    return clump;
}

TEST(AtomicCollisionTest, TestsRunInModelSpaceThroughTheFrame) {
    auto clump = TurnedBox();
    ps::Atomic* atomic = clump->GetAtomics()[0].get();
    Recording r = MakeRecording(nullptr);
    // The box's face is at z = 1, so the centre is 0.5 in front of it. It faces the middle of the
    // square, on the diagonal, and both triangles are 0.5 away.
    ps::Intersection sphere = SphereAt({10.0f, 0.0f, 1.5f}, 1.0f);
    ASSERT_EQ(ps::CollisionAtomicForAllIntersections(atomic, &sphere, RecordAtomicHit, &r), atomic);
    ASSERT_EQ(r.hits.size(), 2u);
    // The normal comes back in model space: it is -x although the face looks along +z in the
    // world.
    ExpectHit(r.hits[0], 4, 0, {-1, 0, 0}, 0.5f);
    ExpectHit(r.hits[1], 5, 0, {-1, 0, 0}, 0.5f);

    // A line along world -z enters that face; the hit parameter does not depend on the space.
    Recording line = MakeRecording(nullptr);
    // The line passes beside the middle of the box, off the diagonals of the faces; on a diagonal
    // it could meet both triangles of a face.
    ps::Intersection through = LineFrom({10.2f, 0.3f, 3.0f}, {10.2f, 0.3f, -3.0f});
    ps::CollisionAtomicForAllIntersections(atomic, &through, RecordAtomicHit, &line);
    ASSERT_EQ(line.hits.size(), 2u) << "in through one face and out through the opposite one";
    // The line is 6 long and starts at z = 3: it enters at z = 1 after 2 units and leaves at z =
    // -1 after 4.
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
    // Without the collision flag the atomic is passed over, although it stands in the same place
    // as near and on the line.
    hidden->GetAtomics()[0]->SetFlags(ps::kAtomicRender); // not tested for collisions
    ps::World world;
    // The far box is added first although the line meets it last, so an order by distance would
    // show up as a swap.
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
        // A walk over the atomics hands its callback no sector.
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
    // The line starts at z = -20 and is 40 long. The near centre is 20 along it, so the sphere is
    // entered at (20 - 1.732) / 40, about 0.457; the far one, 10 further on, at about 0.707.
    EXPECT_NEAR(seen.distances[1], (20.0f - std::sqrt(3.0f)) / 40.0f, 1e-5f);
}

// A clump of one atomic holding the given triangles (counter-clockwise corners), placed by the
// frame matrix.
std::unique_ptr<ps::Clump> AtomicOf(const std::vector<std::array<ps::Vector3, 3>>& triangles,
                                    const ps::Matrix& placement = {}) {
    auto geometry = std::make_shared<ps::Geometry>();
    for (const auto& t : triangles) {
        // Each triangle gets three vertices of its own and keeps its place in the list, so a
        // reported index can be used on the caller's list.
        auto first = static_cast<std::uint32_t>(geometry->vertices.size());
        geometry->vertices.insert(geometry->vertices.end(), t.begin(), t.end());
        geometry->triangles.push_back({{first, first + 1, first + 2}, 0});
    }
    auto clump = std::make_unique<ps::Clump>();
    // The whole matrix is set, so the placement may stretch as well as turn and move.
    clump->GetFrame()->GetMatrix() = placement;
    clump->AddAtomic(new ps::Atomic(geometry));
    return clump;
}

// The test is taken by value because the query wants a pointer to one it may change; callers can
// pass a temporary.
std::vector<Reported> AtomicHits(ps::Clump* clump, ps::Intersection test) {
    Recording r = MakeRecording(nullptr);
    ps::CollisionAtomicForAllIntersections(clump->GetAtomics()[0].get(), &test, RecordAtomicHit,
                                           &r);
    return r.hits;
}

TEST(TriangleTest, ATriangleWithoutAreaIsTestedAsItsEdges) {
    // Corners 0 and 1 equal: the triangle is the segment from (0, 0, 0) to (4, 0, 0).
    auto clump = AtomicOf({{{{0, 0, 0}, {0, 0, 0}, {4, 0, 0}}}});
    struct {
        ps::Vector3 centre;
        float radius;
        float distance; // < 0: no hit
    } cases[] = {
        {{0, 100, 0}, 1.0f, -1.0f},
        {{2, 0.5f, 0}, 1.0f, 0.5f},
        {{5, 0, 0}, 2.0f, 0.5f},
        {{-1, 0, 0}, 0.5f, -1.0f},
    };
    // The second centre is 0.5 above the segment with radius 1, giving 0.5. The third is 1 past
    // the end at x = 4 with radius 2, again 0.5. The last is 1 before the start with radius 0.5
    // and misses.
    for (const auto& c : cases) {
        std::vector<Reported> hits = AtomicHits(clump.get(), SphereAt(c.centre, c.radius));
        if (c.distance < 0.0f) {
            EXPECT_TRUE(hits.empty()) << c.centre.x << " " << c.centre.y;
            continue;
        }
        ASSERT_EQ(hits.size(), 1u) << c.centre.x << " " << c.centre.y;
        EXPECT_NEAR(hits[0].distance, c.distance, 1e-6f);
    }
    // Three equal corners: a point.
    float distance = 0.0f;
    EXPECT_FALSE(
        ps::SphereHitsTriangle({{0, 3, 0}, 1.0f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &distance));
    EXPECT_TRUE(
        ps::SphereHitsTriangle({{0, 0.5f, 0}, 1.0f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &distance));
    EXPECT_NEAR(distance, 0.5f, 1e-6f);
    // A sphere that is not a number, or of negative radius, touches nothing.
    EXPECT_FALSE(ps::SphereHitsTriangle({{0, 0, 0}, std::nanf("")}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                                        &distance));
    EXPECT_FALSE(
        ps::SphereHitsTriangle({{0, 0, 0}, -1.0f}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, &distance));
}

TEST(TriangleTest, LineTestsHoldForNearlyParallelLinesAndTinyTriangles) {
    // The first line rises only 1e-7 over its length and stays 0.05 above the face, so it must
    // miss however small the divisor gets. Edges of 1e-6 give a cross product of about 1e-12,
    // which a fixed lower limit on area would throw out as no triangle. Around 1000 neighbouring
    // floats are about 6e-5 apart, which the last case has to bear.
    struct {
        const char* what;
        ps::Line line;
        ps::Vector3 a, b, c;
        float t; // < 0: no hit
    } cases[] = {
        {"0.05 above the face and all but parallel to it",
         {{-1, 0.05f, 0.2f}, {3, 0.05f + 1e-7f, 0.2f}},
         {0, 0, 0},
         {0, 0, 1},
         {1, 0, 0},
         -1.0f},
        {"parallel, in the face's plane",
         {{-1, 0, 0.2f}, {3, 0, 0.2f}},
         {0, 0, 0},
         {0, 0, 1},
         {1, 0, 0},
         -1.0f},
        {"in the face's plane, 0.05 beside an edge, the plane turned",
         {{4.15141296f, 0.000349104404f, -0.219493032f}, {7.36963749f, 0.74451977f, -2.47542858f}},
         {4.47878265f, 0.111480951f, -0.498228073f},
         {6.9869628f, 0.69146359f, -2.25643134f},
         {1.88059926f, 2.66587758f, -3.06285524f},
         -1.0f},
        {"a triangle with edges of 1e-5 met square on",
         {{2e-6f, 1, 2e-6f}, {2e-6f, -1, 2e-6f}},
         {0, 0, 0},
         {0, 0, 1e-5f},
         {1e-5f, 0, 0},
         0.5f},
        {"a triangle with edges of 1e-6 met by a short line",
         {{2e-7f, 0.1f, 2e-7f}, {2e-7f, -0.1f, 2e-7f}},
         {0, 0, 0},
         {0, 0, 1e-6f},
         {1e-6f, 0, 0},
         0.5f},
        {"a triangle with edges of 1e-6 missed beside it",
         {{2e-6f, 1, 2e-6f}, {2e-6f, -1, 2e-6f}},
         {0, 0, 0},
         {0, 0, 1e-6f},
         {1e-6f, 0, 0},
         -1.0f},
        {"a steep line through a face far from the origin",
         {{1000.25f, 1, 1000.25f}, {1000.25f, -1, 1000.26f}},
         {1000, 0, 1000},
         {1000, 0, 1001},
         {1001, 0, 1000},
         0.5f},
    };
    // A wrong hit or miss is reported once by its name; t is compared only where a hit was both
    // expected and found.
    for (const auto& c : cases) {
        float t = -1.0f;
        bool hit = ps::LineHitsTriangle(c.line, c.a, c.b, c.c, &t);
        EXPECT_EQ(hit, c.t >= 0.0f) << c.what;
        if (hit && c.t >= 0.0f) {
            EXPECT_NEAR(t, c.t, 1e-5f) << c.what;
        }
    }
}

TEST(WorldCollisionTest, ALineEndingExactlyOnAFloorCornerFindsIt) {
    // Floor corners at whole and odd coordinates; each line drops onto one corner and ends there.
    auto world = BuildWorld("world\nfloor 0.1 0.3 7.7 9.9 0.7 4\nfloor -3 -3 0.1 0.2 -1.3 5\n");
    // Values such as 0.1 and 0.7 have no exact binary form. The corners repeat the numbers given
    // to the floors, so that a line can end on the very corner that is stored.
    struct {
        ps::Vector3 corner;
        int material;
    } corners[] = {{{0.1f, 0.7f, 0.3f}, 4},
                   {{7.7f, 0.7f, 9.9f}, 4},
                   {{0.1f, 0.7f, 9.9f}, 4},
                   {{-3, -1.3f, -3}, 5},
                   {{0.1f, -1.3f, 0.2f}, 5}};
    for (const auto& c : corners) {
        // Each corner is reached straight from above and at a slant; the slanted direction is
        // rounded and tests the edges harder.
        for (ps::Vector3 from :
             {c.corner + ps::Vector3{0, 3, 0}, c.corner + ps::Vector3{0.37f, 1.1f, -0.29f}}) {
            Recording r = MakeRecording(world.get());
            ps::Intersection line = LineFrom(from, c.corner);
            ps::CollisionWorldForAllIntersections(world.get(), &line, RecordWorldHit, &r);
            // A corner on the floor's diagonal belongs to both of its triangles.
            ASSERT_FALSE(r.hits.empty()) << c.corner.x << " " << c.corner.z;
            for (const Reported& hit : r.hits) {
                EXPECT_EQ(hit.material, c.material);
                // Compared without a tolerance: the line ends on the floor, so the parameter has
                // to be 1 itself.
                EXPECT_EQ(hit.distance, 1.0f);
            }
        }
    }
}

// A frame that turns and stretches unequally, the stretch along turned axes: the model's unit
// square at y = 0 stands where the frame puts it, and a sphere is measured there.
TEST(AtomicCollisionTest, AFrameThatTurnsAndScalesUnequallyKeepsWorldDistances) {
    ps::Matrix placement = ps::RotationMatrix({0, 0, 1}, 30.0f);
    ps::Matrix stretch;
    stretch.right = {4.0f, 0.0f, 0.0f};
    stretch.up = {0.0f, 0.25f, 0.0f};
    placement = ps::Multiply(placement, stretch);
    // The position is set after the product, so it is (1, 2, 3) whatever the stretch would have
    // done to it.
    placement.pos = {1, 2, 3};
    auto clump =
        AtomicOf({{{{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}}, {{{-1, 0, -1}, {1, 0, 1}, {1, 0, -1}}}},
                 placement);
    // The face's world normal, and a point on it.
    ps::Vector3 a = ps::TransformPoint({0, 0, 0}, placement);
    // The normal is built from the placed corners. Putting the model's normal through the matrix
    // would not do, as an unequal stretch does not keep right angles.
    ps::Vector3 n = ps::TriangleNormal(ps::TransformPoint({-1, 0, -1}, placement),
                                       ps::TransformPoint({-1, 0, 1}, placement),
                                       ps::TransformPoint({1, 0, 1}, placement));
    // The point a is on the diagonal shared by the two triangles, so each sphere meets both, and
    // with radius 1 the reported distance equals away.
    for (float away : {0.5f, 0.9f, 0.99f}) {
        std::vector<Reported> hits = AtomicHits(clump.get(), SphereAt(a + n * away, 1.0f));
        ASSERT_EQ(hits.size(), 2u) << away;
        EXPECT_NEAR(hits[0].distance, away, 1e-5f);
    }
    EXPECT_TRUE(AtomicHits(clump.get(), SphereAt(a + n * 1.01f, 1.0f)).empty());
    // The bounding sphere holds the stretched model.
    ps::Sphere bounds = clump->GetAtomics()[0]->GetWorldBoundingSphere();
    for (ps::Vector3 corner :
         {ps::Vector3{-1, 0, -1}, ps::Vector3{1, 0, 1}, ps::Vector3{1, 0, -1}}) {
        // The small factor allows for rounding at a corner that lies on the sphere itself.
        EXPECT_LE(ps::Length(ps::TransformPoint(corner, placement) - bounds.center),
                  bounds.radius * 1.000001f);
    }
}

// ---- The plain exact tests the kit is measured against: every triangle, in double, by other
// means than the kit's (projection onto the plane and the edges; plane crossing and edge signs).

struct V3 {
    // Double precision, so that the expected values are far more exact than the single-precision
    // results they judge.
    double x, y, z;
};
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(V3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Going from float to double loses nothing, so the plain test sees the same corners as the code
// under test.
V3 Of(ps::Vector3 v) {
    return {v.x, v.y, v.z};
}

// Distance from p to the nearest point of the segment. The clamp keeps that point between the
// ends: for p = (5, 0, 0) and a segment from 0 to 4 on x, t is 20 / 16, cut to 1, and the distance
// is 1. A segment without length uses t = 0 and measures to a.
double SegmentDistance(V3 p, V3 a, V3 b) {
    V3 ab = b - a;
    double l2 = Dot(ab, ab);
    double t = l2 > 0.0 ? std::clamp(Dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
    V3 d = p - (a + ab * t);
    return std::sqrt(Dot(d, d));
}

// The distance from p to triangle abc.
double ExactDistance(V3 p, V3 a, V3 b, V3 c) {
    double edges =
        std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c), SegmentDistance(p, c, a)});
    V3 n = Cross(b - a, c - a);
    double n2 = Dot(n, n);
    // A triangle without area has no plane, and its edges are then all there is to measure.
    if (n2 == 0.0) {
        return edges;
    }
    // Inside when the foot of the perpendicular is on the inner side of every edge.
    double h = Dot(p - a, n) / n2;
    V3 foot = p - n * h;
    // n comes from the same corner order as the edges, so the signs hold for either winding.
    bool inside = Dot(Cross(b - a, foot - a), n) >= 0.0 && Dot(Cross(c - b, foot - b), n) >= 0.0 &&
                  Dot(Cross(a - c, foot - c), n) >= 0.0;
    return inside ? std::min(edges, std::fabs(h) * std::sqrt(n2)) : edges;
}

// Touching means too close to call in single precision; the callers accept a hit or a miss for it.
enum class Exact { Miss, Hit, Touching };

// The line's hit on triangle abc: Touching when the line passes within a part in 10^5 of an
// edge, ends that close to the plane, or runs that close to parallel to it.
Exact ExactLineHit(V3 s, V3 e, V3 a, V3 b, V3 c, double* t) {
    V3 n = Cross(b - a, c - a);
    double nl = std::sqrt(Dot(n, n));
    double length = std::sqrt(Dot(e - s, e - s));
    // A triangle without area or a line without length gives nothing to divide by, and is counted
    // as too close to call.
    if (nl == 0.0 || length == 0.0) {
        return Exact::Touching;
    }
    // Signed distances of the two ends from the plane; their signs tell on which side each end
    // lies.
    double ds = Dot(s - a, n) / nl;
    double de = Dot(e - a, n) / nl;
    constexpr double kBand = 1e-5;
    // The bands grow with the longest of the line and two of the edges, because rounding errors
    // grow with the sizes involved.
    double size = std::max({length, std::sqrt(Dot(b - a, b - a)), std::sqrt(Dot(c - a, c - a))});
    // Both ends are on one side, so the line does not cross. It is a clear miss only if the nearer
    // end keeps out of the band.
    if ((ds > 0.0 && de > 0.0) || (ds < 0.0 && de < 0.0)) {
        return std::min(std::fabs(ds), std::fabs(de)) < kBand * size ? Exact::Touching
                                                                     : Exact::Miss;
    }
    // The two heights are nearly equal, so the line is all but parallel. Leaving here also keeps
    // the division below away from zero.
    if (std::fabs(ds - de) < kBand * length) {
        return Exact::Touching;
    }
    *t = ds / (ds - de);
    // The crossing point: with ds = 2 and de = -3, t is 2 / 5 = 0.4.
    V3 q = s + (e - s) * *t;
    double margin = 1e300;
    V3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        V3 from = corners[i];
        V3 to = corners[(i + 1) % 3];
        V3 edge = to - from;
        double el = std::sqrt(Dot(edge, edge));
        // Dividing by both lengths turns the product into the distance from the edge, positive on
        // the inner side. The smallest of the three is the margin, and a negative one means
        // outside.
        double side = el > 0.0 ? Dot(Cross(edge, q - from), n) / (nl * el) : 0.0;
        margin = std::min(margin, side);
    }
    // How far the crossing is from the nearer end of the line, as a length, so it can be held
    // against the same band.
    double tBand = std::min(*t, 1.0 - *t) * length;
    if (std::fabs(margin) < kBand * size || tBand < kBand * size) {
        return Exact::Touching;
    }
    return margin > 0.0 ? Exact::Hit : Exact::Miss;
}

// What the plain test expects of the kit for one triangle, and the distance it would report.
Exact ExpectedHit(const ps::Intersection& test, V3 a, V3 b, V3 c, double* distance) {
    // For a line, distance is written only when the crossing is worked out, so it has a meaning
    // for Hit but not for an early Miss or Touching.
    if (test.type == ps::IntersectionType::Line) {
        return ExactLineHit(Of(test.line.start), Of(test.line.end), a, b, c, distance);
    }
    double d = ExactDistance(Of(test.sphere.center), a, b, c);
    double radius = test.sphere.radius;
    *distance = d / radius;
    // The band for spheres is narrower and grows with the radius. ExactDistance copes with
    // triangles without area, so for spheres those are checked in full, while for lines they count
    // as Touching.
    if (std::fabs(d - radius) < 1e-6 * (1.0 + radius)) {
        return Exact::Touching;
    }
    return d < radius ? Exact::Hit : Exact::Miss;
}

TEST(TriangleTest, ThinSliversFarFromTheOriginKeepTheirHitsAndDistances) {
    // Slivers a thousandth wide and ten long, some 500 units out, met by spheres that reach just
    // past them and just short of them.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int checked = 0;
    for (int i = 0; i < 2000; ++i) {
        ps::Vector3 a{500 + unit(random), 20 + unit(random), 500 + unit(random)};
        ps::Vector3 b = a + ps::Vector3{10, 0.1f * unit(random), 0};
        ps::Vector3 c = b + ps::Vector3{0, 0, 1e-3f};
        // x reaches up to 11 while the sliver is 10 long, so some centres lie past its end and are
        // nearest to a corner or the short edge.
        ps::Vector3 centre{a.x + 11 * unit(random), a.y + unit(random) - 0.5f,
                           a.z + unit(random) - 0.5f};
        double exact = ExactDistance(Of(centre), Of(a), Of(b), Of(c));
        // Closer than a thousandth, the step of one part in 10^4 around the distance would be less
        // than 1e-7, too fine to ask of floats.
        if (exact < 1e-3) {
            continue;
        }
        // The radius is a hundredth of a percent above or below the true distance: the first must
        // hit and the second must miss.
        for (double over : {1.0001, 0.9999}) {
            float radius = static_cast<float>(exact * over);
            float distance = -1.0f;
            bool hit = ps::SphereHitsTriangle({centre, radius}, a, b, c, &distance);
            ASSERT_EQ(hit, over > 1.0) << i;
            if (hit) {
                EXPECT_NEAR(distance, exact / radius, 1e-6) << i;
            }
        }
        ++checked;
    }
    // Makes sure that the skipped centres have not left the test with little to check.
    EXPECT_GT(checked, 1000);
}

// Random worlds of floors, walls, slivers and degenerate triangles, met by random spheres and
// lines (among them lines that end on a corner and lines all but parallel to a face): the
// world's index must report exactly what the plain test of every triangle finds, apart from
// the touching cases, with the same distances, in sector and polygon order.
TEST(CollisionDifferentialTest, TheIndexAgreesWithAnExactTestOfEveryTriangle) {
    // The fixed seed repeats the same worlds, so the world and query numbers in a failure message
    // lead back to the same case.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto point = [&](float size) {
        // Heights span only 0.3 of the size, which keeps the triangles closer together than in a
        // cube.
        return ps::Vector3{size * unit(random), size * unit(random) * 0.3f, size * unit(random)};
    };
    for (int w = 0; w < 64; ++w) {
        ps::World world;
        // Every third world is 1000 across, where floats are coarser, and the others 40.
        const float size = w % 3 == 0 ? 1000.0f : 40.0f;
        for (int sectorIndex = 0; sectorIndex < 3; ++sectorIndex) {
            auto sector = std::make_unique<ps::WorldSector>();
            for (int t = 0; t < 80; ++t) {
                ps::Vector3 a = point(size);
                ps::Vector3 b, c;
                // The 80 triangles of a sector go through the five kinds in turn, which makes 16
                // of each.
                switch (t % 5) {
                case 0: // a floor tile
                    b = a + ps::Vector3{0, 0, 2};
                    c = a + ps::Vector3{2, 0, 0};
                    break;
                case 1: // a wall
                    b = a + ps::Vector3{2, 0, 0};
                    c = a + ps::Vector3{0, 2, 0};
                    break;
                case 2: // a sliver
                    b = a + ps::Vector3{5, 0.01f, 0};
                    c = b + ps::Vector3{0, 0, 1e-3f};
                    break;
                case 3: // two corners equal
                    b = a;
                    c = a + ps::Vector3{3 * unit(random), unit(random), 3 * unit(random)};
                    break;
                default: // anything
                    b = a + ps::Vector3{4 * unit(random) - 2, 4 * unit(random) - 2,
                                        4 * unit(random) - 2};
                    c = a + ps::Vector3{4 * unit(random) - 2, 4 * unit(random) - 2,
                                        4 * unit(random) - 2};
                    break;
                }
                auto first = static_cast<std::uint32_t>(sector->vertices.size());
                sector->vertices.insert(sector->vertices.end(), {a, b, c});
                sector->polygons.push_back(
                    {{first, first + 1, first + 2}, static_cast<std::uint16_t>(t)});
            }
            world.sectors.push_back(std::move(sector));
        }
        world.GeometryChanged();

        for (int q = 0; q < 300; ++q) {
            // Aim near a random corner, so that most queries meet something.
            const ps::WorldSector& aimSector = *world.sectors[q % 3];
            // A sector has 240 vertices. Steps of 7 spread the queries over them, and q % 3 takes
            // the sectors in turn.
            ps::Vector3 aim = aimSector.vertices[(q * 7) % aimSector.vertices.size()];
            Recording r = MakeRecording(&world);
            ps::Intersection test;
            if (q % 2 == 0) {
                ps::Vector3 centre = aim + ps::Vector3{2 * unit(random) - 1, 2 * unit(random) - 1,
                                                       2 * unit(random) - 1};
                test = SphereAt(centre, 0.05f + 1.5f * unit(random));
            } else {
                ps::Vector3 from =
                    aim + ps::Vector3{6 * unit(random) - 3, 3 * unit(random), 6 * unit(random) - 3};
                // Odd queries are lines of three sorts: q % 6 == 1 ends on the corner itself, 3 is
                // replaced below by a nearly level line, and 5 ends within half a unit of the
                // corner on each axis.
                ps::Vector3 to = q % 6 == 1
                                     ? aim
                                     : aim + ps::Vector3{unit(random) - 0.5f, unit(random) - 0.5f,
                                                         unit(random) - 0.5f};
                if (q % 6 == 3) {
                    // Above a height of 32 the added 1e-6 is lost in rounding, so in the large
                    // worlds many of these lines are exactly level.
                    to = ps::Vector3{from.x + 5, from.y + 1e-6f, from.z + 3}; // all but level
                }
                test = LineFrom(from, to);
            }
            ps::CollisionWorldForAllIntersections(&world, &test, RecordWorldHit, &r);

            // next points at the first report not yet accounted for. The loops below go through
            // sectors and polygons in the order the reports must have, so a report that is out of
            // order, doubled or wrong is not passed over and fails a check.
            std::size_t next = 0;
            for (int si = 0; si < world.NumSectors(); ++si) {
                const ps::WorldSector& sector = *world.sectors[static_cast<std::size_t>(si)];
                for (int pi = 0; pi < sector.NumPolygons(); ++pi) {
                    const ps::WorldPolygon& p = sector.polygons[static_cast<std::size_t>(pi)];
                    V3 a = Of(sector.vertices[p.vertex[0]]);
                    V3 b = Of(sector.vertices[p.vertex[1]]);
                    V3 c = Of(sector.vertices[p.vertex[2]]);
                    double distance = 0.0;
                    Exact expected = ExpectedHit(test, a, b, c, &distance);
                    bool reported = next < r.hits.size() && r.hits[next].sector == si &&
                                    r.hits[next].index == pi;
                    // Either answer will do, but a report that did come must be stepped over, or
                    // it would be held against the polygons that follow.
                    if (expected == Exact::Touching) {
                        next += reported ? 1 : 0;
                        continue;
                    }
                    ASSERT_EQ(reported, expected == Exact::Hit)
                        << "world " << w << " query " << q << " sector " << si << " polygon " << pi;
                    if (reported) {
                        EXPECT_NEAR(r.hits[next].distance, distance, 1e-5 * (1.0 + distance))
                            << "world " << w << " query " << q << " polygon " << pi;
                        ++next;
                    }
                }
            }
            EXPECT_EQ(next, r.hits.size())
                << "world " << w << " query " << q << ": reports out of order or twice";
        }

        // The first sector's triangles as an atomic whose frame turns it and stretches it
        // unequally along turned axes, met by spheres and lines where the frame puts it.
        ps::Matrix stretch;
        // Each factor lies between 0.3 and 3.3, so the stretch neither flattens the model nor
        // mirrors it.
        stretch.right = {0.3f + 3 * unit(random), 0, 0};
        stretch.up = {0, 0.3f + 3 * unit(random), 0};
        stretch.at = {0, 0, 0.3f + 3 * unit(random)};
        // The stretch stands between two turns, so its axes are in general neither the model's nor
        // the world's. The 0.1 added to the last axis part keeps the axis from having no length.
        ps::Matrix placement = ps::Multiply(
            ps::Multiply(ps::RotationMatrix({1, 1, 0}, 40), stretch),
            ps::RotationMatrix({unit(random) - 0.5f, unit(random) - 0.5f, unit(random) + 0.1f},
                               360 * unit(random)));
        placement.pos = {size * unit(random), 0, 0};
        std::vector<std::array<ps::Vector3, 3>> triangles;
        const ps::WorldSector& first = *world.sectors[0];
        for (const ps::WorldPolygon& p : first.polygons) {
            // Copied in polygon order, so the place in this list is the index the atomic reports.
            triangles.push_back({first.vertices[p.vertex[0]], first.vertices[p.vertex[1]],
                                 first.vertices[p.vertex[2]]});
        }
        auto clump = AtomicOf(triangles, placement);
        // Applies the placement in double. TransformPoint works on floats, and its rounding would
        // go into the expected distances.
        auto placed = [&placement](ps::Vector3 v) {
            return Of(placement.right) * v.x + Of(placement.up) * v.y + Of(placement.at) * v.z +
                   Of(placement.pos);
        };
        for (int q = 0; q < 200; ++q) {
            // The rounded transform is good enough here, as it only chooses where to aim; the
            // expected result is worked out from the finished query.
            ps::Vector3 aim =
                ps::TransformPoint(first.vertices[(q * 5) % first.vertices.size()], placement);
            ps::Intersection test;
            if (q % 2 == 0) {
                test = SphereAt(aim + ps::Vector3{2 * unit(random) - 1, 2 * unit(random) - 1,
                                                  2 * unit(random) - 1},
                                0.05f + 1.5f * unit(random));
            } else {
                test = LineFrom(
                    aim + ps::Vector3{6 * unit(random) - 3, 3 * unit(random), 6 * unit(random) - 3},
                    aim);
            }
            std::vector<Reported> hits = AtomicHits(clump.get(), test);
            std::size_t next = 0;
            for (std::size_t i = 0; i < triangles.size(); ++i) {
                V3 a = placed(triangles[i][0]);
                V3 b = placed(triangles[i][1]);
                V3 c = placed(triangles[i][2]);
                double distance = 0.0;
                Exact expected = ExpectedHit(test, a, b, c, &distance);
                // The same bookkeeping as for the world, but with a single atomic the index alone
                // names the triangle.
                bool reported = next < hits.size() && hits[next].index == static_cast<int>(i);
                if (expected == Exact::Touching) {
                    next += reported ? 1 : 0;
                    continue;
                }
                ASSERT_EQ(reported, expected == Exact::Hit)
                    << "atomic of world " << w << " query " << q << " triangle " << i;
                if (reported) {
                    EXPECT_NEAR(hits[next].distance, distance, 1e-5 * (1.0 + distance));
                    ++next;
                }
            }
            EXPECT_EQ(next, hits.size()) << "atomic of world " << w << " query " << q;
        }
    }
}

TEST(CameraRayTest, PixelRayRunsFromTheNearToTheFarPlane) {
    // The frame and the raster are declared before the camera that points to them, so they outlive
    // it.
    ps::Frame frame;
    frame.Translate({1, 2, 3}, ps::CombineOp::Replace);
    std::unique_ptr<ps::Raster> raster(ps::Raster::Create(640, 480, ps::RasterType::Camera));
    ps::Camera camera;
    camera.SetFrame(&frame);
    camera.SetRaster(raster.get());
    camera.SetViewWindow({0.5f, 0.375f});
    camera.SetNearClipPlane(1.0f);
    camera.SetFarClipPlane(10.0f);
    // Whole numbers are the middles of pixels, so the picture runs from -0.5 to 639.5 across and
    // its middle is 319.5. The ray there runs straight along z, from 3 + 1 = 4 on the near plane
    // to 3 + 10 = 13 on the far plane.
    ps::Line centre = camera.CalcPixelRay({319.5f, 239.5f});
    EXPECT_NEAR(centre.start.x, 1.0f, 1e-5f);
    EXPECT_NEAR(centre.start.y, 2.0f, 1e-5f);
    EXPECT_NEAR(centre.start.z, 4.0f, 1e-5f);
    EXPECT_NEAR(centre.end.z, 13.0f, 1e-5f);
    // The picture's left is the camera's +right (+x here); its top is +up.
    ps::Line corner = camera.CalcPixelRay({-0.5f, -0.5f});
    // The view window gives half the width and height at depth 1: the near corner is at 1 + 0.5
    // and 2 + 0.375. At depth 10 the offset is ten times as large, so x ends at 1 + 5 = 6.
    EXPECT_NEAR(corner.start.x, 1.5f, 1e-5f);
    EXPECT_NEAR(corner.start.y, 2.375f, 1e-5f);
    EXPECT_NEAR(corner.end.x, 6.0f, 1e-4f);
}

} // namespace
