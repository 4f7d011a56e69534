#pragma once
// Cameras: a frame that places the eye (looking along the frame's at vector, with its up vector
// up and its right vector towards the left of the picture), a colour raster and a depth raster,
// the view window (half extents of the picture at distance 1), clip planes and the distance
// where fog starts. Between BeginUpdate and EndUpdate the kit draws into the camera.
//
// Ownership: the camera points at its frame and rasters; the caller creates and destroys them
// (a camera does not delete them). Thread safety: the game core's thread only.

#include "platform/scene/Frame.h"
#include "platform/scene/Math.h"
#include "platform/scene/Texture.h"

namespace platform::scene {

class World;

struct Line {
    Vector3 start;
    Vector3 end;
};

constexpr int kClearImage = 0x1;
constexpr int kClearZ = 0x2;

class Camera {
public:
    Camera() = default;
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void SetFrame(Frame* frame) { frame_ = frame; }
    Frame* GetFrame() const { return frame_; }
    void SetRaster(Raster* raster) { raster_ = raster; }
    Raster* GetRaster() const { return raster_; }
    void SetZRaster(Raster* raster) { zRaster_ = raster; }
    Raster* GetZRaster() const { return zRaster_; }
    void SetViewWindow(Vector2 halfExtents) { viewWindow_ = halfExtents; }
    Vector2 GetViewWindow() const { return viewWindow_; }
    void SetNearClipPlane(float distance) { nearClip_ = distance; }
    float GetNearClipPlane() const { return nearClip_; }
    void SetFarClipPlane(float distance) { farClip_ = distance; }
    float GetFarClipPlane() const { return farClip_; }
    void SetFogDistance(float distance) { fogDistance_ = distance; }
    float GetFogDistance() const { return fogDistance_; }
    World* GetWorld() const { return world_; }

    // Clears the parts that flags name (kClearImage, kClearZ) of the camera's rasters.
    bool Clear(Rgba colour, int flags);
    // Starts drawing into the camera: false (draw nothing) without a frame or a colour raster.
    bool BeginUpdate();
    bool EndUpdate();
    // Shows what was drawn in the window the kit was opened on.
    bool ShowRaster();
    bool InUpdate() const { return inUpdate_; }

    // The line through the pixel from the near to the far clip plane, in world space.
    Line CalcPixelRay(Vector2 pixel) const;

private:
    friend class World;
    Frame* frame_ = nullptr;
    Raster* raster_ = nullptr;
    Raster* zRaster_ = nullptr;
    Vector2 viewWindow_{1.0f, 1.0f};
    float nearClip_ = 0.05f;
    float farClip_ = 10.0f;
    float fogDistance_ = 5.0f;
    World* world_ = nullptr;
    bool inUpdate_ = false;
};

// The camera that 2D drawing and 3D lines go to; null for none. Not owned.
void SetCurrentCamera(Camera* camera);
Camera* GetCurrentCamera();

} // namespace platform::scene
