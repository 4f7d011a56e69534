/*
 * Reads clumps, worlds, splines and texture dictionaries from disk, and destroys, exports or
 * measures what was read. A loader that opens a stream closes it before looking at the result, so
 * a failed read leaves no stream open. DestroySceneClump clears the pointers in the shared record
 * tables before it deletes, since a record left behind would reach freed memory.
 * GetFirstClumpAtomic and DropSplineToGround get their answers through a void pointer that a
 * visiting callback fills in.
 */
#include "game/SceneAssets.h"

#include "game/SoundBinding.h"
#include "game/records.h"
#include "game/skeleton.h"

#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace ps = platform::scene;

void (*EditorForgetClumpHook)(ps::Clump* clump) = nullptr;

namespace {

// The path as the game's platform layer converts it, freed when it goes out of scope.
struct AppPath {
    explicit AppPath(const char* path) : text(MakeAppPath(path)) {}
    ~AppPath() { FreeAppPath(text); }
    // A copy would hold the same text and free it a second time.
    AppPath(const AppPath&) = delete;
    AppPath& operator=(const AppPath&) = delete;
    char* text;
};

ps::Clump* ReadClumpFile(const char* path, bool useModelTextures) {
    if (useModelTextures) {
        // Has to come before the read, which looks up the clump's textures through the image path.
        // The path is not put back afterwards, so a later LoadTextureDictionary starts from the
        // model's folder unless it is set again.
        SetTexturePathFromModel(path);
    }
    ps::Stream* stream = ps::Stream::OpenFile(path, ps::StreamAccess::Read);
    if (stream == nullptr) {
        return nullptr;
    }
    ps::Clump* clump = ps::ReadClumpFromStream(stream);
    ps::Stream::Close(stream);
    return clump;
}

// Where LoadTextureDictionary moves the textures of the dictionary that lost; none is set, so
// they go with it.
ps::TexDictionary* gTextureDestination = nullptr;

// Moves the dictionary's textures into the destination, when there is one, and destroys it.
void RetireTexDictionary(ps::TexDictionary* dictionary) {
    if (dictionary == nullptr) {
        return;
    }
    if (gTextureDestination != nullptr && gTextureDestination != dictionary) {
        for (ps::Texture* texture : dictionary->GetTextures()) {
            gTextureDestination->Add(texture);
        }
    }
    delete dictionary;
}

} // namespace

ps::Clump* LoadClump(const char* path, bool useModelTextures) {
    if (path == nullptr) {
        return nullptr;
    }
    AppPath converted(path);
    if (converted.text == nullptr) {
        return nullptr;
    }
    return ReadClumpFile(converted.text, useModelTextures);
}

ps::Clump* LoadClumpFile(const char* path) {
    return path != nullptr ? ReadClumpFile(path, true) : nullptr;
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
    if (path == nullptr) {
        return nullptr;
    }
    AppPath converted(path);
    return converted.text != nullptr ? ps::ReadSplineFile(converted.text) : nullptr;
}

void DestroySceneClump(ps::Clump* clump) {
    if (clump == nullptr) {
        return;
    }
    // Stopping comes before releasing because a release empties the slot, and a stop would then
    // find no buffer. Empty slots pass through both calls unchanged.
    for (int slot = 0; slot < kSoundSlotCount; ++slot) {
        StopSlotSound(clump, slot);
        ReleaseSlotSound(clump, slot);
    }
    auto forget = [clump](ps::Clump*& reference) {
        if (reference == clump) {
            reference = nullptr;
        }
    };
    if (EditorForgetClumpHook != nullptr) {
        EditorForgetClumpHook(clump);
    }
    for (SoundSource& source : SoundSources) {
        forget(source.clump);
    }
    for (Car& car : Cars) {
        if (car.clump == clump) {
            car.clump = nullptr;
            car.atomic = nullptr;
        }
    }
    for (ReverbPair& pair : ReverbPairs) {
        forget(pair.firstClump);
        forget(pair.secondClump);
    }
    for (SectorSettings& sector : Sectors) {
        forget(sector.clump);
    }
    for (PlayerSound& sound : PlayerSounds) {
        for (PlayerSpeaker& speaker : sound.speakers) {
            forget(speaker.clump);
        }
    }
    for (BandPlayer& player : BandPlayers) {
        forget(player.bandSpeaker);
    }
    for (BandMarker& marker : BandMarkers) {
        forget(marker.clump);
    }
    forget(CollisionClump);
    // The world must let go of the clump before the delete, or it would keep a pointer to freed
    // memory.
    if (ps::World* world = clump->GetWorld()) {
        world->RemoveClump(clump);
    }
    delete clump;
}

bool LoadTextureDictionary(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const std::string path = ps::GetImagePath() + name;
    if (path.size() > kMaxTextureDictionaryPathChars) {
        return false;
    }
    ps::Stream* stream = ps::Stream::OpenFile(path, ps::StreamAccess::Read);
    if (stream == nullptr) {
        return false;
    }
    ps::TexDictionary* loaded = ps::ReadTexDictionaryFromStream(stream);
    ps::Stream::Close(stream);
    if (loaded == nullptr) {
        return false;
    }
    // The old dictionary is fetched before the switch and destroyed after it, so the current one
    // is not a deleted one at any point.
    ps::TexDictionary* previous = ps::GetCurrentTexDictionary();
    ps::SetCurrentTexDictionary(loaded);
    RetireTexDictionary(previous);
    return true;
}

bool SaveAtomicClump(const ps::Atomic* atomic, const char* path) {
    if (atomic == nullptr) {
        ShowAppWarning("No atomic to export!");
        return false;
    }
    // A null path and an atomic without a clump leave the stream null too, so both end in the box
    // about the stream and the write below has a clump to dereference.
    ps::Stream* stream = path != nullptr && atomic->GetClump() != nullptr
                             ? ps::Stream::OpenFile(path, ps::StreamAccess::Write)
                             : nullptr;
    if (stream == nullptr) {
        ShowAppWarning("Couldn't open stream!");
        return false;
    }
    // A full disk shows only when the file is flushed at its close.
    const bool written = ps::WriteClump(*atomic->GetClump(), stream);
    // Closed on its own line so that the stream is closed even when the write failed; inside the
    // test below, the || would skip it.
    const bool closed = ps::Stream::Close(stream);
    if (!written || !closed) {
        ShowAppWarning("Couldn't write model!");
        return false;
    }
    ShowAppWarning("Wrote model!");
    return true;
}

ps::BBox* GetAtomicBounds(const ps::Atomic* atomic, ps::BBox* box) {
    if (atomic == nullptr || box == nullptr || atomic->GetGeometry() == nullptr ||
        atomic->GetGeometry()->vertices.empty()) {
        return nullptr;
    }
    const auto& vertices = atomic->GetGeometry()->vertices;
    // Starting from the first vertex instead of zero keeps the origin out of the box: x values of
    // 5 and 8 give 5 to 8, not 0 to 8. The vertices are used as stored, without the atomic's
    // frame.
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
    // Each call adds the origin again, so a spline must be passed only once.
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
    // A non-null answer keeps the visit going, so a higher surface found later still counts.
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
        // For a point above 0 the line runs downwards, so surfaces over it are not met. A point
        // below 0 ends at 0, because its hits give negative heights that lose to the starting
        // value.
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
    // Null ends the visit at the first atomic; otherwise each later one would overwrite it.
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
    // For example 2147483647 / 2^31 becomes 1.0f in the cast, and the minimum lowers it to about
    // 0.99999994.
    return std::min(unit, std::nextafter(1.0f, 0.0f));
}
