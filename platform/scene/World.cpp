/*
 * Keeps clumps, cameras and lights linked to the world that holds them, and builds a tree of boxes
 * over the sectors' triangles. A link has two sides, the world's list and the object's world_
 * pointer, and the add and remove methods change both together. The tree is built at the first
 * IndexNodes or IndexRefs call and kept until GeometryChanged marks it stale, so that must be
 * called after the sectors' vertices or polygons change.
 */
#include "platform/scene/World.h"

#include "platform/scene/Camera.h"

#include <algorithm>
#include <limits>

namespace platform::scene {
namespace {

constexpr std::uint32_t kLeafTriangles = 4;

// Starts inside out, sup at the lowest float and inf at the highest, so the first point given to
// Grow sets both corners.
BBox EmptyBox() {
    float big = std::numeric_limits<float>::max();
    return {{-big, -big, -big}, {big, big, big}};
}

void Grow(BBox* box, Vector3 p) {
    box->sup = {std::max(box->sup.x, p.x), std::max(box->sup.y, p.y), std::max(box->sup.z, p.z)};
    box->inf = {std::min(box->inf.x, p.x), std::min(box->inf.y, p.y), std::min(box->inf.z, p.z)};
}

float Axis(Vector3 v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

} // namespace

int WorldSector::GetPolygonMaterial(int index) const {
    if (index < 0 || index >= NumPolygons()) {
        return -1;
    }
    return polygons[static_cast<std::size_t>(index)].material;
}

bool WorldSector::IsValid(std::size_t materialCount) const {
    std::size_t n = vertices.size();
    if ((!texCoords.empty() && texCoords.size() != n) ||
        (!colours.empty() && colours.size() != n)) {
        return false;
    }
    for (const WorldPolygon& p : polygons) {
        // With a materialCount of 0 the material numbers go unchecked; the corner numbers are
        // checked either way, since BuildIndex uses them as they are.
        if (p.vertex[0] >= n || p.vertex[1] >= n || p.vertex[2] >= n ||
            (materialCount > 0 && p.material >= materialCount)) {
            return false;
        }
    }
    return true;
}

Light::~Light() {
    if (world_ != nullptr) {
        world_->RemoveLight(this);
    }
}

World::~World() {
    // The world does not delete these objects. Clearing their pointers keeps a Light destroyed
    // later from calling RemoveLight on a world that is gone.
    for (Clump* clump : clumps_) {
        clump->world_ = nullptr;
    }
    for (Camera* camera : cameras_) {
        camera->world_ = nullptr;
    }
    for (Light* light : lights_) {
        light->world_ = nullptr;
    }
}

void World::GeometryChanged() {
    indexBuilt_ = false;
    BBox box = EmptyBox();
    bool any = false;
    for (const auto& sector : sectors) {
        sector->drawGroups.clear();
        sector->drawGroupsTriangles = 0;
        for (Vector3 v : sector->vertices) {
            Grow(&box, v);
            any = true;
        }
    }
    // Without a single vertex the box would still be inside out, so a default one is stored.
    bbox = any ? box : BBox{};
}

bool World::IsValid() const {
    return std::all_of(sectors.begin(), sectors.end(),
                       [this](const auto& s) { return s && s->IsValid(materials.size()); });
}

std::size_t World::NumTriangles() const {
    std::size_t n = 0;
    for (const auto& sector : sectors) {
        n += sector->polygons.size();
    }
    return n;
}

bool World::AddClump(Clump* clump) {
    if (clump == nullptr) {
        return false;
    }
    if (clump->world_ == this) {
        return true;
    }
    // Leaving the old world first keeps the clump out of two lists; RemoveClump also resets
    // world_, so it must run before the new value is set.
    if (clump->world_ != nullptr) {
        clump->world_->RemoveClump(clump);
    }
    clump->world_ = this;
    clumps_.push_back(clump);
    return true;
}

bool World::RemoveClump(Clump* clump) {
    auto it = std::find(clumps_.begin(), clumps_.end(), clump);
    if (it == clumps_.end()) {
        return false;
    }
    clumps_.erase(it);
    clump->world_ = nullptr;
    return true;
}

World* World::ForAllClumps(ClumpCallback callback, void* data) {
    // The callback may take its clump out (or delete it), so walk a copy and skip clumps that
    // an earlier callback removed.
    std::vector<Clump*> snapshot = clumps_;
    for (Clump* clump : snapshot) {
        // The search compares addresses only, so a clump that is already deleted is not touched
        // here. Clumps added by a callback are not in the copy and wait for the next walk.
        if (std::find(clumps_.begin(), clumps_.end(), clump) == clumps_.end()) {
            continue;
        }
        if (callback(clump, data) == nullptr) {
            break;
        }
    }
    return this;
}

bool World::AddCamera(Camera* camera) {
    if (camera == nullptr) {
        return false;
    }
    if (camera->world_ != nullptr && camera->world_ != this) {
        camera->world_->RemoveCamera(camera);
    }
    if (camera->world_ != this) {
        camera->world_ = this;
        cameras_.push_back(camera);
    }
    return true;
}

bool World::RemoveCamera(Camera* camera) {
    auto it = std::find(cameras_.begin(), cameras_.end(), camera);
    if (it == cameras_.end()) {
        return false;
    }
    cameras_.erase(it);
    camera->world_ = nullptr;
    return true;
}

bool World::AddLight(Light* light) {
    if (light == nullptr) {
        return false;
    }
    if (light->world_ != nullptr && light->world_ != this) {
        light->world_->RemoveLight(light);
    }
    if (light->world_ != this) {
        light->world_ = this;
        lights_.push_back(light);
    }
    return true;
}

bool World::RemoveLight(Light* light) {
    auto it = std::find(lights_.begin(), lights_.end(), light);
    if (it == lights_.end()) {
        return false;
    }
    lights_.erase(it);
    light->world_ = nullptr;
    return true;
}

const std::vector<World::IndexNode>& World::IndexNodes() const {
    BuildIndex();
    return nodes_;
}

const std::vector<World::TriangleRef>& World::IndexRefs() const {
    BuildIndex();
    return refs_;
}

void World::BuildIndex() const {
    if (indexBuilt_) {
        return;
    }
    indexBuilt_ = true;
    nodes_.clear();
    refs_.clear();
    // Entry i belongs to refs_[i]; the splitting below moves only the numbers in order, so the two
    // stay in step.
    std::vector<Vector3> centres;
    for (std::uint32_t s = 0; s < sectors.size(); ++s) {
        const WorldSector& sector = *sectors[s];
        for (std::uint32_t p = 0; p < sector.polygons.size(); ++p) {
            const WorldPolygon& poly = sector.polygons[p];
            refs_.push_back({s, p});
            centres.push_back((sector.vertices[poly.vertex[0]] + sector.vertices[poly.vertex[1]] +
                               sector.vertices[poly.vertex[2]]) *
                              (1.0f / 3.0f));
        }
    }
    // With no triangles nodes_ stays empty, without even a root.
    if (refs_.empty()) {
        return;
    }
    std::vector<std::uint32_t> order(refs_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    nodes_.reserve(2 * refs_.size() / kLeafTriangles + 1);
    // Median split on the longest axis of the triangle centres; each node's box bounds the
    // corners of its triangles.
    auto build = [&](std::uint32_t begin, std::uint32_t end, auto& self) -> void {
        // Kept as a number and not a reference, because the recursive calls push to nodes_ and may
        // move its storage.
        std::uint32_t node = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({});
        BBox box = EmptyBox();
        BBox centreBox = EmptyBox();
        for (std::uint32_t i = begin; i < end; ++i) {
            const TriangleRef& ref = refs_[order[i]];
            const WorldSector& sector = *sectors[ref.sector];
            const WorldPolygon& poly = sector.polygons[ref.polygon];
            for (std::uint32_t corner : poly.vertex) {
                Grow(&box, sector.vertices[corner]);
            }
            Grow(&centreBox, centres[order[i]]);
        }
        nodes_[node].box = box;
        // A leaf: first and count name a range of order, which becomes the same range of refs_
        // once that is rearranged at the end.
        if (end - begin <= kLeafTriangles) {
            nodes_[node].first = begin;
            nodes_[node].count = end - begin;
            return;
        }
        Vector3 extent = centreBox.sup - centreBox.inf;
        // Ties go to the earlier axis: extents 2, 5, 5 pick y.
        int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : extent.y >= extent.z ? 1 : 2;
        // Halving by count ends the recursion even when the centres coincide. Ten triangles split
        // into 5 and 5, then each 5 into leaves of 2 and 3.
        std::uint32_t middle = begin + (end - begin) / 2;
        std::nth_element(order.begin() + begin, order.begin() + middle, order.begin() + end,
                         [&](std::uint32_t a, std::uint32_t b) {
                             return Axis(centres[a], axis) < Axis(centres[b], axis);
                         });
        // The left child is built at once and so sits at node + 1; first then records where the
        // right child starts. With ten triangles the left half takes nodes 1 to 3, so the root's
        // first is 4.
        self(begin, middle, self);
        nodes_[node].first = static_cast<std::uint32_t>(nodes_.size());
        self(middle, end, self);
    };
    build(0, static_cast<std::uint32_t>(order.size()), build);
    std::vector<TriangleRef> sorted(refs_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        sorted[i] = refs_[order[i]];
    }
    refs_ = std::move(sorted);
}

} // namespace platform::scene
