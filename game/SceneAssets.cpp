#include "game/SceneAssets.h"

#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace ps = platform::scene;

namespace {

// The model's own texture folder: the path cut at the last "." of its file name, plus a
// separator.
void UseModelTextureFolder(const std::string& modelPath) {
    std::size_t nameStart = modelPath.find_last_of(":/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::string folder = modelPath;
    std::size_t dot = folder.rfind('.');
    if (dot != std::string::npos && dot >= nameStart) {
        folder.resize(dot);
    }
    ps::SetImagePath(folder + "/");
}

} // namespace

ps::Clump* LoadClump(const char* path, bool useModelTextures) {
    if (path == nullptr) {
        return nullptr;
    }
    if (useModelTextures) {
        UseModelTextureFolder(path);
    }
    ps::Stream* stream = ps::Stream::OpenFile(path, ps::StreamAccess::Read);
    if (stream == nullptr) {
        return nullptr;
    }
    ps::Clump* clump = ps::ReadClumpFromStream(stream);
    ps::Stream::Close(stream);
    return clump;
}

ps::Clump* LoadClumpFile(const char* path) {
    return LoadClump(path, true);
}

ps::World* LoadWorld(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    ps::Stream* stream = ps::Stream::OpenFile(path, ps::StreamAccess::Read);
    if (stream == nullptr) {
        return nullptr;
    }
    ps::World* world = ps::ReadWorldFromStream(stream);
    ps::Stream::Close(stream);
    return world;
}

ps::Spline* LoadSpline(const char* path) {
    return path != nullptr ? ps::ReadSplineFile(path) : nullptr;
}

ps::BBox* GetAtomicBounds(const ps::Atomic* atomic, ps::BBox* box) {
    if (atomic == nullptr || box == nullptr || atomic->GetGeometry() == nullptr ||
        atomic->GetGeometry()->vertices.empty()) {
        return nullptr;
    }
    const auto& vertices = atomic->GetGeometry()->vertices;
    ps::BBox b{vertices[0], vertices[0]};
    for (const ps::Vector3& v : vertices) {
        b.sup = {std::max(b.sup.x, v.x), std::max(b.sup.y, v.y), std::max(b.sup.z, v.z)};
        b.inf = {std::min(b.inf.x, v.x), std::min(b.inf.y, v.y), std::min(b.inf.z, v.z)};
    }
    *box = b;
    return box;
}

bool OffsetSplinePoints(const ps::World* world, ps::Spline* spline) {
    if (world == nullptr || spline == nullptr) {
        return false;
    }
    for (int i = 0; i < spline->NumControlPoints(); ++i) {
        ps::Vector3 p;
        spline->GetControlPoint(i, &p);
        spline->SetControlPoint(i, p + world->GetOrigin());
    }
    return true;
}

bool GetSplineMatrix(ps::Matrix* matrix, const ps::Spline* spline, float parameter) {
    if (matrix == nullptr || spline == nullptr) {
        return false;
    }
    return spline->FindMatrix(ps::kSplinePathSmooth, parameter, {0.0f, 1.0f, 0.0f}, matrix);
}

ps::CollisionTriangle* DropPointCallback(ps::Intersection* intersection, ps::WorldSector*,
                                         ps::CollisionTriangle* triangle, float distance,
                                         void* data) {
    auto* highest = static_cast<float*>(data);
    float height = (1.0f - distance) * intersection->line.start.y;
    *highest = std::max(*highest, height);
    return triangle;
}

bool DropSplineToGround(ps::Spline* spline, ps::World* world) {
    if (spline == nullptr || world == nullptr) {
        return false;
    }
    for (int i = 0; i < spline->NumControlPoints(); ++i) {
        ps::Vector3 p;
        spline->GetControlPoint(i, &p);
        ps::Intersection line;
        line.type = ps::IntersectionType::Line;
        line.line = {p, {p.x, 0.0f, p.z}};
        float highest = 0.0f;
        ps::CollisionWorldForAllIntersections(world, &line, DropPointCallback, &highest);
        p.y = highest;
        spline->SetControlPoint(i, p);
    }
    return true;
}

ps::Atomic* FirstAtomicCallback(ps::Atomic* atomic, void* data) {
    *static_cast<ps::Atomic**>(data) = atomic;
    return nullptr;
}

ps::Atomic* GetFirstClumpAtomic(ps::Clump* clump) {
    ps::Atomic* first = nullptr;
    if (clump != nullptr) {
        clump->ForAllAtomics(FirstAtomicCallback, &first);
    }
    return first;
}

float RandomUnit() {
    // Numbers close to 2^31 would round up to 1 in single precision; the largest float below
    // 1 keeps the result inside [0, 1).
    float unit = static_cast<float>(static_cast<double>(ps::RandomNext()) / 2147483648.0);
    return std::min(unit, std::nextafter(1.0f, 0.0f));
}
