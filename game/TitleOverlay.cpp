/*
 * Draws a full-window picture as a grid of textured cells whose alpha makes it wipe in and out
 * diagonally. Each call loads the picture if needed, advances the wipe by at most one tick and
 * draws the cells with their latest alpha. The progress lives in TitleOverlay and the wipe's state
 * in GameState; this code ends a wipe but never starts one. When a wipe-out ends, the picture is
 * freed and the overlay is marked inactive.
 */
#include "game/TitleOverlay.h"

#include "game/SceneSetup.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Render.h"
#include "platform/scene/Texture.h"

#include <algorithm>
#include <cstdint>

namespace scene = platform::scene;

TitleOverlayData TitleOverlay;

namespace {

// One cell covers a tenth of the 640 x 480 window and of the picture.
constexpr float kCellWidth = 64.0f;
constexpr float kCellHeight = 48.0f;
constexpr float kCellTexture = 0.1f;
constexpr int kOpaque = 255;

const char* PictureFile(int picture) {
    switch (picture) {
    case kPictureLogo:
        return kLogoPicture;
    case kPictureTitle:
        return kTitlePicture;
    default:
        return nullptr;
    }
}

void LoadPicture() {
    // A failed load is remembered too, so the file is not tried again on each frame. A changed
    // picture number has no effect until ForgetPicture clears both fields.
    if (TitleOverlay.texture != nullptr || TitleOverlay.pictureMissing != 0) {
        return;
    }
    scene::SetImagePath(kOverlayPictureFolder);
    const char* file = PictureFile(GameState[kGameOverlayPicture]);
    TitleOverlay.texture = file != nullptr ? scene::ReadTexture(file, "") : nullptr;
    TitleOverlay.raster =
        TitleOverlay.texture != nullptr ? TitleOverlay.texture->GetRaster() : nullptr;
    TitleOverlay.pictureMissing = TitleOverlay.texture == nullptr ? 1 : 0;
    // A new picture starts fully transparent and stays so until a wipe fills the cells.
    std::fill(std::begin(TitleOverlay.cellAlpha), std::end(TitleOverlay.cellAlpha), 0);
}

void ForgetPicture() {
    scene::DestroyTexture(TitleOverlay.texture);
    // The raster came from the texture, so both pointers are cleared together; DrawCells then
    // draws nothing and the next LoadPicture starts afresh.
    TitleOverlay.texture = nullptr;
    TitleOverlay.raster = nullptr;
    TitleOverlay.pictureMissing = 0;
}

// Alpha of every cell from the step: the wipe-in's gradient falls from opaque at the top-left
// corner, the wipe-out's rises from transparent there.
void FillCells(bool wipingIn) {
    for (int row = 0; row < kOverlayRows; ++row) {
        for (int column = 0; column < kOverlayColumns; ++column) {
            // At step 10 the cell in row 3, column 4 has a ramp of 70, giving alpha 185 when
            // wiping in and 70 when wiping out. As the step falls to 0 the ramp vanishes, leaving
            // the cells all opaque or all transparent.
            const int ramp = TitleOverlay.step * (row + column);
            TitleOverlay.cellAlpha[row * kOverlayColumns + column] =
                wipingIn ? std::max(0, kOpaque - ramp) : std::min(kOpaque, ramp);
        }
    }
}

// Advances the wipe by one tick; false when the wipe-out has just ended and nothing is drawn.
bool AdvanceWipe() {
    switch (GameState[kGameWipeState]) {
    case kWipeIn:
        if (TitleOverlay.step >= 0) {
            FillCells(true);
        }
        // The decrement follows the fill, so step 0 still gets its tick and the wipe-in ends with
        // each cell at exactly 255.
        if (--TitleOverlay.step < 0) {
            GameState[kGameWipeState] = kWipeStill;
            TitleOverlay.step = kOverlayStepReset;
        }
        return true;
    case kWipeOut:
        // Above 255 the cells keep their alpha, which holds the picture before it fades: a
        // wipe-out starting at step 300 waits 45 ticks. At 255 only the top-left cell is
        // transparent, as any other ramp reaches 255 or more.
        if (TitleOverlay.step < 256) {
            FillCells(false);
        }
        if (--TitleOverlay.step < 0) {
            GameState[kGameWipeState] = kWipeStill;
            TitleOverlay.step = kOverlayStepReset;
            GameState[kGameOverlayActive] = 0;
            ForgetPicture();
            // A finished logo leaves a pending title request standing; another picture's wipe-out
            // uses it up.
            if (GameState[kGameOverlayPicture] != kPictureLogo &&
                GameState[kGameTitleRequested] != 0) {
                GameState[kGameTitleRequested] = 0;
            }
            return false;
        }
        return true;
    default:
        return true;
    }
}

// The render states the overlay draws with, put back as they were when it is done: the world
// drawn after the title needs its depth test (without it far walls paint over near ones) and no
// blending, and the end of a wipe frees the picture whose raster the overlay selected.
class OverlayRenderStates {
public:
    explicit OverlayRenderStates(scene::Raster* picture) {
        // The old values have to be read before the first SetRenderState below, or the destructor
        // would put back the overlay's own settings.
        for (Saved& saved : saved_) {
            saved.value = scene::GetRenderState(saved.state);
        }
        scene::SetRenderState(scene::RenderState::VertexAlphaEnable, 1);
        scene::SetRenderState(scene::RenderState::ZTestEnable, 0);
        scene::SetRenderState(scene::RenderState::TextureRaster,
                              reinterpret_cast<std::uintptr_t>(picture));
    }
    ~OverlayRenderStates() {
        for (const Saved& saved : saved_) {
            scene::SetRenderState(saved.state, saved.value);
        }
    }
    // A copy would restore the states a second time, possibly after other code had changed them.
    OverlayRenderStates(const OverlayRenderStates&) = delete;
    OverlayRenderStates& operator=(const OverlayRenderStates&) = delete;

private:
    struct Saved {
        scene::RenderState state;
        std::uintptr_t value = 0;
    };
    // This list drives both saving and restoring, so a further state set in the constructor has to
    // be added here as well.
    Saved saved_[3] = {{scene::RenderState::VertexAlphaEnable},
                       {scene::RenderState::ZTestEnable},
                       {scene::RenderState::TextureRaster}};
};

void DrawCells() {
    if (TitleOverlay.raster == nullptr || MainCamera == nullptr) {
        return;
    }
    // Lives until the function returns, so the states are restored only after the last cell is
    // drawn.
    const OverlayRenderStates states(TitleOverlay.raster);
    const float nearZ = MainCamera->GetNearClipPlane();
    scene::Im2DVertex corner;
    corner.screenZ = scene::Im2DGetNearScreenZ();
    corner.cameraZ = nearZ;
    corner.recipCameraZ = 1.0f / nearZ;
    for (int row = 0; row < kOverlayRows; ++row) {
        for (int column = 0; column < kOverlayColumns; ++column) {
            const auto alpha =
                static_cast<std::uint32_t>(TitleOverlay.cellAlpha[row * kOverlayColumns + column]);
            // White with the cell's alpha in the top byte: 128 gives 0x80FFFFFF. The sum cannot
            // carry into the alpha because the shifted value has its low 24 bits clear.
            corner.argb = (alpha << 24) + 0xFFFFFFu;
            scene::Im2DVertex strip[4] = {corner, corner, corner, corner};
            const float x = kCellWidth * static_cast<float>(column);
            const float y = kCellHeight * static_cast<float>(row);
            const float u = kCellTexture * static_cast<float>(column);
            const float v = kCellTexture * static_cast<float>(row);
            // Bit 0 of k picks the right edge and bit 1 the lower one, giving top-left, top-right,
            // bottom-left, bottom-right, the order in which a strip's two triangles fill the cell.
            // Row 2, column 3 spans x 192 to 256, y 96 to 144, u 0.3 to 0.4 and v 0.2 to 0.3.
            for (int k = 0; k < 4; ++k) {
                const float right = (k & 1) != 0 ? 1.0f : 0.0f;
                const float down = (k & 2) != 0 ? 1.0f : 0.0f;
                strip[k].x = x + kCellWidth * right;
                strip[k].y = y + kCellHeight * down;
                strip[k].u = u + kCellTexture * right;
                strip[k].v = v + kCellTexture * down;
            }
            scene::Im2DRenderTriangleStrip(strip, 4);
        }
    }
}

} // namespace

void RenderTitleOverlay() {
    LoadPicture();
    const std::uint32_t now = ReadAppTimer();
    if (now - TitleOverlay.lastTickMs > kOverlayTickMs) {
        // Restarting from now, not from the last tick plus the interval, means a slow frame
        // advances the wipe by one step and lost time is not made up.
        TitleOverlay.lastTickMs = now;
        if (!AdvanceWipe()) {
            return;
        }
    }
    DrawCells();
}
