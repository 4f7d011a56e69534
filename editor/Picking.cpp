/*
 * Turns mouse events into a picked object and moves that object, or the camera, in the frame step.
 * A left press casts a line through the pixel, and the two collision callbacks narrow PickDistance
 * to the nearest hit while noting its atomic; the press then fixes the drag mode. Moves merely
 * store MouseDelta, which ApplyPickDrag consumes later. The pick outlives the button release, so
 * the right button and the bounds drawing go on using it until a later press replaces it or
 * ForgetPickedClump drops it.
 */
#include "editor/Picking.h"

#include "game/Camera.h"
#include "game/FootstepSets.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/Render.h"

#include <cstdint>

namespace scene = platform::scene;

scene::Atomic* PickedAtomic = nullptr;
scene::Clump* PickedClump = nullptr;
int DragMode = kDragNone;
float PickDistance = 0.0f;
scene::BBox PickedBounds;
int FootstepSetsPickable = 0;

namespace {

// Before each pick the nearest hit lies beyond any line.
constexpr float kNoHitDistance = 1e10f;
// Push along the view: world units per pixel of vertical motion.
constexpr float kPushPerPixel = 0.025f;
// The camera modes: degrees and world units per pixel.
constexpr float kCameraLookDegreesPerPixel = 0.1f;
constexpr float kCameraMovePerPixel = 0.01f;

// The footstep sets' speakers stand at the listener's height on their lines, often around the
// camera; they are tried only where no object of the walk world is hit, so that they never hide
// one.
void PickFootstepSet(scene::Intersection* intersection) {
    for (int set = 0; set < kStepSetCount; ++set) {
        // Speakers standing in a world are passed over here. PickDistance carries over from set to
        // set, so a later speaker takes the pick only when it is nearer.
        scene::Clump* speaker = PlayerSounds[set].speakers[0].clump;
        if (speaker == nullptr || speaker->GetWorld() != nullptr) {
            continue;
        }
        for (const auto& atomic : speaker->GetAtomics()) {
            PickNearestAtomic(intersection, nullptr, atomic.get(), 0.0f, &PickDistance);
        }
    }
}

void PickAt(const MouseEventData& mouse) {
    if (MainCamera == nullptr) {
        return;
    }
    scene::Intersection intersection;
    intersection.type = scene::IntersectionType::Line;
    intersection.line = MainCamera->CalcPixelRay({mouse.x, mouse.y});
    // Cleared before the test because PickNearestAtomic changes the pick only for a hit below
    // PickDistance; with the last press's distance left in place, a farther object could not be
    // picked.
    PickedAtomic = nullptr;
    PickedClump = nullptr;
    PickDistance = kNoHitDistance;
    if (WalkWorld != nullptr) {
        scene::WorldForAllAtomicIntersections(WalkWorld, &intersection, PickNearestAtomic,
                                              &PickDistance);
    }
    if (PickedAtomic == nullptr && FootstepSetsPickable != 0) {
        PickFootstepSet(&intersection);
    }
    if (PickedAtomic == nullptr) {
        return;
    }
    PickedClump = PickedAtomic->GetClump();
    GetAtomicBounds(PickedAtomic, &PickedBounds);
    // Shift is asked first, so it wins when both keys are held.
    if (mouse.shift != 0) {
        DragMode = kDragRotate;
    } else if (mouse.control != 0) {
        DragMode = kDragPush;
    } else {
        DragMode = kDragMove;
    }
}

void SwitchPickedSound() {
    if (PickedAtomic == nullptr || !SlotHasSound(PickedClump, 0)) {
        return;
    }
    if (IsSlotPlaying(PickedClump, 0)) {
        StopSlotSound(PickedClump, 0);
    } else {
        StartSlotSound(PickedClump, 0, 1);
    }
}

void DragObject(const scene::Matrix& view, float dx, float dy) {
    if (PickedClump == nullptr || PickedClump->GetFrame() == nullptr) {
        return;
    }
    scene::Frame* frame = PickedClump->GetFrame();
    switch (DragMode) {
    case kDragMove:
        // PickDistance scales the motion, so a distant object moves farther per pixel: dx of 10 at
        // 0.25 moves it by view.right times -2.5.
        frame->Translate(view.right * (-dx * PickDistance) + view.up * (-dy * PickDistance),
                         scene::CombineOp::Postcombine);
        break;
    case kDragRotate: {
        // Precombine turns the object in its own space, so the view's axes are first brought there
        // through the inverse and normalized to shed its scaling. Both are computed before either
        // rotation. A matrix without inverse leaves the object as it was.
        scene::Matrix inverse;
        if (!scene::Invert(frame->GetWorldMatrix(), &inverse)) {
            return;
        }
        const scene::Vector3 up = scene::Normalized(scene::TransformVector(view.up, inverse));
        const scene::Vector3 right = scene::Normalized(scene::TransformVector(view.right, inverse));
        frame->Rotate(up, dx, scene::CombineOp::Precombine);
        frame->Rotate(right, -dy, scene::CombineOp::Precombine);
        break;
    }
    case kDragPush:
        frame->Translate(view.at * (dy * kPushPerPixel), scene::CombineOp::Postcombine);
        break;
    default:
        return;
    }
    frame->UpdateObjects();
}

void DragCamera(scene::Frame* camera, float dx, float dy) {
    const scene::Matrix view = camera->GetMatrix();
    switch (DragMode) {
    case kDragCameraLook: {
        camera->Rotate({0.0f, 1.0f, 0.0f}, dx * kCameraLookDegreesPerPixel,
                       scene::CombineOp::Precombine);
        camera->Rotate({1.0f, 0.0f, 0.0f}, dy * kCameraLookDegreesPerPixel,
                       scene::CombineOp::Precombine);
        // The two turns can tip the camera sideways. Dropping right's y component levels it again,
        // and the cross products rebuild up and right square to the at vector.
        scene::Matrix& m = camera->GetMatrix();
        m.right.y = 0.0f;
        scene::Normalize(&m.right);
        m.up = scene::Cross(m.at, m.right);
        scene::Normalize(&m.up);
        m.right = scene::Cross(m.up, m.at);
        break;
    }
    case kDragCameraForward:
        camera->Translate(view.at * (dy * kCameraMovePerPixel), scene::CombineOp::Postcombine);
        break;
    case kDragCameraPan:
        camera->Translate(view.right * (-dx * kCameraMovePerPixel) +
                              view.up * (-dy * kCameraMovePerPixel),
                          scene::CombineOp::Postcombine);
        break;
    default:
        return;
    }
    camera->UpdateObjects();
}

} // namespace

