/*
 * Tests the helpers that load models, worlds, splines and texture dictionaries, together with
 * those that measure, place and save what was loaded, and the random number helper. SetUp writes a
 * small data folder through the scene builder, and the expected numbers below follow from the
 * descriptions given there. The loaders hand their result to the caller, so the tests put it
 * straight into a unique_ptr. The image path and the current texture dictionary are global, and a
 * test that sets them affects the ones after it unless it puts them back.
 */
#include "game/SceneAssets.h"

#include "platform/scene/Stream.h"
#include "platform/scene/Texture.h"
#include "platform/window/ScriptedBackend.h"
#include "platform/window/Window.h"
#include "tests/support/Files.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ps = platform::scene;
namespace fs = std::filesystem;

namespace {

// A data folder laid out like the game's, written by the scene builder.
class SceneAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "UMV" / "models");
        fs::create_directories(root / "UMV" / "scenes");
        fs::create_directories(root / "UMV" / "Splines");
        // The corners of this box, (-1, 0, -2) and (3, 4, 5), are what the bounds test expects
        // back.
        Build("clump\nbox -1 0 -2 3 4 5 1\n", "UMV/models/Speaker2.dff");
        // Two overlapping floors, at height 2 and at height 3, and an origin that is not zero: the
        // spline test needs all three.
        Build("world\norigin 1 0 -1\nfloor 0 0 10 10 2 5\nfloor 0 0 4 4 3 6\n",
              "UMV/scenes/ancient113.BSP");
        Build("spline closed\npoint 1 5 1\npoint 8 5 -3\npoint 8 5 8\npoint 20 5 20\n",
              "UMV/Splines/vekspline.SPL");
        // A file that exists but cannot be read as a stream, to tell that failure from a file that
        // is not there.
        std::ofstream(root / "UMV" / "scenes" / "empty.bsp") << "not a stream";
    }

    void Build(const char* description, const char* file) {
        scenebuilder::SceneBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse(description, &error)) << error;
        ASSERT_TRUE(builder.Write((root / file).string(), &error)) << error;
    }
    // Joins plain text on purpose: with fs::path an operand that begins with "/" would replace the
    // root. The relative part must therefore start with its own separator, which also reaches the
    // loader unchanged.
    std::string Path(const std::string& relative) const { return root.string() + relative; }

    // Must stay above root, since members are initialised in the order they are declared and root
    // reads temp's path.
    testsupport::TempFolder temp{"scene-assets"};
    const fs::path root = temp.Path();
};

TEST_F(SceneAssetsTest, LoadersAcceptBothSeparatorsAndAnyCase) {
    // LoadWorld too accepts "/" like the other loaders.
    for (const char* sep : {"/", "\\"}) {
        std::string s = sep;
        SCOPED_TRACE(s);
        // Only the part below the root changes its separator; the temporary folder's own path
        // keeps "/", so the second round passes a mixed path.
        std::unique_ptr<ps::Clump> clump(
            LoadClump(Path(s + "UMV" + s + "models" + s + "Speaker2.dff").c_str(), false));
        EXPECT_NE(clump, nullptr);
        std::unique_ptr<ps::World> world(
            LoadWorld(Path(s + "UMV" + s + "scenes" + s + "ancient113.BSP").c_str()));
        EXPECT_NE(world, nullptr);
        std::unique_ptr<ps::Spline> spline(
            LoadSpline(Path(s + "UMV" + s + "Splines" + s + "vekspline.SPL").c_str()));
        EXPECT_NE(spline, nullptr);
    }
    // The folders and the file are all spelled in another case than on disk, which a
    // case-sensitive file system would not match by itself.
    std::unique_ptr<ps::Clump> upper(LoadClump(Path("\\umv\\MODELS\\speaker2.DFF").c_str(), false));
    EXPECT_NE(upper, nullptr);
}

// Covers the ways a load can fail: no such file, a valid file of another kind, a file that is no
// stream, and a null path. Each must answer null and not a half-made object.
TEST_F(SceneAssetsTest, LoadersAnswerNullForMissingOrForeignFiles) {
    EXPECT_EQ(LoadClump(Path("/UMV/models/Rhino.DFF").c_str(), false), nullptr);
    EXPECT_EQ(LoadClump(Path("/UMV/scenes/ancient113.BSP").c_str(), false), nullptr)
        << "a world file holds no clump";
    EXPECT_EQ(LoadWorld(Path("/UMV/scenes/empty.bsp").c_str()), nullptr);
    EXPECT_EQ(LoadWorld(Path("/UMV/scenes/none.bsp").c_str()), nullptr);
    EXPECT_EQ(LoadSpline(Path("/UMV/Splines/none.SPL").c_str()), nullptr);
    EXPECT_EQ(LoadClump(nullptr, false), nullptr);
}

