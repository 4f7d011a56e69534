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

// The per-triangle tests run in double: the corners are floats, and their differences and
// products keep every bit there, so thin slivers and lines close to a face neither lose hits
// nor gain false ones to cancellation.
struct DVec {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

DVec D(Vector3 v) {
    return {v.x, v.y, v.z};
}
DVec operator+(DVec a, DVec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
DVec operator-(DVec a, DVec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
DVec operator*(DVec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(DVec a, DVec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
DVec Cross(DVec a, DVec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A point through an affine matrix, in double.
DVec TransformPointD(Vector3 p, const Matrix& m) {
    return D(m.right) * p.x + D(m.up) * p.y + D(m.at) * p.z + D(m.pos);
}

// Relative size below which a triangle counts as a segment or a point (its squared area against
// the product of its squared edges), and a line as parallel to a face (the determinant against
// the product of the three lengths). Both far below what a float corner can resolve.
constexpr double kDegenerate = 1e-20;
constexpr double kParallel = 1e-12;
// Room at the edges of a triangle and the ends of a line, as a fraction of their size: a few
// thousand roundings of a double, far below a float's resolution.
constexpr double kOnEdge = 1e-12;

// The closest point of segment ab to p.
DVec ClosestPointOnSegment(DVec p, DVec a, DVec b) {
    DVec ab = b - a;
    double length2 = Dot(ab, ab);
    if (length2 == 0.0) {
        return a;
    }
    double t = std::clamp(Dot(p - a, ab) / length2, 0.0, 1.0);
    return a + ab * t;
}

// The closest point of triangle abc to p (real-time collision detection, barycentric regions).
// A triangle without area is its three edges.
DVec ClosestPointOnTriangle(DVec p, DVec a, DVec b, DVec c) {
    DVec ab = b - a;
    DVec ac = c - a;
    DVec n = Cross(ab, ac);
    if (Dot(n, n) <= kDegenerate * Dot(ab, ab) * Dot(ac, ac)) {
        DVec best = ClosestPointOnSegment(p, a, b);
        for (DVec q : {ClosestPointOnSegment(p, b, c), ClosestPointOnSegment(p, c, a)}) {
            if (Dot(q - p, q - p) < Dot(best - p, best - p)) {
                best = q;
            }
        }
        return best;
    }
    DVec ap = p - a;
    double d1 = Dot(ab, ap);
    double d2 = Dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        return a;
    }
    DVec bp = p - b;
    double d3 = Dot(ab, bp);
    double d4 = Dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        return b;
    }
    double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        return a + ab * (d1 / (d1 - d3));
    }
    DVec cp = p - c;
    double d5 = Dot(ab, cp);
    double d6 = Dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        return c;
    }
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        return a + ac * (d2 / (d2 - d6));
    }
    double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    double denom = 1.0 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// True when the sphere's box and the triangle's box are apart on some axis: the cheap answer for
// most triangles of a test against every triangle.
bool SphereMissesTriangleBox(DVec centre, double radius, DVec a, DVec b, DVec c) {
    auto apart = [radius](double p, double u, double v, double w) {
        double slack = 1e-9 * (std::fabs(p) + radius);
        return p - radius > std::max({u, v, w}) + slack || p + radius < std::min({u, v, w}) - slack;
    };
    return apart(centre.x, a.x, b.x, c.x) || apart(centre.y, a.y, b.y, c.y) ||
           apart(centre.z, a.z, b.z, c.z);
}

bool SphereHits(DVec centre, double radius, DVec a, DVec b, DVec c, float* distance) {
    if (!(radius >= 0.0) || SphereMissesTriangleBox(centre, radius, a, b, c)) {
        return false;
    }
    DVec d = ClosestPointOnTriangle(centre, a, b, c) - centre;
    double d2 = Dot(d, d);
    // Written so that a value that is not a number (a sphere of NaN) never counts as a hit.
    if (!(radius >= 0.0 && d2 <= radius * radius)) {
        return false;
    }
    *distance = radius > 0.0 ? static_cast<float>(std::sqrt(d2) / radius) : 0.0f;
    return true;
}

bool LineHits(DVec start, DVec end, DVec a, DVec b, DVec c, float* distance) {
    // Both faces count: the game's lines of sight and picks must not pass through a wall seen
    // from behind.
    auto apart = [](double p, double q, double u, double v, double w) {
        return std::min(p, q) > std::max({u, v, w}) || std::max(p, q) < std::min({u, v, w});
    };
    if (apart(start.x, end.x, a.x, b.x, c.x) || apart(start.y, end.y, a.y, b.y, c.y) ||
        apart(start.z, end.z, a.z, b.z, c.z)) {
        return false;
    }
    DVec dir = end - start;
    DVec e1 = b - a;
    DVec e2 = c - a;
    DVec pv = Cross(dir, e2);
    double det = Dot(e1, pv);
    if (!(det * det > kParallel * kParallel * Dot(dir, dir) * Dot(e1, e1) * Dot(e2, e2))) {
        return false;
    }
    // The barycentric limits and the ends of the line are taken with a rounding's worth of
    // room, so that a line ending on a corner or crossing an edge exactly is not lost to the
    // last bit of a quotient.
    DVec tv = start - a;
    const double inverse = 1.0 / det;
    double u = Dot(tv, pv) * inverse;
    if (u < -kOnEdge || u > 1.0 + kOnEdge) {
        return false;
    }
    DVec qv = Cross(tv, e1);
    double v = Dot(dir, qv) * inverse;
    if (v < -kOnEdge || u + v > 1.0 + kOnEdge) {
        return false;
    }
    double t = Dot(e2, qv) * inverse;
    if (t < -kOnEdge || t > 1.0 + kOnEdge) {
        return false;
    }
    t = std::clamp(t, 0.0, 1.0);
    *distance = static_cast<float>(t);
    return true;
}

// How far the index's boxes are widened before they are tested: the boxes hold float corners
// and the exact tests work in double, so a line that ends on a corner or a sphere that touches
// one must never be pruned by a rounding in the box test. In units of the largest magnitude
// involved.
constexpr double kBoxSlack = 1e-6;

// The distance test of a sphere against boxes, with the slack worked out once for a world whose
// coordinates stay within magnitude.
class SphereBoxTest {
public:
    SphereBoxTest(const Sphere& s, double magnitude)
        : centre_{s.center.x, s.center.y, s.center.z},
          radius2_(static_cast<double>(s.radius) * s.radius) {
        for (int i = 0; i < 3; ++i) {
            slack_[i] = kBoxSlack * (1.0 + std::fabs(centre_[i]) + 2.0 * magnitude);
        }
    }

    bool Touches(const BBox& b) const {
        const double inf[3] = {b.inf.x, b.inf.y, b.inf.z};
        const double sup[3] = {b.sup.x, b.sup.y, b.sup.z};
        double d2 = 0.0;
        for (int i = 0; i < 3; ++i) {
            double lo = inf[i] - slack_[i];
            double hi = sup[i] + slack_[i];
            double c = centre_[i];
            double out = c < lo ? lo - c : c > hi ? c - hi : 0.0;
            d2 += out * out;
        }
        return !(d2 > radius2_);
    }

private:
    double centre_[3];
    double radius2_;
    double slack_[3];
};

// The slab test of a line against boxes, with what depends on the line alone worked out once.
// The slack covers the boxes of a world whose coordinates stay within magnitude.
class LineBoxTest {
public:
    LineBoxTest(const Line& line, double magnitude) {
        const double start[3] = {line.start.x, line.start.y, line.start.z};
        const double end[3] = {line.end.x, line.end.y, line.end.z};
        for (int i = 0; i < 3; ++i) {
            start_[i] = start[i];
            delta_[i] = end[i] - start[i];
            inverse_[i] = delta_[i] != 0.0 ? 1.0 / delta_[i] : 0.0;
            slack_[i] =
                kBoxSlack * (1.0 + std::fabs(start[i]) + std::fabs(end[i]) + 2.0 * magnitude);
        }
    }

    bool Touches(const BBox& b) const {
        double t0 = 0.0;
        double t1 = 1.0;
        const double inf[3] = {b.inf.x, b.inf.y, b.inf.z};
        const double sup[3] = {b.sup.x, b.sup.y, b.sup.z};
        for (int i = 0; i < 3; ++i) {
            double lo = inf[i] - slack_[i];
            double hi = sup[i] + slack_[i];
            if (delta_[i] == 0.0) {
                if (start_[i] < lo || start_[i] > hi) {
                    return false;
                }
                continue;
            }
            double a = (lo - start_[i]) * inverse_[i];
            double c = (hi - start_[i]) * inverse_[i];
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

private:
    double start_[3];
    double delta_[3];
    double inverse_[3];
    double slack_[3];
};

// The largest magnitude of a coordinate in the box.
double Magnitude(const BBox& b) {
    return std::max({std::fabs(b.inf.x), std::fabs(b.inf.y), std::fabs(b.inf.z), std::fabs(b.sup.x),
                     std::fabs(b.sup.y), std::fabs(b.sup.z)});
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

} // namespace

Vector3 TriangleNormal(Vector3 a, Vector3 b, Vector3 c) {
    return Normalized(Cross(b - a, c - a));
}

bool LineHitsTriangle(const Line& line, Vector3 a, Vector3 b, Vector3 c, float* distance) {
    return LineHits(D(line.start), D(line.end), D(a), D(b), D(c), distance);
}

bool SphereHitsTriangle(const Sphere& sphere, Vector3 a, Vector3 b, Vector3 c, float* distance) {
    return SphereHits(D(sphere.center), sphere.radius, D(a), D(b), D(c), distance);
}

World* CollisionWorldForAllIntersections(World* world, Intersection* intersection,
                                         WorldTriangleCallback callback, void* data) {
    if (world == nullptr || intersection == nullptr || callback == nullptr) {
        return nullptr;
    }
    std::vector<Hit> hits;
    if (intersection->type == IntersectionType::Sphere) {
        const Sphere sphere = intersection->sphere;
        const auto& nodes = world->IndexNodes();
        const SphereBoxTest boxTest(sphere, nodes.empty() ? 0.0 : Magnitude(nodes[0].box));
        hits = CollectWorldHits(
            *world, [&](const BBox& box) { return boxTest.Touches(box); },
            [&](Vector3 a, Vector3 b, Vector3 c, float* d) {
                return SphereHitsTriangle(sphere, a, b, c, d);
            });
    } else {
        const Line line = intersection->line;
        const auto& nodes = world->IndexNodes();
        const LineBoxTest boxTest(line, nodes.empty() ? 0.0 : Magnitude(nodes[0].box));
        hits = CollectWorldHits(
            *world, [&](const BBox& box) { return boxTest.Touches(box); },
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
    const bool isSphere = intersection->type == IntersectionType::Sphere;
    const Sphere& sphere = intersection->sphere;
    // A sphere that does not reach the atomic's bounds meets none of its triangles.
    if (isSphere) {
        Sphere bounds = atomic->GetWorldBoundingSphere();
        DVec apart = D(sphere.center) - D(bounds.center);
        double reach = static_cast<double>(sphere.radius) + bounds.radius;
        reach += kBoxSlack * (1.0 + reach + std::sqrt(Dot(D(bounds.center), D(bounds.center))));
        if (!(Dot(apart, apart) <= reach * reach)) {
            return atomic;
        }
    }
    // The triangles are tested in world space, where the caller's sphere is a sphere (a frame
    // that scales unequally would make it an ellipsoid in model space); a line's parameter is the
    // same in either space. For a sphere, a model-space sphere holding that ellipsoid (sized by
    // the inverse frame's largest stretch, with room for the float inverse) first sorts out the
    // triangles that are far away, so that only the near ones are taken into world space.
    const Geometry& g = *atomic->GetGeometry();
    const Matrix world =
        atomic->GetFrame() != nullptr ? atomic->GetFrame()->GetWorldMatrix() : Matrix{};
    Matrix toModel;
    const bool cull = isSphere && Invert(world, &toModel);
    Sphere modelSphere;
    if (cull) {
        modelSphere.center = TransformPoint(sphere.center, toModel);
        const double radius = static_cast<double>(sphere.radius) * LargestStretch(toModel);
        const double room =
            1e-5 * (1.0 + radius + std::sqrt(Dot(D(modelSphere.center), D(modelSphere.center))));
        modelSphere.radius = static_cast<float>(radius + room);
    }
    const std::size_t vertexCount = g.vertices.size();
    const DVec lineStart = D(intersection->line.start);
    const DVec lineEnd = D(intersection->line.end);
    for (std::size_t i = 0; i < g.triangles.size(); ++i) {
        const Triangle& t = g.triangles[i];
        if (t.vertex[0] >= vertexCount || t.vertex[1] >= vertexCount ||
            t.vertex[2] >= vertexCount) {
            continue;
        }
        const Vector3& ma = g.vertices[t.vertex[0]];
        const Vector3& mb = g.vertices[t.vertex[1]];
        const Vector3& mc = g.vertices[t.vertex[2]];
        if (cull && SphereMissesTriangleBox(D(modelSphere.center), modelSphere.radius, D(ma), D(mb),
                                            D(mc))) {
            continue;
        }
        DVec a = TransformPointD(ma, world);
        DVec b = TransformPointD(mb, world);
        DVec c = TransformPointD(mc, world);
        float distance = 0.0f;
        bool hit = isSphere ? SphereHits(D(sphere.center), sphere.radius, a, b, c, &distance)
                            : LineHits(lineStart, lineEnd, a, b, c, &distance);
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
