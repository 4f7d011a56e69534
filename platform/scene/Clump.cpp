/*
 * Builds, copies and tears down clumps, and keeps the registry that gives each clump a block of
 * extra bytes for extensions. Registering appends an entry with a fixed offset; a new clump sizes
 * its block from the list and runs the constructors found there. The list is append-only, so the
 * count a clump stores in constructed_ keeps naming the same leading entries for its whole life.
 * An extension must therefore be registered before the clumps that are to carry it. Geometry
 * bounds and checks and the random sequence live here too.
 */
#include "platform/scene/Clump.h"

#include "platform/scene/World.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace platform::scene {
namespace {

// Extension data starts this far into a clump's block, so that every offset is above 0, and
// each extension is aligned like any type.
constexpr int kPluginBaseBytes = 16;
constexpr int kPluginAlignBytes = static_cast<int>(alignof(std::max_align_t));

// A function-local static is built on first use, so registering works even from another file's
// static initialiser.
std::vector<detail::ClumpPlugin>& Registry() {
    static std::vector<detail::ClumpPlugin> plugins;
    return plugins;
}

int RegistryEndBytes() {
    const auto& plugins = Registry();
    if (plugins.empty()) {
        return kPluginBaseBytes;
    }
    const auto& last = plugins.back();
    int end = last.offset + last.sizeBytes;
    // Rounds up to the next aligned offset: an extension at 16 with 20 bytes ends at 36, and with
    // 16-byte alignment the next one starts at 48.
    return (end + kPluginAlignBytes - 1) / kPluginAlignBytes * kPluginAlignBytes;
}

std::uint32_t gRandomState = 1;

} // namespace

Sphere Geometry::BoundingSphere() const {
    if (vertices.empty()) {
        return {};
    }
    Vector3 lo = vertices[0];
    Vector3 hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    Sphere s;
    s.center = (lo + hi) * 0.5f;
    // Measuring to the farthest vertex can beat the box's half diagonal: points at 1 and -1 on the
    // x and y axes give radius 1, not 1.41. A single vertex gives radius 0.
    for (const Vector3& v : vertices) {
        s.radius = std::max(s.radius, Length(v - s.center));
    }
    return s;
}

bool Geometry::IsValid() const {
    std::size_t n = vertices.size();
    if ((!normals.empty() && normals.size() != n) ||
        (!texCoords.empty() && texCoords.size() != n) ||
        (!colours.empty() && colours.size() != n)) {
        return false;
    }
    for (const Triangle& t : triangles) {
        // With two materials, index 2 fails; with an empty material table any material index
        // passes, while vertex indices are still checked.
        if (t.vertex[0] >= n || t.vertex[1] >= n || t.vertex[2] >= n ||
            (t.material >= materials.size() && !materials.empty())) {
            return false;
        }
    }
    return true;
}

// The bounds are taken once, here; changing the shared geometry's vertices later does not update
// them. Null geometry leaves the default sphere.
Atomic::Atomic(std::shared_ptr<Geometry> geometry) : geometry_(std::move(geometry)) {
    if (geometry_) {
        bounds_ = geometry_->BoundingSphere();
    }
}

Sphere Atomic::GetWorldBoundingSphere() const {
    if (frame_ == nullptr) {
        return bounds_;
    }
    Matrix world = frame_->GetWorldMatrix();
    // The frame may scale, unequally and along turned axes: the largest stretch bounds the
    // radius (the longest axis may be shorter).
    return {TransformPoint(bounds_.center, world), bounds_.radius * LargestStretch(world)};
}