void HandlePickMouse(int event, const MouseEventData* mouse) {
    switch (event) {
    case AppLeftButtonDown:
        if (mouse != nullptr) {
            PickAt(*mouse);
        }
        return;
    case AppLeftButtonUp:
    case AppRightButtonUp:
        DragMode = kDragNone;
        return;
    case AppMouseMove:
        if (mouse != nullptr) {
            // Replaces the stored motion instead of adding to it, so of several moves between two
            // updates the last one counts.
            MouseDelta[0] = mouse->deltaX;
            MouseDelta[1] = mouse->deltaY;
        }
        return;
    case AppRightButtonDown:
        SwitchPickedSound();
        return;
    default:
        return;
    }
}

scene::Atomic* PickNearestAtomic(scene::Intersection* intersection, scene::WorldSector* sector,
                                 scene::Atomic* atomic, float distance, void* data) {
    (void)sector;
    (void)distance;
    auto* nearest = static_cast<float*>(data);
    const float before = *nearest;
    scene::CollisionAtomicForAllIntersections(atomic, intersection, KeepNearestHit, data);
    // KeepNearestHit writes only for a strictly nearer triangle, so a changed value means that
    // this atomic holds the new nearest hit; at equal distances the earlier atomic stays.
    if (*nearest != before) {
        PickedAtomic = atomic;
    }
    return atomic;
}

scene::CollisionTriangle* KeepNearestHit(scene::Intersection* intersection,
                                         scene::CollisionTriangle* triangle, float distance,
                                         void* data) {
    (void)intersection;
    auto* nearest = static_cast<float*>(data);
    if (distance < *nearest) {
        *nearest = distance;
    }
    return triangle;
}

void ApplyPickDrag() {
    scene::Frame* camera = MainCamera != nullptr ? MainCamera->GetFrame() : nullptr;
    if (camera != nullptr) {
        const float dx = MouseDelta[0];
        const float dy = MouseDelta[1];
        // The range test relies on the enum order: 1 to 3 act on the object. Other modes go to
        // DragCamera, which returns without a change for kDragNone.
        if (DragMode >= kDragMove && DragMode <= kDragPush) {
            DragObject(camera->GetMatrix(), dx, dy);
        } else {
            DragCamera(camera, dx, dy);
        }
        ClampToWorldBounds(&camera->GetMatrix());
    }
    // Cleared even without a camera, so that a pointer at rest does not repeat its last motion in
    // the next update.
    MouseDelta[0] = 0.0f;
    MouseDelta[1] = 0.0f;
}

void ForgetPickedClump(scene::Clump* clump) {
    if (PickedClump == clump) {
        PickedClump = nullptr;
    }
    // GetClump reads the atomic, so this must run while the atomic still exists.
    if (PickedAtomic != nullptr && PickedAtomic->GetClump() == clump) {
        PickedAtomic = nullptr;
        DragMode = kDragNone;
    }
}

void DrawPickedBounds() {
    if (PickedAtomic == nullptr || PickedAtomic->GetFrame() == nullptr) {
        return;
    }
    constexpr std::uint32_t kOpaqueRed = 0xFFFF0000;
    scene::Im3DVertex corners[8];
    // The bits of i choose between maximum and minimum: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5 (binary 101) is thus sup.x, inf.y, sup.z.
    for (int i = 0; i < 8; ++i) {
        corners[i].pos = {(i & 1) != 0 ? PickedBounds.sup.x : PickedBounds.inf.x,
                          (i & 2) != 0 ? PickedBounds.sup.y : PickedBounds.inf.y,
                          (i & 4) != 0 ? PickedBounds.sup.z : PickedBounds.inf.z};
        corners[i].argb = kOpaqueRed;
    }
    // Two numbers make a line, and its corners differ in one bit: 1 and 3 differ in y. Four lines
    // lie at the lower z, four at the upper, and four join them.
    static constexpr std::uint16_t kEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                                 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
    const scene::Matrix world = PickedAtomic->GetFrame()->GetWorldMatrix();
    if (!scene::Im3DTransform(corners, 8, &world)) {
        return;
    }
    scene::Im3DRenderIndexedLineList(kEdges, 24);
}
