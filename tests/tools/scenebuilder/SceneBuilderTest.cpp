/*
 * Builds scenes from short text descriptions and checks the geometry, materials, error messages
 * and files that come out. The geometry tests get an owned world from World and either probe it
 * with a vertical line through GroundAt or walk its polygons directly. The error and file tests
 * drive SceneBuilder themselves, and the file test reads the results back through the kit's own
 * readers. Builders are local to each use, so no test depends on another.
 */
#include "tools/scenebuilder/SceneBuilder.h"

#include "platform/scene/Collision.h"
#include "platform/scene/Stream.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace ps = platform::scene;

namespace {

// A failed parse is only recorded, because gtest's ASSERT macros need a function that returns
// void; the caller carries on with whatever MakeWorld gave. The caller owns the world, which
// outlives the builder.
std::unique_ptr<ps::World> World(const std::string& description) {
    scenebuilder::SceneBuilder builder;
    std::string error;
    EXPECT_TRUE(builder.Parse(description, &error)) << error;
    return std::unique_ptr<ps::World>(builder.MakeWorld());
}

// The material and height of the first surface the vertical line at (x, z) meets from y = 50.
struct Ground {
    // Material -1 is the sign of a miss, as real indices start at 0. The height alone can't tell.
    int material = -1;
    float height = -1.0f;
};
Ground GroundAt(ps::World* world, float x, float z) {
    struct Best {
        // Distances are fractions of the line, 0 to 1, so a start of 2 loses to the first hit.
        float t = 2.0f;
        int material = -1;
    } best;
    ps::Intersection line;
    line.type = ps::IntersectionType::Line;
    line.line = {{x, 50, z}, {x, -50, z}};
    // The lambda captures nothing and reaches best through the data pointer. Hits may come in any
    // order, so it compares them all.
    auto keepNearest = [](ps::Intersection*, ps::WorldSector* sector, ps::CollisionTriangle* t,
                          float distance, void* data) {
        auto* b = static_cast<Best*>(data);
        if (distance < b->t) {
            b->t = distance;
            // The triangle's index counts within its own sector, so the material must be asked of
            // that sector.
            b->material = sector->GetPolygonMaterial(t->index);
        }
        return t;
    };
    ps::CollisionWorldForAllIntersections(world, &line, keepNearest, &best);
    if (best.material < 0) {
        return {};
    }
    // The line is 100 units long and starts at y = 50: a hit at 0.475 lies at 50 - 47.5 = 2.5.
    return {best.material, 50.0f - best.t * 100.0f};
}

TEST(SceneBuilderTest, FloorsRampsAndStairsStandWhereDescribed) {
    auto world = World(R"(world
# a street, a ramp up to the east and stairs up to the north
floor 0 0 10 10 0 84
ramp +x 10 0 20 10 0 5 75
stairs +z 0 10 10 14 0 2 4 61
)");
    // The ramp climbs 5 over 10 units, so x = 12.5 gives 1.25. The stairs have four treads 1 deep
    // and 0.5 apart: z = 12.2 is on the third, at 1.5.
    struct Case {
        float x, z;
        int material;
        float height;
    } cases[] = {
        {5, 5, 84, 0.0f},     {15, 5, 75, 2.5f},    {12.5f, 2, 75, 1.25f},
        {5, 10.5f, 61, 0.5f}, {5, 13.5f, 61, 2.0f}, {5, 12.2f, 61, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
        Ground g = GroundAt(world.get(), c.x, c.z);
        EXPECT_EQ(g.material, c.material);
        EXPECT_NEAR(g.height, c.height, 1e-4f);
    }
    // The point lies outside all three rectangles, so the line meets nothing.
    EXPECT_EQ(GroundAt(world.get(), 30, 30).material, -1);
}

TEST(SceneBuilderTest, FacesPointTheWayTheFormatSays) {
    struct Case {
        const char* description;
        ps::Vector3 normal;
    } cases[] = {
        {"world\nfloor 0 0 1 1 0 1\n", {0, 1, 0}},
        {"world\nceiling 0 0 1 1 0 1\n", {0, -1, 0}},
        {"world\nwall 0 0 4 0 0 2 1\n", {0, 0, -1}},
        {"world\nwall 0 0 0 4 0 2 1\n", {1, 0, 0}},
        // Rising towards -z, the slope faces up and down the hill, towards +z.
        {"world\nramp -z 0 0 2 2 0 2 1\n", ps::Normalized({0, 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto world = World(c.description);
        for (const ps::WorldPolygon& p : world->sectors[0]->polygons) {
            const auto& v = world->sectors[0]->vertices;
            ps::Vector3 n = ps::TriangleNormal(v[p.vertex[0]], v[p.vertex[1]], v[p.vertex[2]]);
            // The dot product of two unit vectors is 1 only when they point the same way; a
            // triangle wound backwards would give -1.
            EXPECT_NEAR(ps::Dot(n, c.normal), 1.0f, 1e-5f);
        }
    }
    // A box's faces look out and a room's look in: the normal of each face points away from
    // or towards the centre.
    for (const char* kind : {"box", "room"}) {
        auto world = World(std::string("world\n") + kind + " -1 -1 -1 1 1 1 3\n");
        ASSERT_EQ(world->NumTriangles(), 12u);
        for (const ps::WorldPolygon& p : world->sectors[0]->polygons) {
            const auto& v = world->sectors[0]->vertices;
            // The solid is centred on the origin, so a triangle's centre is also its outward
            // direction. On the face x = 1 the dot product is 1 for a box and -1 for a room.
            ps::Vector3 centre = (v[p.vertex[0]] + v[p.vertex[1]] + v[p.vertex[2]]) * (1.0f / 3);
            ps::Vector3 n = ps::TriangleNormal(v[p.vertex[0]], v[p.vertex[1]], v[p.vertex[2]]);
            float outward = ps::Dot(n, centre);
            EXPECT_TRUE(std::string(kind) == "box" ? outward > 0 : outward < 0);
            EXPECT_EQ(p.material, 3);
        }
    }
}

TEST(SceneBuilderTest, MaterialsOriginAndSectorVolumes) {
    auto world = World("world\norigin 1 2 3\nmaterial 5 tiles 1 2 3 4\nsector 0 0 0 4 4 4 "
                       "16\nfloor 0 0 1 1 0 2\n");
    EXPECT_EQ(world->GetOrigin(), (ps::Vector3{1, 2, 3}));
    // The list runs up to the highest index used, here the sector number 16, which makes 17
    // entries.
    ASSERT_EQ(world->materials.size(), 17u);
    EXPECT_EQ(world->materials[5].textureName, "tiles");
    EXPECT_EQ(world->materials[5].colour, (ps::Rgba{1, 2, 3, 4}));
    EXPECT_TRUE(world->materials[2].textureName.empty());
    int sixteen = 0;
    for (const auto& p : world->sectors[0]->polygons) {
        sixteen += p.material == 16;
    }
    // A sector volume is a box of six faces with two triangles each; the floor's triangles carry
    // material 2 and don't count.
    EXPECT_EQ(sixteen, 12);
    // The floor reaches only to 1, so this corner comes from the sector volume, and the origin
    // doesn't shift it.
    EXPECT_EQ(world->GetBBox().sup, (ps::Vector3{4, 4, 4}));
}

TEST(SceneBuilderTest, ErrorsNameTheLine) {
    struct Case {
        const char* description;
        const char* message;
    } cases[] = {
        {"", "the description is empty"},
        {"# nothing\n", "the description is empty"},
        {"floor 0 0 1 1 0 1\n", "line 1: the first command must be"},
        {"world\nfloor 0 0 1 1 0\n", "line 2: unknown command or wrong arguments: floor"},
        {"world\n\nfloor 0 0 1 1 0 70000\n", "line 3:"},
        {"world\nfloor 0 0 1 x 0 1\n", "line 2:"},
        {"world\nstairs +y 0 0 1 1 0 1 3 1\n", "line 2:"},
        {"world\nstairs +x 0 0 1 1 0 1 0 1\n", "line 2:"},
        {"world\nmaterial 1 - 300 0 0 0\n", "line 2: colour components"},
        {"spline closed\npoint 1 2\n", "line 2: expected: point x y z"},
        {"textures\ntexture a\n", "line 2: expected: texture name file"},
    };
    for (const Case& c : cases) {
        scenebuilder::SceneBuilder builder;
        std::string error;
        EXPECT_FALSE(builder.Parse(c.description, &error)) << c.description;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.description << " gave: " << error;
    }
}

TEST(SceneBuilderTest, WritesFilesThatTheKitReads) {
    const testsupport::TempFolder folder("builder");
    std::string error;
    scenebuilder::SceneBuilder spline;
    ASSERT_TRUE(spline.Parse("spline closed\npoint 0 0 0\npoint 1 0 0\npoint 1 0 1\n", &error));
    ASSERT_TRUE(spline.Write((folder / "path.spl").string(), &error)) << error;
    std::unique_ptr<ps::Spline> read(ps::ReadSplineFile((folder / "path.spl").string()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->NumControlPoints(), 3);

    scenebuilder::SceneBuilder clump;
    ASSERT_TRUE(clump.Parse("clump\nbox 0 0 0 1 1 1 0\n", &error));
    ASSERT_TRUE(clump.Write((folder / "box.dff").string(), &error)) << error;
    // The name is in capitals though the file was written as box.dff, so on a case-sensitive file
    // system the kit has to find it regardless of case.
    ps::Stream* stream =
        ps::Stream::OpenFile((folder / "BOX.DFF").string(), ps::StreamAccess::Read);
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<ps::Clump> back(ps::ReadClumpFromStream(stream));
    // Closing before the null check keeps the stream from staying open when that check ends the
    // test.
    ps::Stream::Close(stream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetAtomics()[0]->GetGeometry()->triangles.size(), 12u);

    scenebuilder::SceneBuilder tooShort;
    // One point is valid to parse; the lack of points is reported only on writing.
    ASSERT_TRUE(tooShort.Parse("spline open\npoint 0 0 0\n", &error));
    EXPECT_FALSE(tooShort.Write((folder / "short.spl").string(), &error));
    EXPECT_NE(error.find("at least"), std::string::npos);
    // This clump was written successfully above, so the failure comes from the path: missing
    // parent folders are not created.
    EXPECT_FALSE(clump.Write((folder / "no" / "such" / "folder.dff").string(), &error));
}

} // namespace
