// The frame drawn into a real OpenGL window on a private X display, read back pixel by pixel:
// what the player's view shows once the title has wiped out.

#include "game/GameFrame.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Render.h"
#include "platform/scene/Texture.h"
#include "platform/scene/World.h"
#include "platform/system/VirtualClock.h"
#include "tests/game/OverlayPicture.h"
#include "tests/support/Files.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: Xlib, which SDL's window information brings too, defines None and Status as
// macros.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace ps = platform::scene;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Pixel {
    int red, green, blue;
};

// A pixel of what the window shows (the frame last presented), y from the top, read from the X
// server as the player would see it.
Pixel ShownPixel(SDL_Window* window, int x, int y) {
    glFinish();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        ADD_FAILURE() << "not an X11 window";
        return {0, 0, 0};
    }
    XImage* image =
        XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        ADD_FAILURE() << "the window could not be read";
        return {0, 0, 0};
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Pixel p{static_cast<int>((pixel & image->red_mask) >> 16),
                  static_cast<int>((pixel & image->green_mask) >> 8),
                  static_cast<int>(pixel & image->blue_mask)};
    XDestroyImage(image);
    return p;
}

// The start of play in miniature: the camera looks along +z at a red wall 3 units ahead, 1.6
// units wide and high, with a green wall 10 units ahead behind it. The far wall's material comes
// later, so it is drawn after the near one and shows only where the depth test lets it.
class TitleThenWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("title then world", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(ps::EngineInit(nullptr, 0));
        ASSERT_TRUE(ps::EngineOpen(window));
        ASSERT_TRUE(ps::EngineStart()) << SDL_GetError();
        ASSERT_TRUE(ps::RegisterImageFormat("png"));

        fs::create_directories(folder / "UMV");
        overlaytest::WritePicture(folder / "UMV" / kTitlePicture);
        inFolder.emplace(folder);

        scenebuilder::SceneBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse("world\n"
                                  "material 1 - 255 0 0 255\n"
                                  "material 2 - 0 255 0 255\n"
                                  "wall -0.8 3 0.8 3 -0.8 0.8 1\n"
                                  "wall -40 10 40 10 -30 30 2\n",
                                  &error))
            << error;
        world.reset(builder.MakeWorld());
        ASSERT_NE(world, nullptr);

        parent.reset(ps::Raster::Create(kWidth, kHeight, ps::RasterType::Camera));
        raster.reset(ps::Raster::Create(0, 0, ps::RasterType::Camera));
        ASSERT_TRUE(raster->SubRaster(parent.get(), {0, 0, kWidth, kHeight}));
        zParent.reset(ps::Raster::Create(kWidth, kHeight, ps::RasterType::ZBuffer));
        zRaster.reset(ps::Raster::Create(0, 0, ps::RasterType::ZBuffer));
        ASSERT_TRUE(zRaster->SubRaster(zParent.get(), {0, 0, kWidth, kHeight}));
        camera.SetFrame(&frame);
        camera.SetRaster(raster.get());
        camera.SetZRaster(zRaster.get());
        // The game's camera: view window, clip planes and fog distance.
        camera.SetViewWindow({0.7f, 0.525f});
        camera.SetNearClipPlane(0.2f);
        camera.SetFarClipPlane(40.0f);
        camera.SetFogDistance(0.25f);
        world->AddCamera(&camera);
        MainCamera = &camera;

        TitleOverlay = TitleOverlayData{};
        Fog = FogSettings{};
        // The title menu as the end of loading leaves it: the title picture wiping in.
        GameState[kGameTitleRequested] = 1;
        GameState[kGameOverlayActive] = 1;
        GameState[kGameOverlayPicture] = kPictureTitle;
        GameState[kGameWipeState] = kWipeIn;
    }
    void TearDown() override {
        ps::DestroyTexture(TitleOverlay.texture);
        TitleOverlay = TitleOverlayData{};
        MainCamera = nullptr;
        if (world != nullptr) {
            world->RemoveCamera(&camera);
        }
        world.reset();
        ps::EngineStop();
        ps::EngineClose();
        ps::EngineTerm();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        inFolder.reset();
    }

    // Frames of the game's drawing, 21 ms apart (one wipe tick each), until done holds.
    template <typename Done> void DrawUntil(Done done) {
        for (int frameCount = 0; frameCount < 200 && !done(); ++frameCount) {
            clock.Advance(21);
            RenderFrame(world.get(), &camera);
        }
        ASSERT_TRUE(done());
    }

    platform::system::VirtualClock clock{1000};
    platform::system::ScopedClock useClock{clock};
    SDL_Window* window = nullptr;
    testsupport::TempFolder temp{"umv_title_world"};
    const fs::path folder = temp.Path();
    std::optional<testsupport::WorkingFolder> inFolder;
    std::unique_ptr<ps::World> world;
    std::unique_ptr<ps::Raster> parent, raster, zParent, zRaster;
    ps::Frame frame;
    ps::Camera camera;
};

TEST_F(TitleThenWorldTest, AfterTheTitleTheNearWallHidesTheFarOne) {
    DrawUntil([] { return GameState[kGameWipeState] == kWipeStill; });
    // Enter in the title menu wipes the title out; then the world is drawn.
    GameState[kGameWipeState] = kWipeOut;
    DrawUntil([] { return GameState[kGameTitleRequested] == 0; });
    clock.Advance(21);
    RenderFrame(world.get(), &camera);

    // The near wall covers the middle of the view (pixels 198 to 442 across, 118 to 362 down);
    // around it the far wall shows.
    for (const auto& [x, y] : {std::pair{320, 240}, std::pair{250, 150}, std::pair{400, 330}}) {
        const Pixel p = ShownPixel(window, x, y);
        EXPECT_GT(p.red, 150) << "at " << x << ", " << y;
        EXPECT_LT(p.green, 60) << "the far wall painted over the near one at " << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{20, 240}, std::pair{600, 40}}) {
        const Pixel p = ShownPixel(window, x, y);
        EXPECT_GT(p.green, 100) << "at " << x << ", " << y;
        EXPECT_LT(p.red, 60) << "at " << x << ", " << y;
    }
}

} // namespace