TEST_F(SceneAssetsTest, ModelTexturesComeFromTheModelsOwnFolder) {
    // Starts from a folder that no model uses, so the path found afterwards can only have come
    // from the load.
    ps::SetImagePath("elsewhere/");
    std::unique_ptr<ps::Clump> clump(LoadClump(Path("\\UMV\\models\\Speaker2.dff").c_str(), true));
    EXPECT_NE(clump, nullptr);
    // The whole path goes through MakeAppPath, the test's temporary folder included.
    std::string expected = Path("\\UMV\\models\\Speaker2\\");
    std::replace(expected.begin(), expected.end(), '/', '\\');
    EXPECT_EQ(ps::GetImagePath(), expected);
    // LoadClump converts "/" as the platform layer does; LoadClumpFile takes the path as it is.
    std::unique_ptr<ps::Clump> converted(LoadClump(Path("/UMV/models/Speaker2.dff").c_str(), true));
    EXPECT_EQ(ps::GetImagePath(), expected);
    std::unique_ptr<ps::Clump> again(LoadClumpFile(Path("/UMV/models/Speaker2.dff").c_str()));
    EXPECT_NE(again, nullptr);
    // The slashes given stay as they are; only the extension is swapped for the closing backslash,
    // so Speaker2.dff becomes the folder Speaker2.
    EXPECT_EQ(ps::GetImagePath(), Path("/UMV/models/Speaker2\\"));
}

TEST_F(SceneAssetsTest, AtomicBoundsAndTheFirstAtomic) {
    std::unique_ptr<ps::Clump> clump(LoadClump(Path("/UMV/models/Speaker2.dff").c_str(), false));
    ASSERT_NE(clump, nullptr);
    ps::Atomic* first = GetFirstClumpAtomic(clump.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, clump->GetAtomics()[0].get());
    ps::BBox box;
    // The call returns the box it was given, so the result doubles as the sign of success; for a
    // null atomic it is null. In the box, sup holds the largest coordinates and inf the smallest.
    ASSERT_EQ(GetAtomicBounds(first, &box), &box);
    EXPECT_EQ(box.sup, (ps::Vector3{3, 4, 5}));
    EXPECT_EQ(box.inf, (ps::Vector3{-1, 0, -2}));

    // A clump without atomics and a null clump are both answered with null.
    ps::Clump bare;
    EXPECT_EQ(GetFirstClumpAtomic(&bare), nullptr);
    EXPECT_EQ(GetFirstClumpAtomic(nullptr), nullptr);
    EXPECT_EQ(GetAtomicBounds(nullptr, &box), nullptr);
}

TEST_F(SceneAssetsTest, SplineHelpers) {
    std::unique_ptr<ps::World> world(LoadWorld(Path("/UMV/scenes/ancient113.BSP").c_str()));
    std::unique_ptr<ps::Spline> spline(LoadSpline(Path("/UMV/Splines/vekspline.SPL").c_str()));
    ASSERT_NE(world, nullptr);
    ASSERT_NE(spline, nullptr);

    // Shifts each control point by the world's origin: (1, 5, 1) plus (1, 0, -1) gives (2, 5, 0).
    // It has to run before the drop, whose expected heights are worked out for the shifted points.
    ASSERT_TRUE(OffsetSplinePoints(world.get(), spline.get()));
    ps::Vector3 p;
    spline->GetControlPoint(0, &p);
    EXPECT_EQ(p, (ps::Vector3{2, 5, 0}));

    // Point 0 (2, 0) lies over both floors: the higher one wins. Point 1 (9, -4) lies outside
    // both floors, so nothing is below it; point 2 (9, 7) over the lower floor only; point 3
    // (21, 19) beyond everything.
    ASSERT_TRUE(DropSplineToGround(spline.get(), world.get()));
    // A point with no floor below it ends at height 0 and does not keep its 5.
    const float expected[] = {3.0f, 0.0f, 2.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        spline->GetControlPoint(i, &p);
        EXPECT_NEAR(p.y, expected[i], 1e-5f) << "point " << i;
    }
    EXPECT_FALSE(DropSplineToGround(nullptr, world.get()));
    EXPECT_FALSE(DropSplineToGround(spline.get(), nullptr));
    EXPECT_FALSE(OffsetSplinePoints(nullptr, spline.get()));

    ps::Matrix m;
    ps::Matrix direct;
    ASSERT_TRUE(GetSplineMatrix(&m, spline.get(), 0.3f));
    // GetSplineMatrix should equal a smooth-path lookup with +y as the up direction, so the two
    // are compared at the same position, 0.3.
    ASSERT_TRUE(spline->FindMatrix(ps::kSplinePathSmooth, 0.3f, {0, 1, 0}, &direct));
    EXPECT_EQ(m.pos, direct.pos);
    EXPECT_EQ(m.at, direct.at);
    EXPECT_FALSE(GetSplineMatrix(&m, nullptr, 0.3f));
    EXPECT_FALSE(GetSplineMatrix(nullptr, spline.get(), 0.3f));
}

