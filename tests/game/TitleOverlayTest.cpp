// The title overlay on the virtual clock with the kit opened without a window: the alphas of the
// wipe tick by tick, the tick pacing, a wipe-out taken over mid wipe-in, the end of a wipe-out
// and a missing picture, watched through the kit's draw recorder.

#include "game/TitleOverlay.h"

#include "game/SceneSetup.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Render.h"
#include "platform/scene/Texture.h"
#include "platform/system/VirtualClock.h"
#include "tests/game/FrameFixture.h"
#include "tests/game/OverlayPicture.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace ps = platform::scene;
namespace fs = std::filesystem;

namespace {

using overlaytest::WritePicture;

int Alpha(int row, int column) {
    return TitleOverlay.cellAlpha[row * kOverlayColumns + column];
}

class TitleOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "UMV");
        WritePicture(folder / "UMV" / kLogoPicture);
        WritePicture(folder / "UMV" / kTitlePicture);
        inFolder.emplace(folder);

        kit = std::make_unique<frametest::HeadlessKit>();
        ASSERT_TRUE(kit->Opened());
        camera = std::make_unique<ps::Camera>();
        camera->SetNearClipPlane(0.2f);
        MainCamera = camera.get();

        TitleOverlay = TitleOverlayData{};
        GameState[kGameWipeState] = kWipeIn;
        GameState[kGameOverlayActive] = 1;
        GameState[kGameOverlayPicture] = kPictureLogo;
        GameState[kGameTitleRequested] = 0;
        clock.Advance(1000);
    }
    void TearDown() override {
        kit.reset();
        inFolder.reset();
    }

    // One call of the overlay after ms of virtual time.
    void Frame(std::uint32_t ms) {
        clock.Advance(ms);
        kit->calls.clear();
        RenderTitleOverlay();
    }
    int Strips() const {
        int strips = 0;
        for (const ps::DrawCall& call : kit->calls) {
            strips += call.kind == ps::DrawCall::Kind::Im2DStrip ? 1 : 0;
        }
        return strips;
    }

    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock{clock};
    testsupport::TempFolder temp{"umv_overlay"};
    const fs::path folder = temp.Path();
    std::optional<testsupport::WorkingFolder> inFolder;
    std::unique_ptr<frametest::HeadlessKit> kit;
    std::unique_ptr<ps::Camera> camera;
};

TEST_F(TitleOverlayTest, WipeInFillsTheGradientFromTheTopLeftOverSixtyFiveTicks) {
    struct Case {
        int tick; // 1-based tick of the wipe-in
        int row;
        int column;
        int alpha;
    };
    // Tick t fills with step 65 - t: alpha 255 - step x (row + column), not below 0.
    const Case cases[] = {
        {1, 0, 0, 255},  {1, 0, 1, 191},  {1, 1, 1, 127},  {1, 2, 2, 0},
        {1, 9, 9, 0},    {2, 0, 3, 66},   {33, 9, 9, 0},   {50, 5, 5, 105},
        {64, 9, 9, 237}, {65, 9, 9, 255}, {65, 4, 7, 255},
    };
    int tick = 0;
    for (const Case& c : cases) {
        while (tick < c.tick) {
            Frame(21);
            ++tick;
        }
        EXPECT_EQ(Alpha(c.row, c.column), c.alpha)
            << "tick " << c.tick << " cell " << c.row << "," << c.column;
    }
    EXPECT_EQ(GameState[kGameWipeState], kWipeStill);
    EXPECT_EQ(TitleOverlay.step, kOverlayStepReset);
    // Still: the cells keep the last fill.
    Frame(21);
    EXPECT_EQ(Alpha(9, 9), 255);
    EXPECT_EQ(Strips(), kOverlayCells);
}

TEST_F(TitleOverlayTest, CallsTwentyMillisecondsApartOrLessDoNotTick) {
    Frame(21);
    ASSERT_EQ(TitleOverlay.step, 63);
    Frame(20);
    EXPECT_EQ(TitleOverlay.step, 63);
    Frame(1);
    EXPECT_EQ(TitleOverlay.step, 62);
    Frame(5);
    Frame(5);
    Frame(5);
    Frame(5);
    EXPECT_EQ(TitleOverlay.step, 62);
    // Every call draws, ticking or not.
    EXPECT_EQ(Strips(), kOverlayCells);
}

