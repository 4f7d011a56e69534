// Sphere and line tests against a world of about 200,000 triangles: through the world's index,
// and against every triangle in turn, in one run so that the two can be compared; and the
// sphere test against a turned, unequally scaled atomic of a few thousand triangles.

#include "platform/scene/Collision.h"

#include "tools/scenebuilder/SceneBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace ps = platform::scene;

namespace {

constexpr int kGridSide = 317; // 317 x 316 quads: 200,344 triangles

float Height(float x, float z) {
    return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f);
}

// A rolling terrain of one-unit quads, with floor materials in stripes.
ps::World& Terrain() {
    static std::unique_ptr<ps::World> world = [] {
        scenebuilder::SceneBuilder builder;
        for (int i = 0; i < kGridSide; ++i) {
            for (int j = 0; j < kGridSide - 1; ++j) {
                float x = static_cast<float>(i);
                float z = static_cast<float>(j);
                ps::Vector3 a{x, Height(x, z), z};
                ps::Vector3 b{x, Height(x, z + 1), z + 1};
                ps::Vector3 c{x + 1, Height(x + 1, z + 1), z + 1};
                ps::Vector3 d{x + 1, Height(x + 1, z), z};
                builder.AddTriangle(a, b, c, i % 7);
                builder.AddTriangle(a, c, d, i % 7);
            }
        }
        return std::unique_ptr<ps::World>(builder.MakeWorld());
    }();
    return *world;
}

// Player-sized spheres resting on the terrain at random places, the same ones for both runs.
std::vector<ps::Sphere> Spheres() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(1.0f, kGridSide - 2.0f);
    std::vector<ps::Sphere> spheres(256);
    for (ps::Sphere& s : spheres) {
        float x = coordinate(random);
        float z = coordinate(random);
        s = {{x, Height(x, z) + 0.5f, z}, 0.75f};
    }
    return spheres;
}

ps::CollisionTriangle* CountHit(ps::Intersection*, ps::WorldSector*, ps::CollisionTriangle* t,
                                float, void* data) {
    ++*static_cast<int*>(data);
    return t;
}

void BM_SphereThroughIndex(benchmark::State& state) {
    ps::World& world = Terrain();
    auto spheres = Spheres();
    world.IndexNodes(); // built once, as after loading
    std::size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        ps::Intersection test;
        test.type = ps::IntersectionType::Sphere;
        test.sphere = spheres[next++ % spheres.size()];
        ps::CollisionWorldForAllIntersections(&world, &test, CountHit, &hits);
    }
    benchmark::DoNotOptimize(hits);
    state.counters["triangles"] = static_cast<double>(world.NumTriangles());
}
BENCHMARK(BM_SphereThroughIndex);

void BM_SphereAgainstEveryTriangle(benchmark::State& state) {
    const ps::World& world = Terrain();
    auto spheres = Spheres();
    std::size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        const ps::Sphere& sphere = spheres[next++ % spheres.size()];
        for (const auto& sector : world.sectors) {
            for (const ps::WorldPolygon& p : sector->polygons) {
                float distance = 0.0f;
                hits += ps::SphereHitsTriangle(sphere, sector->vertices[p.vertex[0]],
                                               sector->vertices[p.vertex[1]],
                                               sector->vertices[p.vertex[2]], &distance);
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["triangles"] = static_cast<double>(world.NumTriangles());
}
BENCHMARK(BM_SphereAgainstEveryTriangle);

// Lines of sight from eye height to a random point on the terrain some 20 units away.
void BM_LineThroughIndex(benchmark::State& state) {
    ps::World& world = Terrain();
    auto spheres = Spheres();
    world.IndexNodes();
    std::size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        const ps::Sphere& from = spheres[next++ % spheres.size()];
        const ps::Sphere& to = spheres[(next * 7) % spheres.size()];
        ps::Intersection test;
        test.type = ps::IntersectionType::Line;
        ps::Vector3 end = to.center - from.center;
        float length = ps::Length(end);
        test.line = {from.center + ps::Vector3{0, 1.5f, 0},
                     from.center + end * (length > 0.0f ? 20.0f / length : 0.0f)};
        ps::CollisionWorldForAllIntersections(&world, &test, CountHit, &hits);
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_LineThroughIndex);

ps::CollisionTriangle* CountAtomicHit(ps::Intersection*, ps::CollisionTriangle* t, float,
                                      void* data) {
    ++*static_cast<int*>(data);
    return t;
}

// A car-sized model of 24 x 24 quads on each of its six faces, turned and stretched by its
// frame, met by player-sized spheres near its surface.
void BM_SphereAgainstAtomic(benchmark::State& state) {
    scenebuilder::SceneBuilder builder;
    std::string error;
    builder.Parse("clump\n", &error);
    constexpr int kCells = 24;
    for (int i = 0; i < kCells; ++i) {
        for (int j = 0; j < kCells; ++j) {
            float x0 = -2.0f + 4.0f * static_cast<float>(i) / kCells;
            float z0 = -2.0f + 4.0f * static_cast<float>(j) / kCells;
            float step = 4.0f / kCells;
            builder.AddBox({x0, -1.0f, z0}, {x0 + step, 1.0f, z0 + step}, 0, true);
        }
    }
    std::unique_ptr<ps::Clump> clump(builder.MakeClump());
    ps::Frame* frame = clump->GetFrame();
    frame->Rotate({0, 1, 0}, 30.0f, ps::CombineOp::Replace);
    ps::Matrix stretch;
    stretch.right = {2.0f, 0.0f, 0.0f};
    stretch.up = {0.0f, 0.5f, 0.0f};
    frame->Transform(stretch, ps::CombineOp::Postcombine);
    ps::Atomic* atomic = clump->GetAtomics()[0].get();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
    std::vector<ps::Sphere> spheres(256);
    for (ps::Sphere& s : spheres) {
        s = {{coordinate(random), coordinate(random) * 0.2f, coordinate(random)}, 0.75f};
    }
    std::size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        ps::Intersection test;
        test.type = ps::IntersectionType::Sphere;
        test.sphere = spheres[next++ % spheres.size()];
        ps::CollisionAtomicForAllIntersections(atomic, &test, CountAtomicHit, &hits);
    }
    benchmark::DoNotOptimize(hits);
    state.counters["triangles"] = static_cast<double>(atomic->GetGeometry()->triangles.size());
}
BENCHMARK(BM_SphereAgainstAtomic);

} // namespace

BENCHMARK_MAIN();
