/*
 * Chooses between the two voices of each reverb pair by testing whether the walk world blocks the
 * line from the camera. UpdateReverbPairSight asks HasLineOfSight for each usable pair, and
 * LineHitCallback reports a hit through an int on that function's stack. The levels must already
 * be current for this frame, since they are only passed on here.
 */
#include "game/LineOfSight.h"

#include "game/SoundBinding.h"
#include "game/records.h"

using platform::scene::CollisionTriangle;

int UpdateReverbPairSight(platform::scene::Camera* camera, float /*frameTime*/) {
    for (int i = 0; i < kReverbPairCount; ++i) {
        ReverbPair& pair = ReverbPairs[i];
        // Skipped pairs keep their previous sight and engine levels.
        if (pair.banned != 0 || pair.firstClump == nullptr || pair.secondClump == nullptr ||
            pair.voice1Max2D <= -1.0f) {
            continue;
        }
        pair.sight = HasLineOfSight(i, camera);
        if (pair.sight != 0) {
            // Both voices are written on every pass, so a change of sight silences the old voice
            // without remembering which one it was.
            SetSlotPairVolumes(pair.firstClump, 0, pair.voice1Current3D, pair.voice1Current2D, "1");
            SetSlotPairVolumes(pair.firstClump, 0, 0.0f, 0.0f, "2");
        } else {
            SetSlotPairVolumes(pair.firstClump, 0, pair.voice2Current3D, pair.voice2Current2D, "2");
            SetSlotPairVolumes(pair.firstClump, 0, 0.0f, 0.0f, "1");
        }
    }
    return 0;
}

int HasLineOfSight(int pairIndex, platform::scene::Camera* camera) {
    // A missing camera counts as blocked, so the caller then sounds voice "2".
    if (pairIndex < 0 || pairIndex >= kReverbPairCount || camera == nullptr ||
        camera->GetFrame() == nullptr) {
        return 0;
    }
    const platform::scene::Clump* first = ReverbPairs[pairIndex].firstClump;
    if (first == nullptr || first->GetFrame() == nullptr) {
        return 0;
    }
    int hit = 0;
    platform::scene::Intersection line;
    line.type = platform::scene::IntersectionType::Line;
    line.line.start = camera->GetFrame()->GetWorldMatrix().pos;
    line.line.end = first->GetFrame()->GetMatrix().pos;
    platform::scene::CollisionWorldForAllIntersections(camera->GetWorld(), &line, LineHitCallback,
                                                       &hit);
    return hit == 0 ? 1 : 0;
}

CollisionTriangle* LineHitCallback(platform::scene::Intersection* /*intersection*/,
                                   platform::scene::WorldSector* /*sector*/,
                                   CollisionTriangle* /*triangle*/, float /*distance*/,
                                   void* data) {
    // One triangle is enough to block the view, so the null return spares the rest of the search.
    if (data != nullptr) {
        *static_cast<int*>(data) = 1;
    }
    return nullptr;
}