TEST_F(TitleOverlayTest, AWipeOutStartedMidWipeInGoesOnFromTheStepReached) {
    for (int tick = 0; tick < 40; ++tick) {
        Frame(21);
    }
    ASSERT_EQ(TitleOverlay.step, 24);
    GameState[kGameWipeState] = kWipeOut;
    Frame(21);
    // Wipe-out fill: step x (row + column), not above 255.
    EXPECT_EQ(Alpha(0, 0), 0);
    EXPECT_EQ(Alpha(0, 1), 24);
    EXPECT_EQ(Alpha(5, 5), 240);
    EXPECT_EQ(Alpha(9, 9), 255);
    EXPECT_EQ(TitleOverlay.step, 23);
    // 24 more ticks end it: 25 in all, not 65.
    for (int tick = 0; tick < 23; ++tick) {
        Frame(21);
    }
    EXPECT_EQ(GameState[kGameOverlayActive], 1);
    Frame(21);
    EXPECT_EQ(GameState[kGameWipeState], kWipeStill);
    EXPECT_EQ(GameState[kGameOverlayActive], 0);
}

TEST_F(TitleOverlayTest, TheEndOfAWipeOutDrawsNothingAndDestroysThePicture) {
    struct Case {
        int picture;
        int titleRequestedAfter;
    };
    // The logo's end leaves the title requested, so that the frame starts the title next.
    const Case cases[] = {{kPictureLogo, 1}, {kPictureTitle, 0}};
    for (const Case& c : cases) {
        TitleOverlay = TitleOverlayData{};
        GameState[kGameOverlayPicture] = c.picture;
        GameState[kGameOverlayActive] = 1;
        GameState[kGameTitleRequested] = 1;
        GameState[kGameWipeState] = kWipeOut;
        for (int tick = 0; tick < 64; ++tick) {
            Frame(21);
        }
        ASSERT_NE(TitleOverlay.texture, nullptr);
        EXPECT_EQ(Alpha(9, 9), 18);
        Frame(21);
        // The last fill, step 0, clears every cell but is never drawn.
        EXPECT_EQ(Alpha(9, 9), 0);
        EXPECT_EQ(Strips(), 0);
        EXPECT_EQ(TitleOverlay.texture, nullptr);
        EXPECT_EQ(GameState[kGameOverlayActive], 0);
        EXPECT_EQ(GameState[kGameWipeState], kWipeStill);
        EXPECT_EQ(TitleOverlay.step, kOverlayStepReset);
        EXPECT_EQ(GameState[kGameTitleRequested], c.titleRequestedAfter) << "picture " << c.picture;
    }
}

TEST_F(TitleOverlayTest, EachCellIsAStripOfFourScreenVerticesOverItsTenthOfThePicture) {
    Frame(21);
    ASSERT_EQ(Strips(), kOverlayCells);
    const std::vector<ps::DrawCall>& calls = kit->calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].state, ps::RenderState::VertexAlphaEnable);
    EXPECT_EQ(calls[0].value, 1u);
    EXPECT_EQ(calls[1].state, ps::RenderState::ZTestEnable);
    EXPECT_EQ(calls[1].value, 0u);
    EXPECT_EQ(calls[2].state, ps::RenderState::TextureRaster);
    EXPECT_EQ(calls[2].value, reinterpret_cast<std::uintptr_t>(TitleOverlay.raster));

    std::vector<const ps::DrawCall*> strips;
    for (const ps::DrawCall& call : calls) {
        if (call.kind == ps::DrawCall::Kind::Im2DStrip) {
            strips.push_back(&call);
        }
    }
    // Cell 23 is row 2, column 3; after the first tick its alpha is 255 - 64 x 5, so 0.
    const ps::DrawCall& cell = *strips[23];
    ASSERT_EQ(cell.vertices2D.size(), 4u);
    const float expected[4][4] = {{192, 96, 0.3f, 0.2f},
                                  {256, 96, 0.4f, 0.2f},
                                  {192, 144, 0.3f, 0.3f},
                                  {256, 144, 0.4f, 0.3f}};
    for (int k = 0; k < 4; ++k) {
        const ps::Im2DVertex& v = cell.vertices2D[static_cast<std::size_t>(k)];
        EXPECT_FLOAT_EQ(v.x, expected[k][0]);
        EXPECT_FLOAT_EQ(v.y, expected[k][1]);
        EXPECT_NEAR(v.u, expected[k][2], 1e-6);
        EXPECT_NEAR(v.v, expected[k][3], 1e-6);
        EXPECT_EQ(v.argb, 0x00FFFFFFu);
        EXPECT_FLOAT_EQ(v.screenZ, ps::Im2DGetNearScreenZ());
        EXPECT_FLOAT_EQ(v.cameraZ, 0.2f);
        EXPECT_FLOAT_EQ(v.recipCameraZ, 5.0f);
    }
    EXPECT_EQ(strips[0]->vertices2D[0].argb, 0xFFFFFFFFu);
    EXPECT_EQ(strips[1]->vertices2D[0].argb, 0xBFFFFFFFu);
}