TEST_F(SceneAssetsTest, TextureDictionaryLoadsFromTheImagePathAndReplacesTheCurrentOne) {
    auto writeDictionary = [&](const char* file, const char* textureName) {
        ps::TexDictionary dictionary;
        ps::Image image;
        image.width = 1;
        image.height = 1;
        image.pixels = {1, 2, 3, 4};
        ps::Texture* texture = ps::Texture::Create(ps::Raster::FromImage(image));
        texture->SetName(textureName);
        dictionary.Add(texture);
        // Gives up the reference from Create. The dictionary is written after this, so it has to
        // hold the texture on its own.
        ps::DestroyTexture(texture);
        ps::Stream* stream = ps::Stream::OpenFile((root / "UMV" / "models" / file).string(),
                                                  ps::StreamAccess::Write);
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(ps::WriteTexDictionary(dictionary, stream));
        ps::Stream::Close(stream);
    };
    writeDictionary("stone.txd", "stone");
    writeDictionary("brick.txd", "brick");
    // The dictionaries are named without a folder below and are found through this path.
    ps::SetImagePath(Path("\\UMV\\models\\"));

    EXPECT_TRUE(LoadTextureDictionary("stone.txd"));
    ASSERT_NE(ps::GetCurrentTexDictionary(), nullptr);
    EXPECT_NE(ps::GetCurrentTexDictionary()->Find("stone"), nullptr);
    EXPECT_TRUE(LoadTextureDictionary("BRICK.TXD"));
    EXPECT_NE(ps::GetCurrentTexDictionary()->Find("brick"), nullptr);

    // A file that is missing or is no dictionary, or a name too long, leaves the current one.
    const std::string tooLong(kMaxTextureDictionaryPathChars, 'x');
    // Speaker2.dff does exist in that folder, so it is refused for its contents and not for being
    // absent.
    for (const char* name : {"none.txd", "Speaker2.dff", tooLong.c_str()}) {
        EXPECT_FALSE(LoadTextureDictionary(name)) << name;
        EXPECT_NE(ps::GetCurrentTexDictionary()->Find("brick"), nullptr) << name;
    }
    // Both the dictionary and the image path would outlive the test, so it clears them itself.
    delete ps::GetCurrentTexDictionary();
    ps::SetImagePath("");
}

TEST_F(SceneAssetsTest, SavingAnAtomicsClumpWritesItAndSaysWhetherItDid) {
    // The scripted backend collects message boxes, which lets the test read what the user would
    // have been told.
    auto& backend = platform::window::UseScriptedBackend();
    std::unique_ptr<ps::Clump> clump(LoadClump(Path("/UMV/models/Speaker2.dff").c_str(), false));
    ASSERT_NE(clump, nullptr);
    ps::Atomic* atomic = GetFirstClumpAtomic(clump.get());
    ASSERT_NE(atomic, nullptr);

    EXPECT_FALSE(SaveAtomicClump(nullptr, Path("/UMV/models/out.dff").c_str()));
    EXPECT_FALSE(SaveAtomicClump(atomic, Path("/UMV/missing/folder/out.dff").c_str()));
    // A device that is always full takes the open and refuses the data.
    EXPECT_FALSE(SaveAtomicClump(atomic, "/dev/full"));
    EXPECT_TRUE(SaveAtomicClump(atomic, Path("/UMV/models/out.dff").c_str()));
    std::unique_ptr<ps::Clump> back(LoadClump(Path("/UMV/models/out.dff").c_str(), false));
    EXPECT_NE(back, nullptr);

    std::vector<std::string> texts;
    for (const auto& box : backend.Boxes()) {
        texts.push_back(box.text);
    }
    // Comparing the whole list shows that each of the four attempts raised exactly one box, in the
    // order of the calls.
    EXPECT_EQ(texts, (std::vector<std::string>{"No atomic to export!", "Couldn't open stream!",
                                               "Couldn't write model!", "Wrote model!"}));
}

TEST(RandomUnitTest, StaysInsideZeroToOne) {
    // A fixed seed makes the draws the same on each run, so the limits below cannot fail now and
    // then.
    ps::RandomSeed(12345);
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 10000; ++i) {
        float r = RandomUnit();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // With 10000 even draws the chance that none falls below 0.01 is 0.99 to the power 10000,
    // about 2e-44, so a miss points to a range that is too narrow.
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
}

} // namespace
