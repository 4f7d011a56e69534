#include "game/Camera.h"

float WorldBox[6] = {};
PresetViewListHead PresetViewList;
int CurrentPresetView = -1;

platform::scene::Camera* CreateCamera(int /*width*/, int /*height*/, bool /*withDepth*/) {
    return nullptr;
}

void DestroyCamera(platform::scene::Camera* /*camera*/) {}

void ResizeCamera(platform::scene::Camera* /*camera*/, const AppRect* /*rect*/, float /*viewSize*/,
                  float /*aspect*/) {}

void PlaceCameraAtPlayer(float /*frameTime*/) {}

platform::scene::Vector3* ClampToWorldBounds(platform::scene::Matrix* matrix) {
    return matrix != nullptr ? &matrix->pos : nullptr;
}

void MouseLook(AppEvent /*event*/, const MouseEventData* /*mouse*/) {}

void MoveCameraLocal(platform::scene::Camera* /*camera*/, platform::scene::Vector3 /*v*/) {}
void RotateCameraAboutUp(platform::scene::Camera* /*camera*/,
                         const platform::scene::Vector3* /*point*/, float /*degrees*/) {}
void RotateCameraAboutRight(platform::scene::Camera* /*camera*/,
                            const platform::scene::Vector3* /*point*/, float /*degrees*/) {}
void RotateCameraAboutAt(platform::scene::Camera* /*camera*/,
                         const platform::scene::Vector3* /*point*/, float /*degrees*/) {}
void GetCameraViewAngles(platform::scene::Camera* /*camera*/, float* /*tilt*/, float* /*turn*/,
                         platform::scene::Vector3* /*position*/) {}

int LoadPresetViews() {
    return 0;
}
int AppendPresetView(platform::scene::Camera* /*camera*/) {
    return 0;
}
int SelectPresetView(platform::scene::Camera* /*camera*/, int /*index*/) {
    return 0;
}
int NextPresetView(platform::scene::Camera* /*camera*/) {
    return 0;
}
int PreviousPresetView(platform::scene::Camera* /*camera*/) {
    return 0;
}
int FreePresetViews() {
    return 1;
}
const char* GetPresetViewName() {
    return nullptr;
}
bool ParsePresetViewLine(const char* /*line*/, PresetView* /*view*/) {
    return false;
}
