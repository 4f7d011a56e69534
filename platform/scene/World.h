#pragma once
// Worlds: static geometry in sectors whose polygons carry a material index, plus the clumps,
// cameras and lights added to them. A world indexes its triangles in a bounding-volume
// hierarchy (built on the first query after the geometry changes) so that collision tests
// visit only the triangles near the test.
//
// Ownership: a world owns its sectors and materials, not the clumps, cameras and lights added to
// it; deleting a world takes them out first. Thread safety: the game core's thread only.

#include "platform/scene/Clump.h"
#include "platform/scene/Frame.h"
#include "platform/scene/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::scene {

class Camera;

struct WorldPolygon {
    std::uint32_t vertex[3] = {0, 0, 0};
    std::uint16_t material = 0;
};

class WorldSector {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector2> texCoords; // empty or one per vertex
    std::vector<Rgba> colours;      // empty or one per vertex (pre-lit)
    std::vector<WorldPolygon> polygons;
    // The drawing code's vertex indices grouped by material (World::GeometryChanged clears
    // them; they are also made again when the number of polygons changes).
    mutable std::vector<std::vector<std::uint32_t>> drawGroups;
    mutable std::size_t drawGroupsTriangles = 0;

    int NumPolygons() const { return static_cast<int>(polygons.size()); }
    // The material index of polygon index, or -1 when there is no such polygon.
    int GetPolygonMaterial(int index) const;
    bool IsValid(std::size_t materialCount) const;
};

// An ambient or directional light; kind 2 is ambient.
constexpr int kLightAmbient = 2;
constexpr int kLightDirectional = 1;
constexpr std::uint32_t kLightLightsWorld = 0x1;
constexpr std::uint32_t kLightLightsAtomics = 0x2;

class Light {
public:
    explicit Light(int kind) : kind_(kind) {}
    ~Light();
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    int GetKind() const { return kind_; }
    // The frame is the caller's; the light only points at it.
    void SetFrame(Frame* frame) { frame_ = frame; }
    Frame* GetFrame() const { return frame_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetColour(const RgbaReal& colour) { colour_ = colour; }
    const RgbaReal& GetColour() const { return colour_; }
    World* GetWorld() const { return world_; }

private:
    friend class World;
    int kind_;
    Frame* frame_ = nullptr;
    std::uint32_t flags_ = kLightLightsWorld | kLightLightsAtomics;
    RgbaReal colour_;
    World* world_ = nullptr;
};

using ClumpCallback = Clump* (*)(Clump* clump, void* data);

class World {
public:
    World() = default;
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- Geometry
    Vector3 origin;
    BBox bbox;
    std::vector<Material> materials;
    std::vector<std::unique_ptr<WorldSector>> sectors;
    // Call after changing the sectors: the index is rebuilt at the next query, and the box is
    // recomputed from the vertices.
    void GeometryChanged();
    bool IsValid() const;

    const Vector3& GetOrigin() const { return origin; }
    const BBox& GetBBox() const { return bbox; }
    int NumSectors() const { return static_cast<int>(sectors.size()); }
    std::size_t NumTriangles() const;

    // ---- Contents
    // Adding a clump that is in another world moves it; removing one that is not here changes
    // nothing and answers false.
    bool AddClump(Clump* clump);
    bool RemoveClump(Clump* clump);
    // Calls back for each clump in the order they were added until the callback answers null.
    // The callback may remove (or delete) the clump it is given.
    World* ForAllClumps(ClumpCallback callback, void* data);
    const std::vector<Clump*>& GetClumps() const { return clumps_; }
    bool AddCamera(Camera* camera);
    bool RemoveCamera(Camera* camera);
    bool AddLight(Light* light);
    bool RemoveLight(Light* light);
    const std::vector<Light*>& GetLights() const { return lights_; }

    // ---- Spatial index (collision code)
    struct TriangleRef {
        std::uint32_t sector;
        std::uint32_t polygon;
    };
    struct IndexNode {
        BBox box;
        // Leaves: first and count into the reference table; inner nodes: count is 0 and first
        // is the right child (the left child follows the node).
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };
    const std::vector<IndexNode>& IndexNodes() const;
    const std::vector<TriangleRef>& IndexRefs() const;

private:
    void BuildIndex() const;
    std::vector<Clump*> clumps_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    mutable std::vector<IndexNode> nodes_;
    mutable std::vector<TriangleRef> refs_;
    mutable bool indexBuilt_ = false;
};

} // namespace platform::scene
