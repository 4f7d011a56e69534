#pragma once
// The scene camera: what draws the walk world and where the player listens from. Creation,
// resizing and destruction; every frame the camera is put at the player with its view kept
// level and inside the walk world's box. Also camera operations the running game does not use:
// moving and rotating in the camera's own axes, mouse look, and preset views kept in the text
// file "./views.txt".
//
// Sections: life and size; following the player; own-axis moves; preset views.
//
// Thread safety: the game core's thread only.

#include "game/win.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Math.h"

// --- Life and size ------------------------------------------------------------------------------

// A camera with a frame, a colour raster and, withDepth, a depth raster, each a sub-raster
// covering (0, 0, width, height) of a full-size parent; null (nothing left behind) on failure.
platform::scene::Camera* CreateCamera(int width, int height, bool withDepth);
// Destroys the frame, the rasters with their parents and the camera; null is ignored.
void DestroyCamera(platform::scene::Camera* camera);
// Re-cuts the rasters to the rectangle (null: the full screen mode, or the raster's own size)
// and sets the view window from viewSize and aspect. A null camera is ignored.
void ResizeCamera(platform::scene::Camera* camera, const AppRect* rect, float viewSize,
                  float aspect);

// --- Following the player -----------------------------------------------------------------------

// Copies the player's pose to MainCamera, offset by the eye, levelled and clamped into the walk
// world's box. frameTime is not used.
void PlaceCameraAtPlayer(float frameTime);
// Clamps the matrix's position into WorldBox (copied from WalkWorld at the first call) and
// answers it.
platform::scene::Vector3* ClampToWorldBounds(platform::scene::Matrix* matrix);
// The walk world's box as first taken: maximum x, y, z, then minimum x, y, z; WorldBoxPending
// is 1 until it has been taken.
extern float WorldBox[6];
extern int WorldBoxPending;

// The pointer motion in window pixels (dx, dy) of the last mouse move, which replaces the one
// before. The mouse look and the editor's picking keep it; the editor's drag step applies it and
// clears it in every frame.
extern float MouseDelta[2];
// Mouse look: keeps the mouse deltas in MouseDelta, turns and tilts the player by -1.5 x them
// and puts the pointer back at the window's centre.
void MouseLook(AppEvent event, const MouseEventData* mouse);

// --- Own-axis moves -----------------------------------------------------------------------------

// Moves the camera by v.x x right + v.y x up + v.z x at of its frame.
void MoveCameraLocal(platform::scene::Camera* camera, platform::scene::Vector3 v);
// Rotate the camera by degrees about its own up, right or at vector through point (null: the
// camera's position).
void RotateCameraAboutUp(platform::scene::Camera* camera, const platform::scene::Vector3* point,
                         float degrees);
void RotateCameraAboutRight(platform::scene::Camera* camera, const platform::scene::Vector3* point,
                            float degrees);
void RotateCameraAboutAt(platform::scene::Camera* camera, const platform::scene::Vector3* point,
                         float degrees);
// The position of the camera frame's world matrix and the tilt and turn of its at vector, in
// degrees as ComputeViewAngles derives them.
void GetCameraViewAngles(platform::scene::Camera* camera, float* tilt, float* turn,
                         platform::scene::Vector3* position);

// --- Preset views -------------------------------------------------------------------------------

struct PresetView {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float tilt = 0.0f; // degrees; the view is rotated by -tilt about x
    float turn = 0.0f; // degrees; then by turn about y
    float nearClip = 0.0f;
    float farClip = 0.0f;
    char* name = nullptr; // owned
    PresetView* next = nullptr;
};
// Nodes in front as they are read: the head is the file's last line, and the view of index i in
// file order is count - 1 - i places behind it.
struct PresetViewListHead {
    PresetView* head = nullptr;
    int count = 0;
};
extern PresetViewListHead PresetViewList;
// Index in file order of the selected view; -1 for none.
extern int CurrentPresetView;
// The file the views are kept in, in the current folder.
constexpr const char* kPresetViewFile = "./views.txt";

// Reads every view of the file afresh; 1 when at least one is held, else 0.
int LoadPresetViews();
// Appends the camera's view to the file, reloads and selects it; the reload's result, or 0.
int AppendPresetView(platform::scene::Camera* camera);
// Puts the camera at view index (file order) with its clip planes; 1, or 0 when it cannot.
int SelectPresetView(platform::scene::Camera* camera, int index);
// The next or previous view, round the list; 1, or 0 without camera or views.
int NextPresetView(platform::scene::Camera* camera);
int PreviousPresetView(platform::scene::Camera* camera);
// Frees every view; answers 1.
int FreePresetViews();
// The selected view's name, or null.
const char* GetPresetViewName();
// Parses one line of the file (unprintable characters dropped first) into view; false when the
// line holds fewer than seven numbers. A missing name is left null. Shared with the fuzzer.
bool ParsePresetViewLine(const char* line, PresetView* view);
