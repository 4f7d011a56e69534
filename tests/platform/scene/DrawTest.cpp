// Draws into a real OpenGL window on a private X display and reads the pixels back.

#include "platform/scene/Camera.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Render.h"
#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"
#include "platform/scene/World.h"

#include "tests/support/Files.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace ps = platform::scene;
namespace fs = std::filesystem;

namespace {

// Channels run from 0 to 255. They are int rather than bytes so that Near can subtract two of them
// and get a negative difference.
struct Pixel {
    int red, green, blue;
};

// Takes window coordinates counted from the top left, while OpenGL counts rows from the bottom, so
// y is flipped for a window 480 rows high: row 470 is read as GL row 9. It reads the back buffer,
// so call it after EndUpdate and before ShowRaster.
Pixel ReadPixel(int x, int y) {
    std::uint8_t rgba[4] = {0, 0, 0, 0};
    glReadBuffer(GL_BACK);
    glReadPixels(x, 479 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
}

::testing::AssertionResult Near(Pixel p, Pixel expected, int tolerance) {
    // The tolerance is inclusive and holds for each channel on its own: with 25, an expected red
    // of 24 accepts 0 to 49.
    if (std::abs(p.red - expected.red) <= tolerance &&
        std::abs(p.green - expected.green) <= tolerance &&
        std::abs(p.blue - expected.blue) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << p.red << ", " << p.green << ", " << p.blue << "), expected about ("
           << expected.red << ", " << expected.green << ", " << expected.blue << ")";
}

// A green textured floor in front of the camera, a blue box to its left, red linear fog from
// 1 to 20 units: the game's scene in miniature.
class DrawTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body but not TearDown, which therefore has to cope
    // with a half-built fixture. The kit must be started on the window before anything is loaded
    // or drawn.
    void SetUp() override {
        ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("draw", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        ASSERT_TRUE(ps::EngineInit(nullptr, 0));
        ASSERT_TRUE(ps::EngineOpen(window));
        ASSERT_TRUE(ps::EngineStart()) << SDL_GetError();

        // The vector starts out as zeros, so only green and alpha need setting in each four-byte
        // pixel. Red and blue stay 0, which lets the tests read any red as fog and any blue as the
        // box.
        std::vector<std::uint8_t> green(8 * 8 * 4);
        for (std::size_t i = 0; i < green.size(); i += 4) {
            green[i + 1] = 255;
            green[i + 3] = 255;
        }
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = 8;
        image.height = 8;
        image.format = PNG_FORMAT_RGBA;
        // The row stride of 0 tells libpng that the rows are tightly packed. The call returns 0 on
        // failure.
        ASSERT_NE(png_image_write_to_file(&image, (folder / "grass.png").c_str(), 0, green.data(),
                                          0, nullptr),
                  0);
        // The reader and the path must be in place before Build runs, because reading the world
        // back from its stream is what looks up the texture named grass.
        ps::RegisterImageFormat("png");
        ps::SetImagePath(folder.string() + "/");

        // Tiles of 2 x 2 units so that per-vertex fog stays close to per-pixel fog.
        std::string description = "world\nmaterial 3 grass\n";
        // Ten steps in x and fifteen in z give 150 tiles, the first being "floor -10 0 -8 2 0 3".
        // The floor reaches z = 30, past the far plane at 20, so its visible end is set by the
        // camera and not by the last tile.
        for (int x = -10; x < 10; x += 2) {
            for (int z = 0; z < 30; z += 2) {
                description += "floor " + std::to_string(x) + " " + std::to_string(z) + " " +
                               std::to_string(x + 2) + " " + std::to_string(z + 2) + " 0 3\n";
            }
        }
        world = Build(description);
        ASSERT_NE(world, nullptr);
        ASSERT_NE(world->materials[3].texture.get(), nullptr) << "grass.png was not found";
        // A blue cube with sides of one unit, from (1.5, 0, 4.5) to (2.5, 1, 5.5). The world gets
        // a plain pointer while the fixture keeps ownership, so box has to stay alive as long as
        // world does.
        box = BuildClump("clump\nmaterial 0 - 0 0 255 255\nbox 1.5 0 4.5 2.5 1 5.5 0\n");
        world->AddClump(box.get());

        frame = std::make_unique<ps::Frame>();
        // Puts the eye one unit above the floor, looking along +z. With that height, a ray that
        // drops 0.1 per unit of depth meets the floor at depth 10.
        frame->Translate({0, 1, 0}, ps::CombineOp::Replace);
        parent.reset(ps::Raster::Create(640, 480, ps::RasterType::Camera));
        // Created with no size of its own; the SubRaster call then makes it a 640 x 480 cut of the
        // parent. The z raster is set up the same way.
        raster.reset(ps::Raster::Create(0, 0, ps::RasterType::Camera));
        ASSERT_TRUE(raster->SubRaster(parent.get(), {0, 0, 640, 480}));
        zParent.reset(ps::Raster::Create(640, 480, ps::RasterType::ZBuffer));
        zRaster.reset(ps::Raster::Create(0, 0, ps::RasterType::ZBuffer));
        ASSERT_TRUE(zRaster->SubRaster(zParent.get(), {0, 0, 640, 480}));
        camera.SetFrame(frame.get());
        camera.SetRaster(raster.get());
        camera.SetZRaster(zRaster.get());
        // These are half extents at depth 1, in the 4:3 ratio of the window. A pixel 64 rows below
        // the centre looks down by 64 / 240 * 0.375 = 0.1 per unit of depth.
        camera.SetViewWindow({0.5f, 0.375f});
        camera.SetNearClipPlane(0.1f);
        camera.SetFarClipPlane(20.0f);
        // Linear fog starts here and is complete at the far plane, so the fogged share at depth d
        // is (d - 1) / 19.
        camera.SetFogDistance(1.0f);
        world->AddCamera(&camera);
    }

    // The world goes before the box it refers to, and both go while the kit is still running. The
    // window comes last because the kit's GL context was made on it; it is null when SetUp failed
    // early.
    void TearDown() override {
        world.reset();
        box.reset();
        ps::EngineStop();
        ps::EngineClose();
        ps::EngineTerm();
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
    }

    // Writes the world to memory and reads it back. The byte vector must outlive the reading
    // stream, and the writer is closed before the bytes are used. A world that cannot be read
    // comes back as null, which SetUp checks.
    static std::unique_ptr<ps::World> Build(const std::string& description) {
        scenebuilder::SceneBuilder builder;
        std::string error;
        EXPECT_TRUE(builder.Parse(description, &error)) << error;
        // Through the stream, as the game loads it: the texture comes from the image path.
        std::unique_ptr<ps::World> built(builder.MakeWorld());
        std::vector<std::uint8_t> bytes;
        ps::Stream* out = ps::Stream::OpenMemoryWrite(&bytes);
        ps::WriteWorld(*built, out);
        ps::Stream::Close(out);
        ps::Stream* in = ps::Stream::OpenMemory(bytes.data(), bytes.size());
        std::unique_ptr<ps::World> world(ps::ReadWorldFromStream(in));
        ps::Stream::Close(in);
        return world;
    }
    // Takes the clump straight from the builder, without the trip through a stream, as its
    // material names no texture file to look up.
    static std::unique_ptr<ps::Clump> BuildClump(const std::string& description) {
        scenebuilder::SceneBuilder builder;
        std::string error;
        EXPECT_TRUE(builder.Parse(description, &error)) << error;
        return std::unique_ptr<ps::Clump>(builder.MakeClump());
    }

    // Leaves the camera update open so that a test can add screen quads to the same picture; the
    // caller must call EndUpdate. An assertion failing in here returns only from this helper, not
    // from the test.
    void DrawScene() {
        ASSERT_TRUE(camera.Clear({0, 0, 0, 255}, ps::kClearImage | ps::kClearZ));
        ASSERT_TRUE(camera.BeginUpdate());
        // Render states take integers, so the density is handed over as the address of a float.
        float density = 1.0f;
        ASSERT_TRUE(ps::SetRenderState(ps::RenderState::FogEnable, 1));
        ASSERT_TRUE(ps::SetRenderState(ps::RenderState::FogType, ps::kFogLinear));
        ASSERT_TRUE(ps::SetRenderState(ps::RenderState::FogColour, 0xFFFF0000));
        ASSERT_TRUE(ps::SetRenderState(ps::RenderState::FogDensity,
                                       reinterpret_cast<std::uintptr_t>(&density)));
        ASSERT_TRUE(ps::SetRenderState(ps::RenderState::ZTestEnable, 1));
        ASSERT_TRUE(ps::RenderWorld(world.get()));
    }

    SDL_Window* window = nullptr;
    testsupport::TempFolder temp{"scene-draw"};
    // Must stay below temp, since members are initialised in the order of their declaration.
    const fs::path folder = temp.Path();
    std::unique_ptr<ps::World> world;
    std::unique_ptr<ps::Clump> box;
    std::unique_ptr<ps::Frame> frame;
    // Members are destroyed in reverse order, so each cut goes before the raster it was cut from,
    // and the camera declared below goes before all of them.
    std::unique_ptr<ps::Raster> parent, raster, zParent, zRaster;
    ps::Camera camera;
};

TEST_F(DrawTest, TexturedWorldWithFogAndABoxOnTheLeft) {
    DrawScene();
    ASSERT_TRUE(camera.EndUpdate());
    // Near floor (about 2.8 units away): mostly the green texture. Far floor (about 18 units):
    // mostly fog. Above the horizon, beyond the far plane: the clear colour.
    EXPECT_TRUE(Near(ReadPixel(320, 470), {24, 231, 0}, 25));
    // Row 275 looks down by about 0.055 per unit, so it meets the floor near depth 18. The fogged
    // share is 17 / 19, or about 0.9, which gives red 228 and leaves green 27.
    EXPECT_TRUE(Near(ReadPixel(320, 275), {228, 27, 0}, 30));
    EXPECT_TRUE(Near(ReadPixel(320, 100), {0, 0, 0}, 2));
    // The box stands at +x, which is the camera's right vector: the left of the picture.
    EXPECT_TRUE(Near(ReadPixel(64, 304), {47, 0, 208}, 30));
    // The same row on the right shows floor 10 units away, half fogged.
    EXPECT_TRUE(Near(ReadPixel(576, 304), {121, 134, 0}, 25));
    // The pick line through that pixel meets the same box.
    ps::Line line = camera.CalcPixelRay({64, 304});
    ps::Intersection pick;
    pick.type = ps::IntersectionType::Line;
    pick.line = line;
    int hits = 0;
    // The callback has no captures, so the counter reaches it through the data pointer.
    auto count = [](ps::Intersection*, ps::CollisionTriangle* t, float, void* data) {
        ++*static_cast<int*>(data);
        return t;
    };
    ps::CollisionAtomicForAllIntersections(box->GetAtomics()[0].get(), &pick, count, &hits);
    // The ray goes 0.4 to +x and 0.1 down per unit of depth. At z = 4.5 it is at (1.8, 0.55) and
    // at z = 5.5 at (2.2, 0.45), both within the box, so it crosses one triangle of the front face
    // and one of the back. The entry depth also explains the expected colour: 3.5 / 19 of fog is
    // red 47 over blue 208.
    EXPECT_EQ(hits, 2) << "in through the front face, out through the back";
    EXPECT_TRUE(camera.ShowRaster());
}

TEST_F(DrawTest, ScreenQuadsWithVertexAlphaDrawOverTheWorld) {
    DrawScene();
    ASSERT_TRUE(ps::SetRenderState(ps::RenderState::VertexAlphaEnable, 1));
    // Without this the quads would be compared with the depths the world has left behind.
    ASSERT_TRUE(ps::SetRenderState(ps::RenderState::ZTestEnable, 0));
    // A half-transparent white quad over the black sky, untextured.
    ASSERT_TRUE(ps::SetRenderState(ps::RenderState::TextureRaster, 0));
    // Corners come in strip order: top left, top right, bottom left, bottom right. Odd corners get
    // u = 1 and the last two v = 1, so the texture covers the quad exactly once.
    auto quad = [](float x0, float y0, float x1, float y1, std::uint32_t argb) {
        float z = ps::Im2DGetNearScreenZ();
        std::vector<ps::Im2DVertex> v(4);
        const float xs[4] = {x0, x1, x0, x1};
        const float ys[4] = {y0, y0, y1, y1};
        for (int i = 0; i < 4; ++i) {
            v[static_cast<std::size_t>(i)] = {
                xs[i], ys[i], z, 10.0f, argb, i % 2 == 1 ? 1.0f : 0.0f, i >= 2 ? 1.0f : 0.0f, 0.1f};
        }
        return v;
    };
    auto half = quad(20, 20, 120, 120, 0x80FFFFFF);
    ASSERT_TRUE(ps::Im2DRenderTriangleStrip(half.data(), 4));
    // An opaque quad textured with the floor's texture, over the floor itself.
    ps::Raster* grass = world->materials[3].texture.get()->GetRaster();
    // The state holds the raster's address as an integer; 0 means untextured.
    ASSERT_TRUE(ps::SetRenderState(ps::RenderState::TextureRaster,
                                   reinterpret_cast<std::uintptr_t>(grass)));
    // Opaque white vertices leave the texture's own colour unchanged.
    auto textured = quad(500, 20, 600, 120, 0xFFFFFFFF);
    ASSERT_TRUE(ps::Im2DRenderTriangleStrip(textured.data(), 4));
    ASSERT_TRUE(camera.EndUpdate());

    // Alpha 0x80 is 128 of 255, so white over black gives 128 in each channel.
    EXPECT_TRUE(Near(ReadPixel(70, 70), {128, 128, 128}, 3));
    EXPECT_TRUE(Near(ReadPixel(200, 70), {0, 0, 0}, 2)) << "outside the quad";
    // DrawScene left fog enabled, so any fog applied to the quad would show up as red here.
    EXPECT_TRUE(Near(ReadPixel(550, 70), {0, 255, 0}, 3)) << "no fog on screen quads";
    // Puts the states back before TearDown frees the world whose raster is still selected.
    ps::SetRenderState(ps::RenderState::VertexAlphaEnable, 0);
    ps::SetRenderState(ps::RenderState::TextureRaster, 0);
}

// States can be set without an open camera update. A density of 0 is refused too, since that state
// expects an address.
TEST_F(DrawTest, UnknownFogTypeIsRefusedAndKeepsTheOld) {
    ASSERT_TRUE(ps::SetRenderState(ps::RenderState::FogType, ps::kFogExponential));
    EXPECT_FALSE(ps::SetRenderState(ps::RenderState::FogType, 9));
    EXPECT_EQ(ps::GetRenderState(ps::RenderState::FogType), ps::kFogExponential);
    EXPECT_FALSE(ps::SetRenderState(ps::RenderState::FogDensity, 0));
}

// Without a window the same calls succeed and the recorder sees what would be drawn.
TEST(HeadlessDrawTest, RecorderSeesTheDrawCalls) {
    ASSERT_TRUE(ps::EngineInit(nullptr, 0));
    ASSERT_TRUE(ps::EngineOpen(nullptr));
    ASSERT_TRUE(ps::EngineStart());
    std::vector<ps::DrawCall::Kind> kinds;
    // The recorder refers to the local kinds, so it has to be removed before this test returns.
    ps::SetDrawRecorder([&kinds](const ps::DrawCall& call) { kinds.push_back(call.kind); });
    ps::Frame frame;
    std::unique_ptr<ps::Raster> raster(ps::Raster::Create(640, 480, ps::RasterType::Camera));
    ps::Camera camera;
    camera.SetFrame(&frame);
    camera.SetRaster(raster.get());
    ps::World world;
    EXPECT_TRUE(camera.Clear({0, 0, 0, 255}, ps::kClearImage));
    ASSERT_TRUE(camera.BeginUpdate());
    // The refusal must not end the update already running: the draw calls below still depend on
    // it.
    EXPECT_FALSE(camera.BeginUpdate()) << "already updating";
    EXPECT_TRUE(ps::RenderWorld(&world));
    ps::Im2DVertex v[4];
    EXPECT_TRUE(ps::Im2DRenderTriangleStrip(v, 4));
    ps::Im3DVertex corners[2] = {{{0, 0, 0}, 0xFFFF0000}, {{1, 0, 0}, 0xFFFF0000}};
    const std::uint16_t line[2] = {0, 1};
    ps::Matrix at;
    at.pos = {0, 5, 0};
    // The transform only prepares vertices for the next indexed call, which picks them by index
    // and consumes them.
    EXPECT_TRUE(ps::Im3DTransform(corners, 2, &at));
    EXPECT_TRUE(ps::Im3DRenderIndexedLineList(line, 2));
    EXPECT_FALSE(ps::Im3DRenderIndexedLineList(line, 2)) << "the transformed vertices are used up";
    EXPECT_TRUE(camera.EndUpdate());
    EXPECT_TRUE(camera.ShowRaster());
    ps::SetDrawRecorder({});
    using K = ps::DrawCall::Kind;
    // Only calls that draw, clear or show are recorded. The refused BeginUpdate, the Im3D
    // transform and the refused second line list leave no entry.
    EXPECT_EQ(kinds, (std::vector<K>{K::Clear, K::World, K::Im2DStrip, K::Im3DLines, K::Show}));
    ps::Camera noFrame;
    EXPECT_FALSE(noFrame.BeginUpdate());
    ps::EngineStop();
    ps::EngineClose();
    ps::EngineTerm();
}

} // namespace
