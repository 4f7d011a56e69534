#pragma once
// Clumps, atomics and geometry, and the clump plug-in registry.
//
// Sections: materials and geometry; atomics; clumps; clump extensions (plug-ins).
//
// Ownership: a clump owns its atomics and its frame hierarchy (the clump's frame and every frame
// below it) and deletes them with itself; deleting a clump also takes it out of its world.
// Atomics share their geometry (clones point at the same one). A clump's extension data lives
// inside the clump. Thread safety: the game core's thread only.

#include "platform/scene/Frame.h"
#include "platform/scene/Math.h"
#include "platform/scene/Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::scene {

class Clump;
class Stream;
class World;

// ---- Materials and geometry -----------------------------------------------------------------

struct Material {
    Rgba colour;
    // The texture's name as stored; texture is what ReadTexture found for it (may be empty).
    std::string textureName;
    TextureRef texture;
};

struct Triangle {
    std::uint32_t vertex[3] = {0, 0, 0};
    std::uint16_t material = 0;
};

struct Sphere {
    Vector3 center;
    float radius = 0.0f;
};

// One shape: the vertices of its first (and only) morph target, optional normals, texture
// coordinates and pre-lit colours (each empty or one per vertex), triangles, materials.
struct Geometry {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> texCoords;
    std::vector<Rgba> colours;
    std::vector<Triangle> triangles;
    std::vector<Material> materials;

    // The bounding sphere of the vertices (centre of their box), model space.
    Sphere BoundingSphere() const;
    // True when every index is inside its table and every array has one entry per vertex.
    bool IsValid() const;

    // The drawing code's vertex indices grouped by material, made at the first draw and made
    // again when the number of triangles changes.
    mutable std::vector<std::vector<std::uint32_t>> drawGroups;
    mutable std::size_t drawGroupsTriangles = 0;
};

// ---- Atomics --------------------------------------------------------------------------------

constexpr std::uint32_t kAtomicCollisionTest = 0x1;
constexpr std::uint32_t kAtomicRender = 0x4;

class Atomic {
public:
    explicit Atomic(std::shared_ptr<Geometry> geometry);
    Atomic(const Atomic&) = delete;
    Atomic& operator=(const Atomic&) = delete;

    const Geometry* GetGeometry() const { return geometry_.get(); }
    Geometry* GetGeometry() { return geometry_.get(); }
    const std::shared_ptr<Geometry>& SharedGeometry() const { return geometry_; }
    // The frame that places the atomic; one of its clump's frames.
    Frame* GetFrame() const { return frame_; }
    void SetFrame(Frame* frame) { frame_ = frame; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    Clump* GetClump() const { return clump_; }
    // Bounding sphere in model space, and in world space through the frame.
    const Sphere& GetBoundingSphere() const { return bounds_; }
    Sphere GetWorldBoundingSphere() const;

private:
    friend class Clump;
    std::shared_ptr<Geometry> geometry_;
    Frame* frame_ = nullptr;
    Clump* clump_ = nullptr;
    std::uint32_t flags_ = kAtomicCollisionTest | kAtomicRender;
    Sphere bounds_;
};

// ---- Clumps ---------------------------------------------------------------------------------

using AtomicCallback = Atomic* (*)(Atomic* atomic, void* data);

class Clump {
public:
    // A clump with a new frame and no atomics; the registered extensions' constructors run.
    Clump();
    ~Clump();
    Clump(const Clump&) = delete;
    Clump& operator=(const Clump&) = delete;

    Frame* GetFrame() const { return frame_; }
    // Replaces the clump's frame hierarchy, deleting the old one.
    void SetFrame(Frame* frame);
    // Takes ownership of the atomic; its frame becomes the clump's frame unless it has one.
    void AddAtomic(Atomic* atomic);
    // Gives the atomic back to the caller; false when it is not in this clump.
    bool RemoveAtomic(Atomic* atomic);
    const std::vector<std::unique_ptr<Atomic>>& GetAtomics() const { return atomics_; }
    // Calls back for every atomic in order until the callback answers null.
    Clump* ForAllAtomics(AtomicCallback callback, void* data);

    // A new clump with copies of the frames and atomics sharing their geometry. Its extensions
    // start as their constructors leave them.
    Clump* Clone() const;

    World* GetWorld() const { return world_; }

    // The extension's bytes at offset (as RegisterClumpPlugin answered), or null when the
    // offset does not name an extension that existed when this clump was made.
    std::byte* PluginData(int offset);
    const std::byte* PluginData(int offset) const;

private:
    friend class World;
    Frame* frame_ = nullptr;
    std::vector<std::unique_ptr<Atomic>> atomics_;
    World* world_ = nullptr;
    // Extension bytes, aligned for any type; constructed holds how many extensions were.
    std::unique_ptr<std::max_align_t[]> pluginBlock_;
    std::size_t pluginBlockBytes_ = 0;
    std::size_t constructed_ = 0;
};

// ---- Clump extensions -----------------------------------------------------------------------

// Extension callbacks: object, the extension's offset and its size in bytes. Constructors and
// destructors answer the clump (null from a constructor is taken as a failure and ignored).
using ClumpPluginConstructor = Clump* (*)(Clump* clump, int offset, int sizeBytes);
using ClumpPluginDestructor = Clump* (*)(Clump* clump, int offset, int sizeBytes);
// Stream callbacks: read and write lengthBytes of the extension's chunk; size answers how many
// bytes the clump's extension writes (0 or less: no chunk).
using ClumpPluginRead = Stream* (*)(Stream* stream, int lengthBytes, Clump* clump, int offset,
                                    int sizeBytes);
using ClumpPluginWrite = Stream* (*)(Stream* stream, int lengthBytes, const Clump* clump,
                                     int offset, int sizeBytes);
using ClumpPluginSize = int (*)(const Clump* clump, int offset, int sizeBytes);

// Registers an extension of sizeBytes under id; answers its offset inside a clump (above 0),
// or -1 when the id is taken or the size is negative. Clumps made before this carry no data
// for it. No copy operation: clones construct their extensions afresh.
int RegisterClumpPlugin(int sizeBytes, std::uint32_t id, ClumpPluginConstructor constructor,
                        ClumpPluginDestructor destructor);
// Registers the stream callbacks of a registered extension; answers its offset or -1.
int RegisterClumpPluginStream(std::uint32_t id, ClumpPluginRead read, ClumpPluginWrite write,
                              ClumpPluginSize size);

// The plug-ins the game attaches at start-up. Each answers true; the kit's world, collision
// and spline operations work without them, and the random numbers start from a fixed seed.
bool AttachRandomPlugin();
bool AttachWorldPlugin();
bool AttachCollisionPlugin();
bool AttachSplinePlugin();
// The next number of the kit's random sequence, 31 bits; the seed restarts it.
std::uint32_t RandomNext();
void RandomSeed(std::uint32_t seed);

namespace detail {
// The registry as the stream code walks it.
struct ClumpPlugin {
    std::uint32_t id = 0;
    int offset = 0;
    int sizeBytes = 0;
    ClumpPluginConstructor constructor = nullptr;
    ClumpPluginDestructor destructor = nullptr;
    ClumpPluginRead read = nullptr;
    ClumpPluginWrite write = nullptr;
    ClumpPluginSize size = nullptr;
};
const std::vector<ClumpPlugin>& ClumpPlugins();
} // namespace detail

} // namespace platform::scene
