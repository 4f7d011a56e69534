#pragma once
// Collision tests of lines and spheres against the triangles of a world or of an atomic, and
// of a line against the atomics of a world.
//
// Each test finds every triangle it touches and then calls back, in a fixed order (world:
// sector by sector, polygons in index order; atomic: triangles in index order), until the
// callback answers null. The distance handed over is, for a line, the hit's parameter along the
// line (0 at the start, 1 at the end); for a sphere, the distance from the centre to the
// triangle's nearest point divided by the radius. Atomic triangles are in the atomic's model
// space; they are tested where the atomic's frame puts them, so distances are world distances
// whatever the frame's scale. A triangle without area is tested as its edges, and no distance
// handed over is ever a NaN.
// Thread safety: the game core's thread only.

#include "platform/scene/Camera.h"
#include "platform/scene/Clump.h"
#include "platform/scene/World.h"

namespace platform::scene {

enum class IntersectionType { Line, Sphere };

struct Intersection {
    IntersectionType type = IntersectionType::Line;
    Line line;
    Sphere sphere;
};

struct CollisionTriangle {
    Vector3 normal; // unit normal, counter-clockwise corners facing it
    Vector3 point;  // the first corner
    int index = 0;  // polygon index in its sector, or triangle index in its geometry
    const Vector3* vertices[3] = {nullptr, nullptr, nullptr};
};

using WorldTriangleCallback = CollisionTriangle* (*)(Intersection* intersection,
                                                     WorldSector* sector,
                                                     CollisionTriangle* triangle, float distance,
                                                     void* data);
using AtomicTriangleCallback = CollisionTriangle* (*)(Intersection* intersection,
                                                      CollisionTriangle* triangle, float distance,
                                                      void* data);
using WorldAtomicCallback = Atomic* (*)(Intersection* intersection, WorldSector* sector,
                                        Atomic* atomic, float distance, void* data);

// Each answers its world or atomic, or null when an argument is missing.
World* CollisionWorldForAllIntersections(World* world, Intersection* intersection,
                                         WorldTriangleCallback callback, void* data);
Atomic* CollisionAtomicForAllIntersections(Atomic* atomic, Intersection* intersection,
                                           AtomicTriangleCallback callback, void* data);
// A line against the bounding spheres of the world's collision-tested atomics (flag
// kAtomicCollisionTest), clumps in the order they were added; the distance is the line
// parameter where the line enters the sphere (0 when it starts inside). The sector handed over
// is null.
World* WorldForAllAtomicIntersections(World* world, Intersection* intersection,
                                      WorldAtomicCallback callback, void* data);

// The exact tests, shared with the benchmarks, computed in double. Each answers true on contact
// and its distance as described above. A line parallel to the face (to within a part in 10^12
// of the lengths involved) does not hit it; a sphere of negative radius hits nothing.
bool LineHitsTriangle(const Line& line, Vector3 a, Vector3 b, Vector3 c, float* distance);
bool SphereHitsTriangle(const Sphere& sphere, Vector3 a, Vector3 b, Vector3 c, float* distance);
// The unit normal of a triangle (zero for a degenerate one).
Vector3 TriangleNormal(Vector3 a, Vector3 b, Vector3 c);

} // namespace platform::scene
