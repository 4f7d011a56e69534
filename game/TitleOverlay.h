#pragma once
// The title overlay: while the game loads, and whenever the title menu is up, a full-window
// picture stands in for the scene (the logo while loading, then the title). It is drawn as a
// grid of 10 x 10 textured screen quads, each with its own alpha, and appears and disappears with
// a diagonal wipe from the top-left corner: a step value sweeps the gradient across the grid once
// per tick (at most every 20 ms), 65 ticks a wipe.
//
// Who drives it: the loading frame starts the logo, the end of loading wipes it out, the frame
// then starts the title, Enter in the title menu wipes it out and Esc from pause wipes it in
// again; the wipe state, the active flag, the picture and the title-requested flag are GameState
// fields (records.h).
//
// Thread safety: the game core's thread only.

#include <cstdint>

namespace platform::scene {
class Raster;
class Texture;
} // namespace platform::scene

constexpr int kOverlayColumns = 10;
constexpr int kOverlayRows = 10;
constexpr int kOverlayCells = kOverlayColumns * kOverlayRows;
// The step a wipe starts from, and the one it returns to when it ends.
constexpr int kOverlayStepReset = 64;
// A tick is a call more than this many milliseconds after the last tick.
constexpr std::uint32_t kOverlayTickMs = 20;

// Values of GameState[kGameWipeState] and GameState[kGameOverlayPicture].
constexpr int kWipeIn = 0;
constexpr int kWipeOut = 1;
constexpr int kWipeStill = 3;
constexpr int kPictureLogo = 1;
constexpr int kPictureTitle = 2;

// The folder the pictures are read from, and their files.
inline constexpr char kOverlayPictureFolder[] = "UMV\\";
inline constexpr char kLogoPicture[] = "sorvana2.png";
inline constexpr char kTitlePicture[] = "umbrivane2.png";

struct TitleOverlayData {
    // The picture of the running wipe; null when none is loaded.
    platform::scene::Texture* texture = nullptr;
    platform::scene::Raster* raster = nullptr;
    // 1 when the picture of the running wipe could not be read: the wipe runs on, drawing
    // nothing, and the file is not asked for again until the wipe ends.
    int pictureMissing = 0;
    // 0 transparent .. 255 opaque; index 10 x row + column, row 0 at the top.
    int cellAlpha[kOverlayCells] = {};
    int step = kOverlayStepReset;
    std::uint32_t lastTickMs = 1;
};
extern TitleOverlayData TitleOverlay;

// Loads the picture when none is held, advances the wipe on a tick and draws the grid into the
// current camera. Call between MainCamera's BeginUpdate and EndUpdate.
void RenderTitleOverlay();