Clump::Clump() : frame_(new Frame) {
    const auto& plugins = Registry();
    pluginBlockBytes_ = static_cast<std::size_t>(RegistryEndBytes());
    // The block is allocated in whole max_align_t units, rounded up: where that type takes 32
    // bytes, a 48-byte block needs 2 slots.
    std::size_t slots =
        (pluginBlockBytes_ + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    pluginBlock_ = std::make_unique<std::max_align_t[]>(slots);
    std::memset(pluginBlock_.get(), 0, slots * sizeof(std::max_align_t));
    // Set before the constructors run, because PluginData searches only this many entries and a
    // constructor may already ask for its bytes.
    constructed_ = plugins.size();
    for (std::size_t i = 0; i < constructed_; ++i) {
        if (plugins[i].constructor != nullptr) {
            plugins[i].constructor(this, plugins[i].offset, plugins[i].sizeBytes);
        }
    }
}

Clump::~Clump() {
    // Leaves the world first, while the atomics and frames are still whole.
    if (world_ != nullptr) {
        world_->RemoveClump(this);
    }
    const auto& plugins = Registry();
    // Extensions are destroyed in reverse order of construction, so a later one can still rely on
    // an earlier one. Their destructors run while the atomics and frames still exist.
    for (std::size_t i = constructed_; i-- > 0;) {
        if (plugins[i].destructor != nullptr) {
            plugins[i].destructor(this, plugins[i].offset, plugins[i].sizeBytes);
        }
    }
    atomics_.clear();
    Frame::DestroyHierarchy(frame_);
}

void Clump::SetFrame(Frame* frame) {
    // Setting the same frame again must do nothing, or the hierarchy would be destroyed and then
    // kept in use.
    if (frame == frame_) {
        return;
    }
    Frame::DestroyHierarchy(frame_);
    frame_ = frame;
    // Every atomic moves to the new root, even one that was placed by a child frame, since the
    // frames of the old hierarchy are gone.
    for (auto& atomic : atomics_) {
        atomic->frame_ = frame_;
    }
}

void Clump::AddAtomic(Atomic* atomic) {
    // An atomic that already has a clump, even this one, is refused; otherwise two unique_ptrs
    // would delete it.
    if (atomic == nullptr || atomic->clump_ != nullptr) {
        return;
    }
    atomic->clump_ = this;
    if (atomic->frame_ == nullptr) {
        atomic->frame_ = frame_;
    }
    atomics_.emplace_back(atomic);
}

bool Clump::RemoveAtomic(Atomic* atomic) {
    auto it = std::find_if(atomics_.begin(), atomics_.end(),
                           [atomic](const auto& a) { return a.get() == atomic; });
    if (it == atomics_.end()) {
        return false;
    }
    // Ownership is released before the erase, which would otherwise delete the atomic being handed
    // back.
    it->release();
    atomics_.erase(it);
    atomic->clump_ = nullptr;
    return true;
}

Clump* Clump::ForAllAtomics(AtomicCallback callback, void* data) {
    // Walks by index and reads the size again each time, so a callback that adds atomics does not
    // invalidate the loop.
    for (std::size_t i = 0; i < atomics_.size(); ++i) {
        if (callback(atomics_[i].get(), data) == nullptr) {
            break;
        }
    }
    return this;
}

Clump* Clump::Clone() const {
    auto* copy = new Clump;
    // Parents come before their children, so each copy finds its parent's copy made.
    std::vector<std::int32_t> parents;
    const std::vector<const Frame*> order = Frame::HierarchyOrder(frame_, &parents);
    std::vector<Frame*> copies(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The new clump already owns a root frame, so entry 0 reuses it and only the frames below
        // it are allocated.
        copies[i] = i == 0 ? copy->frame_ : new Frame;
        if (i > 0) {
            copies[static_cast<std::size_t>(parents[i])]->AddChild(copies[i]);
        }
        copies[i]->GetMatrix() = order[i]->GetMatrix();
    }
    std::unordered_map<const Frame*, Frame*> frames;
    if (!atomics_.empty()) {
        frames.reserve(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            frames.emplace(order[i], copies[i]);
        }
    }
    for (const auto& atomic : atomics_) {
        auto* a = new Atomic(atomic->geometry_);
        a->flags_ = atomic->flags_;
        // Maps the original's frame to its copy; an atomic whose frame lies outside the hierarchy
        // falls back to the copy's root. The frame is set before AddAtomic, which then keeps it.
        auto it = frames.find(atomic->frame_);
        a->frame_ = it != frames.end() ? it->second : copy->frame_;
        copy->AddAtomic(a);
    }
    return copy;
}

std::byte* Clump::PluginData(int offset) {
    const auto& plugins = Registry();
    // Only extensions present at construction are searched; the bytes of a later one would lie
    // past the end of this clump's block.
    for (std::size_t i = 0; i < constructed_; ++i) {
        if (plugins[i].offset == offset) {
            return reinterpret_cast<std::byte*>(pluginBlock_.get()) + offset;
        }
    }
    return nullptr;
}

const std::byte* Clump::PluginData(int offset) const {
    return const_cast<Clump*>(this)->PluginData(offset);
}

int RegisterClumpPlugin(int sizeBytes, std::uint32_t id, ClumpPluginConstructor constructor,
                        ClumpPluginDestructor destructor) {
    auto& plugins = Registry();
    if (sizeBytes < 0 ||
        std::any_of(plugins.begin(), plugins.end(), [id](const auto& p) { return p.id == id; })) {
        return -1;
    }
    detail::ClumpPlugin plugin;
    plugin.id = id;
    // Must be worked out before the push_back, since RegistryEndBytes measures from the last
    // entry. The first extension gets 16.
    plugin.offset = RegistryEndBytes();
    plugin.sizeBytes = sizeBytes;
    plugin.constructor = constructor;
    plugin.destructor = destructor;
    plugins.push_back(plugin);
    return plugin.offset;
}

int RegisterClumpPluginStream(std::uint32_t id, ClumpPluginRead read, ClumpPluginWrite write,
                              ClumpPluginSize size) {
    // Registering again under the same id replaces the earlier callbacks and leaves the offset
    // alone.
    for (auto& plugin : Registry()) {
        if (plugin.id == id) {
            plugin.read = read;
            plugin.write = write;
            plugin.size = size;
            return plugin.offset;
        }
    }
    return -1;
}

bool AttachRandomPlugin() {
    return true;
}
bool AttachWorldPlugin() {
    return true;
}
bool AttachCollisionPlugin() {
    return true;
}
bool AttachSplinePlugin() {
    return true;
}

std::uint32_t RandomNext() {
    // A linear congruential sequence (the C library's constants); the high 31 bits are used
    // because the low bits of such a sequence repeat quickly.
    gRandomState = gRandomState * 1103515245u + 12345u;
    // The unsigned state wraps modulo 2^32. From state 1 the next state is 1103527590, and the
    // answer is half of that, 551763795.
    return gRandomState >> 1;
}

void RandomSeed(std::uint32_t seed) {
    gRandomState = seed;
}

namespace detail {
// Hands out the live list: a later registration may reallocate it, so references to its entries
// must not be held across one.
const std::vector<ClumpPlugin>& ClumpPlugins() {
    return Registry();
}
} // namespace detail

} // namespace platform::scene
