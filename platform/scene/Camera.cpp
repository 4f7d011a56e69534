/*
 * Turns a camera's frame, view window, clip planes and rasters into OpenGL state. BeginUpdate
 * loads viewport, projection, view matrix and fog, and EndUpdate closes the bracket that inUpdate_
 * tracks. The current camera is one pointer shared by the whole module: BeginUpdate sets it and
 * EndUpdate leaves it set. OpenGL work waits on EngineCanDraw, so the calls still keep their state
 * and answer when nothing can be drawn.
 */
#include "platform/scene/Camera.h"

#include "platform/scene/EngineState.h"
#include "platform/scene/Render.h"
#include "platform/scene/World.h"

#include <GL/gl.h>
#include <SDL.h>

namespace platform::scene {
namespace {

Camera* gCurrentCamera = nullptr;

// Points OpenGL at the camera's part of the window: GL counts rows from the bottom.
void SetViewport(const Raster& raster) {
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(detail::EngineWindow(), &windowWidth, &windowHeight);
    // In a window 480 rows high, a raster at offset 10 with height 100 starts at GL row 480 - 110
    // = 370.
    int y = windowHeight - (raster.GetOffsetY() + raster.GetHeight());
    glViewport(raster.GetOffsetX(), y, raster.GetWidth(), raster.GetHeight());
    glScissor(raster.GetOffsetX(), y, raster.GetWidth(), raster.GetHeight());
}

} // namespace

Camera::~Camera() {
    if (world_ != nullptr) {
        world_->RemoveCamera(this);
    }
    // Without this, GetCurrentCamera would go on handing out a deleted camera.
    if (gCurrentCamera == this) {
        gCurrentCamera = nullptr;
    }
}

bool Camera::Clear(Rgba colour, int flags) {
    // Recorded before the raster check, so a clear that then answers false is still in the
    // recording.
    if (detail::Recording()) {
        DrawCall call;
        call.kind = DrawCall::Kind::Clear;
        // Packed as alpha, red, green, blue from the high byte down: opaque 16, 32, 48 becomes
        // 0xFF102030.
        call.value = (std::uintptr_t{colour.alpha} << 24) | (std::uintptr_t{colour.red} << 16) |
                     (std::uintptr_t{colour.green} << 8) | colour.blue;
        call.object = this;
        detail::RecordDraw(call);
    }
    if (raster_ == nullptr) {
        return false;
    }
    if (!detail::EngineCanDraw()) {
        return true;
    }
    SetViewport(*raster_);
    // glClear ignores the viewport but obeys the scissor box, which keeps the clear inside this
    // raster's part of the window.
    glEnable(GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if ((flags & kClearImage) != 0) {
        glClearColor(colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f,
                     colour.alpha / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearZ) != 0 && zRaster_ != nullptr) {
        // glClear leaves the depth buffer untouched while depth writes are off, so they are
        // switched on first.
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
    return true;
}

bool Camera::BeginUpdate() {
    if (frame_ == nullptr || raster_ == nullptr || inUpdate_) {
        return false;
    }
    inUpdate_ = true;
    gCurrentCamera = this;
    if (!detail::EngineCanDraw()) {
        return true;
    }
    SetViewport(*raster_);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // glFrustum wants extents at the near plane, while the view window is measured at distance 1;
    // a half width of 1 with a near plane of 0.05 gives -0.05 to 0.05.
    glFrustum(-viewWindow_.x * nearClip_, viewWindow_.x * nearClip_, -viewWindow_.y * nearClip_,
              viewWindow_.y * nearClip_, nearClip_, farClip_);
    glMatrixMode(GL_MODELVIEW);
    // The camera looks along its at vector and its right vector points to the left of the
    // picture; OpenGL's eye looks along -z with +x to the right, so x and z change sign.
    Matrix view;
    if (!Invert(frame_->GetWorldMatrix(), &view)) {
        return true;
    }
    // OpenGL reads the array column by column, so each line here is one column. Negating both x
    // and z is a half turn about y, not a mirror, so triangle winding is kept.
    const GLfloat m[16] = {-view.right.x, view.right.y, -view.right.z, 0.0f,
                           -view.up.x,    view.up.y,    -view.up.z,    0.0f,
                           -view.at.x,    view.at.y,    -view.at.z,    0.0f,
                           -view.pos.x,   view.pos.y,   -view.pos.z,   1.0f};
    glLoadMatrixf(m);
    glFogf(GL_FOG_START, fogDistance_);
    glFogf(GL_FOG_END, farClip_);
    detail::ApplyRenderStates();
    return true;
}

bool Camera::EndUpdate() {
    if (!inUpdate_) {
        return false;
    }
    inUpdate_ = false;
    if (detail::EngineCanDraw()) {
        glFlush();
    }
    return true;
}

bool Camera::ShowRaster() {
    if (detail::Recording()) {
        DrawCall call;
        call.kind = DrawCall::Kind::Show;
        call.object = this;
        detail::RecordDraw(call);
    }
    if (detail::EngineCanDraw()) {
        SDL_GL_SwapWindow(detail::EngineWindow());
    }
    return true;
}

Line Camera::CalcPixelRay(Vector2 pixel) const {
    float width = raster_ != nullptr && raster_->GetWidth() > 0 ? raster_->GetWidth() : 1.0f;
    float height = raster_ != nullptr && raster_->GetHeight() > 0 ? raster_->GetHeight() : 1.0f;
    // Pixel centres map to -1..1 across the picture; the picture's right is the camera's -x.
    float sx = (pixel.x + 0.5f) / width * 2.0f - 1.0f;
    // Rows count downwards, so y is flipped: with height 480, row 0 gives about 0.998, just below
    // the top edge.
    float sy = 1.0f - (pixel.y + 0.5f) / height * 2.0f;
    // With z at 1, scaling by a clip distance lands exactly on that clip plane, not at that
    // distance along the ray.
    Vector3 direction{-sx * viewWindow_.x, sy * viewWindow_.y, 1.0f};
    Matrix world = frame_ != nullptr ? frame_->GetWorldMatrix() : Matrix{};
    return {TransformPoint(direction * nearClip_, world),
            TransformPoint(direction * farClip_, world)};
}

void SetCurrentCamera(Camera* camera) {
    gCurrentCamera = camera;
}
Camera* GetCurrentCamera() {
    return gCurrentCamera;
}

} // namespace platform::scene
