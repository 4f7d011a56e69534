#include "platform/scene/Collision.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::scene {
namespace {

struct Hit {
    std::uint32_t sector;
    std::uint32_t polygon;
    float distance;
};

bool SphereTouchesBox(const Sphere& s, const BBox& b) {
    float d2 = 0.0f;
    auto axis = [&d2](float c, float lo, float hi) {
        if (c < lo) {
            d2 += (lo - c) * (lo - c);
        } else if (c > hi) {
            d2 += (c - hi) * (c - hi);
        }
    };
    axis(s.center.x, b.inf.x, b.sup.x);
    axis(s.center.y, b.inf.y, b.sup.y);
    axis(s.center.z, b.inf.z, b.sup.z);
    return d2 <= s.radius * s.radius;
}

bool LineTouchesBox(const Line& line, const BBox& b) {
    float t0 = 0.0f;
    float t1 = 1.0f;
    const float start[3] = {line.start.x, line.start.y, line.start.z};
    const float delta[3] = {line.end.x - line.start.x, line.end.y - line.start.y,
                            line.end.z - line.start.z};
    const float lo[3] = {b.inf.x, b.inf.y, b.inf.z};
    const float hi[3] = {b.sup.x, b.sup.y, b.sup.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(delta[i]) < 1e-30f) {
            if (start[i] < lo[i] || start[i] > hi[i]) {
                return false;
            }
            continue;
        }
        float inv = 1.0f / delta[i];
        float a = (lo[i] - start[i]) * inv;
        float c = (hi[i] - start[i]) * inv;
        if (a > c) {
            std::swap(a, c);
        }
        t0 = std::max(t0, a);
        t1 = std::min(t1, c);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

// Walks the world's index and collects every polygon that the exact test touches.
template <typename BoxTest, typename TriangleTest>
std::vector<Hit> CollectWorldHits(const World& world, BoxTest boxTest, TriangleTest triTest) {
    std::vector<Hit> hits;
    const auto& nodes = world.IndexNodes();
    const auto& refs = world.IndexRefs();
    if (nodes.empty()) {
        return hits;
    }
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        std::uint32_t n = stack.back();
        stack.pop_back();
        const World::IndexNode& node = nodes[n];
        if (!boxTest(node.box)) {
            continue;
        }
        if (node.count == 0) {
            stack.push_back(node.first);
            stack.push_back(n + 1);
            continue;
        }
        for (std::uint32_t i = node.first; i < node.first + node.count; ++i) {
            const World::TriangleRef& ref = refs[i];
            const WorldSector& sector = *world.sectors[ref.sector];
            const WorldPolygon& p = sector.polygons[ref.polygon];
            float distance = 0.0f;
            if (triTest(sector.vertices[p.vertex[0]], sector.vertices[p.vertex[1]],
                        sector.vertices[p.vertex[2]], &distance)) {
                hits.push_back({ref.sector, ref.polygon, distance});
            }
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        return a.sector != b.sector ? a.sector < b.sector : a.polygon < b.polygon;
    });
    return hits;
}

CollisionTriangle MakeTriangle(const std::vector<Vector3>& vertices, const std::uint32_t* corner,
                               int index) {
    CollisionTriangle t;
    t.vertices[0] = &vertices[corner[0]];
    t.vertices[1] = &vertices[corner[1]];
    t.vertices[2] = &vertices[corner[2]];
    t.point = *t.vertices[0];
    t.normal = TriangleNormal(*t.vertices[0], *t.vertices[1], *t.vertices[2]);
    t.index = index;
    return t;
}

// The closest point of triangle abc to p (real-time collision detection, barycentric regions).
Vector3 ClosestPointOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    Vector3 ab = b - a;
    Vector3 ac = c - a;
    Vector3 ap = p - a;
    float d1 = Dot(ab, ap);
    float d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return a;
    }
    Vector3 bp = p - b;
    float d3 = Dot(ab, bp);
    float d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return b;
    }
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        return a + ab * (d1 / (d1 - d3));
    }
    Vector3 cp = p - c;
    float d5 = Dot(ab, cp);
    float d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return c;
    }
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        return a + ac * (d2 / (d2 - d6));
    }
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

} // namespace

Vector3 TriangleNormal(Vector3 a, Vector3 b, Vector3 c) {
    return Normalized(Cross(b - a, c - a));
}

bool LineHitsTriangle(const Line& line, Vector3 a, Vector3 b, Vector3 c, float* distance) {
    // Both faces count: the game's lines of sight and picks must not pass through a wall seen
    // from behind.
    Vector3 dir = line.end - line.start;
    Vector3 e1 = b - a;
    Vector3 e2 = c - a;
    Vector3 pv = Cross(dir, e2);
    float det = Dot(e1, pv);
    if (std::fabs(det) < 1e-12f) {
        return false;
    }
    float inv = 1.0f / det;
    Vector3 tv = line.start - a;
    float u = Dot(tv, pv) * inv;
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    Vector3 qv = Cross(tv, e1);
    float v = Dot(dir, qv) * inv;
    if (v < 0.0f || u + v > 1.0f) {
        return false;
    }
    float t = Dot(e2, qv) * inv;
    if (t < 0.0f || t > 1.0f) {
        return false;
    }
    *distance = t;
    return true;
}