// The frame draws the world right after the overlay: the depth test, the blending and the
// texture raster it draws with must not be left behind (the picture's raster is freed at the end
// of a wipe-out).
TEST_F(TitleOverlayTest, TheStatesItDrawsWithArePutBackAsItFoundThem) {
    std::unique_ptr<ps::Raster> other(ps::Raster::Create(8, 8, ps::RasterType::Texture));
    struct Case {
        std::uintptr_t zTest;
        std::uintptr_t vertexAlpha;
        ps::Raster* raster;
    };
    const Case cases[] = {{1, 0, nullptr}, {0, 1, other.get()}};
    const ps::RenderState kStates[] = {ps::RenderState::ZTestEnable,
                                       ps::RenderState::VertexAlphaEnable,
                                       ps::RenderState::TextureRaster};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "depth test " << c.zTest << ", vertex alpha " << c.vertexAlpha);
        const std::uintptr_t found[] = {c.zTest, c.vertexAlpha,
                                        reinterpret_cast<std::uintptr_t>(c.raster)};
        for (int k = 0; k < 3; ++k) {
            ps::SetRenderState(kStates[k], found[k]);
        }
        Frame(21);
        ASSERT_EQ(Strips(), kOverlayCells);
        // The states in force at the first strip are the overlay's own.
        std::uintptr_t atFirstStrip[] = {found[0], found[1], found[2]};
        for (const ps::DrawCall& call : kit->calls) {
            if (call.kind == ps::DrawCall::Kind::Im2DStrip) {
                break;
            }
            for (int k = 0; k < 3; ++k) {
                if (call.kind == ps::DrawCall::Kind::RenderState && call.state == kStates[k]) {
                    atFirstStrip[k] = call.value;
                }
            }
        }
        EXPECT_EQ(atFirstStrip[0], 0u);
        EXPECT_EQ(atFirstStrip[1], 1u);
        EXPECT_EQ(atFirstStrip[2], reinterpret_cast<std::uintptr_t>(TitleOverlay.raster));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ps::GetRenderState(kStates[k]), found[k])
                << "state " << static_cast<int>(kStates[k]);
        }
    }
}

TEST_F(TitleOverlayTest, AMissingPictureDrawsNothingWhileTheWipeRunsToItsEnd) {
    fs::remove(folder / "UMV" / kLogoPicture);
    for (int tick = 0; tick < 65; ++tick) {
        Frame(21);
        EXPECT_EQ(Strips(), 0);
    }
    EXPECT_EQ(TitleOverlay.texture, nullptr);
    EXPECT_EQ(GameState[kGameWipeState], kWipeStill);
    GameState[kGameWipeState] = kWipeOut;
    for (int tick = 0; tick < 65; ++tick) {
        Frame(21);
    }
    EXPECT_EQ(GameState[kGameOverlayActive], 0);
    // The next wipe asks for its picture again: the title is there.
    GameState[kGameOverlayPicture] = kPictureTitle;
    GameState[kGameWipeState] = kWipeIn;
    GameState[kGameOverlayActive] = 1;
    Frame(21);
    EXPECT_NE(TitleOverlay.texture, nullptr);
    EXPECT_EQ(Strips(), kOverlayCells);
}

} // namespace
