// What one rendered block costs in geometry: the listener-space transform and the polar form
// that every HRTF source and pair voice computes once per block.

#include "kestgeometry/Geometry.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The remainders 7, 5 and 3 share no factor, so all 64 points differ: x runs from -3 to 3, y from
// -2 to 2, z from -1 to 1. Point 52 is the origin, so Polar also meets a zero vector.
std::vector<Vector> SourcePositions() {
    std::vector<Vector> positions;
    for (int i = 0; i < 64; ++i) {
        positions.emplace_back(static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 5) - 2.0f,
                               static_cast<float>(i % 3) - 1.0f);
    }
    return positions;
}

void BM_Polar(benchmark::State& state) {
    const std::vector<Vector> positions = SourcePositions();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Polar(positions[i++ % positions.size()]));
    }
}
BENCHMARK(BM_Polar);

void BM_ListenerSpaceAndPolar(benchmark::State& state) {
    const std::vector<Vector> positions = SourcePositions();
    // front and top are perpendicular as written (-0.1 + 0.1 = 0), which their cross product needs
    // to give the third axis of a pure rotation.
    Vector front(0.3f, 1.0f, 0.1f), top(0.0f, -0.1f, 1.0f);
    Normalize(front);
    Normalize(top);
    Vector right = front.Cross(top);
    Normalize(right);
    const Matrix44 rotation({right.x, right.y, right.z, 0, front.x, front.y, front.z, 0, top.x,
                             top.y, top.z, 0, 0, 0, 0, 1});
    std::size_t i = 0;
    for (auto _ : state) {
        const Vector& p = positions[i++ % positions.size()];
        // Subtracting (1, 2, 0) puts the listener there before the rotation; point 4 lies exactly
        // on it.
        benchmark::DoNotOptimize(Polar(Vector(p.x - 1.0f, p.y - 2.0f, p.z).Transform(rotation)));
    }
}
BENCHMARK(BM_ListenerSpaceAndPolar);

} // namespace

BENCHMARK_MAIN();