bool SphereHitsTriangle(const Sphere& sphere, Vector3 a, Vector3 b, Vector3 c, float* distance) {
    Vector3 closest = ClosestPointOnTriangle(sphere.center, a, b, c);
    Vector3 d = closest - sphere.center;
    float d2 = Dot(d, d);
    if (d2 > sphere.radius * sphere.radius) {
        return false;
    }
    *distance = sphere.radius > 0.0f ? std::sqrt(d2) / sphere.radius : 0.0f;
    return true;
}

World* CollisionWorldForAllIntersections(World* world, Intersection* intersection,
                                         WorldTriangleCallback callback, void* data) {
    if (world == nullptr || intersection == nullptr || callback == nullptr) {
        return nullptr;
    }
    std::vector<Hit> hits;
    if (intersection->type == IntersectionType::Sphere) {
        const Sphere sphere = intersection->sphere;
        hits = CollectWorldHits(
            *world, [&](const BBox& box) { return SphereTouchesBox(sphere, box); },
            [&](Vector3 a, Vector3 b, Vector3 c, float* d) {
                return SphereHitsTriangle(sphere, a, b, c, d);
            });
    } else {
        const Line line = intersection->line;
        hits = CollectWorldHits(
            *world, [&](const BBox& box) { return LineTouchesBox(line, box); },
            [&](Vector3 a, Vector3 b, Vector3 c, float* d) {
                return LineHitsTriangle(line, a, b, c, d);
            });
    }
    for (const Hit& hit : hits) {
        WorldSector* sector = world->sectors[hit.sector].get();
        CollisionTriangle triangle = MakeTriangle(
            sector->vertices, sector->polygons[hit.polygon].vertex, static_cast<int>(hit.polygon));
        if (callback(intersection, sector, &triangle, hit.distance, data) == nullptr) {
            break;
        }
    }
    return world;
}

Atomic* CollisionAtomicForAllIntersections(Atomic* atomic, Intersection* intersection,
                                           AtomicTriangleCallback callback, void* data) {
    if (atomic == nullptr || intersection == nullptr || callback == nullptr ||
        atomic->GetGeometry() == nullptr) {
        return nullptr;
    }
    // The test goes into model space; the callback still sees the caller's intersection.
    Matrix toModel;
    if (atomic->GetFrame() != nullptr && !Invert(atomic->GetFrame()->GetWorldMatrix(), &toModel)) {
        return atomic;
    }
    const Geometry& g = *atomic->GetGeometry();
    Line line{TransformPoint(intersection->line.start, toModel),
              TransformPoint(intersection->line.end, toModel)};
    float scale = std::max({Length(toModel.right), Length(toModel.up), Length(toModel.at)});
    Sphere sphere{TransformPoint(intersection->sphere.center, toModel),
                  intersection->sphere.radius * scale};
    const bool isSphere = intersection->type == IntersectionType::Sphere;
    for (std::size_t i = 0; i < g.triangles.size(); ++i) {
        const Triangle& t = g.triangles[i];
        if (t.vertex[0] >= g.vertices.size() || t.vertex[1] >= g.vertices.size() ||
            t.vertex[2] >= g.vertices.size()) {
            continue;
        }
        Vector3 a = g.vertices[t.vertex[0]];
        Vector3 b = g.vertices[t.vertex[1]];
        Vector3 c = g.vertices[t.vertex[2]];
        float distance = 0.0f;
        bool hit = isSphere ? SphereHitsTriangle(sphere, a, b, c, &distance)
                            : LineHitsTriangle(line, a, b, c, &distance);
        if (!hit) {
            continue;
        }
        CollisionTriangle triangle = MakeTriangle(g.vertices, t.vertex, static_cast<int>(i));
        if (callback(intersection, &triangle, distance, data) == nullptr) {
            break;
        }
    }
    return atomic;
}

World* WorldForAllAtomicIntersections(World* world, Intersection* intersection,
                                      WorldAtomicCallback callback, void* data) {
    if (world == nullptr || intersection == nullptr || callback == nullptr ||
        intersection->type != IntersectionType::Line) {
        return nullptr;
    }
    const Line& line = intersection->line;
    Vector3 d = line.end - line.start;
    float dd = Dot(d, d);
    // The callback may change the world's clumps, so walk a copy of the list.
    std::vector<Clump*> clumps = world->GetClumps();
    for (Clump* clump : clumps) {
        for (std::size_t i = 0; i < clump->GetAtomics().size(); ++i) {
            Atomic* atomic = clump->GetAtomics()[i].get();
            if ((atomic->GetFlags() & kAtomicCollisionTest) == 0) {
                continue;
            }
            Sphere s = atomic->GetWorldBoundingSphere();
            Vector3 m = line.start - s.center;
            float c = Dot(m, m) - s.radius * s.radius;
            float t = 0.0f;
            if (c > 0.0f) {
                if (dd == 0.0f) {
                    continue;
                }
                float b = Dot(m, d);
                float disc = b * b - dd * c;
                if (disc < 0.0f) {
                    continue;
                }
                t = (-b - std::sqrt(disc)) / dd;
                if (t < 0.0f || t > 1.0f) {
                    continue;
                }
            }
            if (callback(intersection, nullptr, atomic, t, data) == nullptr) {
                return world;
            }
        }
    }
    return world;
}

} // namespace platform::scene
