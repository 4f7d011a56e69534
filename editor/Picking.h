#pragma once
// Picking and dragging: the part of the editor that runs in every mode, handed the game's mouse
// events and run in each game update through the game's hooks (InstallEditorHooks). A left press
// picks the nearest clump of the walk world under the pointer (in editor mode, else a footstep
// set's speaker); while the button is held the frame step drags it in the view plane, rotates it
// (shift) or pushes it along the view (control); the right button switches the picked object's
// sound (slot 0) on and off. The picked clump is the object that the sound-source, reverb-pair and
// player-sound dialogs edit.
//
// Thread safety: the game core's window thread only.

#include "game/win.h"
#include "platform/scene/Clump.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Math.h"

// --- State (all zero at start) ------------------------------------------------------------------

enum DragModes : int {
    kDragNone = 0,
    kDragMove = 1,          // in the view plane
    kDragRotate = 2,        // about the view's up and right
    kDragPush = 3,          // along the view
    kDragCameraLook = 4,    // the camera modes: nothing in the editor sets them
    kDragCameraForward = 5, //
    kDragCameraPan = 6,     //
};

// The atomic hit by the last left press; null when that press hit nothing.
extern platform::scene::Atomic* PickedAtomic;
// The clump that owns PickedAtomic: what dragging, the right button and the dialogs act on.
extern platform::scene::Clump* PickedClump;
extern int DragMode;
// The nearest hit as a fraction of the pick line (near clip plane 0, far clip plane 1).
extern float PickDistance;
// The pointer motion of the last mouse move, which the frame step applies and clears, is
// MouseDelta (game/Camera.h), as the game's mouse look keeps it too.
// The picked atomic's vertex box in its own coordinates (sup the maximum, inf the minimum).
extern platform::scene::BBox PickedBounds;
// Non-zero (the program sets it in editor mode): a left press that hits no clump of the walk
// world picks the footstep set whose speaker (the first speaker place of player sounds 0 to 3)
// the pick line meets, the nearest first. The speakers stay out of every world: they are not
// drawn, and nothing collides with them.
extern int FootstepSetsPickable;

// --- Entry points -------------------------------------------------------------------------------

// The game's handler passes AppLeftButtonDown, AppLeftButtonUp, AppMouseMove, AppRightButtonDown
// and AppRightButtonUp here (with their MouseEventData, or null); other events do nothing.
void HandlePickMouse(int event, const MouseEventData* mouse);
// The world line test's atomic callback: tests the atomic's triangles and makes it the pick when
// one lies nearer than the nearest so far. data: the float PickDistance. Answers the atomic.
platform::scene::Atomic* PickNearestAtomic(platform::scene::Intersection* intersection,
                                           platform::scene::WorldSector* sector,
                                           platform::scene::Atomic* atomic, float distance,
                                           void* data);
// The atomic line test's triangle callback: lowers the float at data to a nearer hit.
platform::scene::CollisionTriangle* KeepNearestHit(platform::scene::Intersection* intersection,
                                                   platform::scene::CollisionTriangle* triangle,
                                                   float distance, void* data);
// The frame step, once per frame before the camera is placed at the player: applies MouseDelta
// in the current mode, clamps the camera into the walk world's box and clears MouseDelta.
void ApplyPickDrag();
// Lets go of the pick when it is of the clump, which is leaving the scene: PickedClump, and
// PickedAtomic with the drag when the atomic is the clump's.
void ForgetPickedClump(platform::scene::Clump* clump);
// Draws PickedBounds as twelve red lines through the picked atomic's frame.
void DrawPickedBounds();
