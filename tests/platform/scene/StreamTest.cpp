/*
 * Writes worlds, clumps, splines and texture dictionaries into byte vectors, reads them back and
 * compares the result with the source. Written turns a write callback into bytes and ReadBack
 * turns bytes into an owned object, or null when the reader refuses them. Further tests pass cut,
 * altered or hand-assembled bytes through the same two helpers and expect null or, where a stream
 * is accepted, an identical rewrite. The tag extension registered by RegisterTag is shared through
 * gTagOffset, so it has to be registered before a test touches its bytes. The last tests open real
 * files by name in a temporary folder.
 */
#include "platform/scene/Stream.h"
#include "platform/scene/ByteCodec.h"
#include "platform/scene/Clump.h"
#include "platform/scene/Spline.h"
#include "platform/scene/Texture.h"
#include "platform/scene/World.h"

#include "tests/support/Files.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ps = platform::scene;
namespace fs = std::filesystem;

namespace {

// A 3-byte extension whose bytes travel with the clump.
int gTagOffset = -1;
// The first byte doubles as the "has data" mark: "abc" gives 3, while data beginning with a zero
// byte gives 0 even if the later bytes are set.
int TagSize(const ps::Clump* clump, int offset, int) {
    return clump->PluginData(offset)[0] != std::byte{0} ? 3 : 0;
}
ps::Stream* TagWrite(ps::Stream* stream, int length, const ps::Clump* clump, int offset, int) {
    stream->Write(clump->PluginData(offset), static_cast<std::size_t>(length));
    return stream;
}
ps::Stream* TagRead(ps::Stream* stream, int length, ps::Clump* clump, int offset, int) {
    // A damaged stream may hand over another length; the extension holds 3 bytes at most.
    stream->Read(clump->PluginData(offset), static_cast<std::size_t>(std::min(length, 3)));
    return stream;
}
// Registers at most once per process: gTagOffset stays -1 until the first call and keeps its
// offset afterwards, so tests can call this in whatever order they run. Its callers do so before
// building their clump.
void RegisterTag() {
    if (gTagOffset < 0) {
        gTagOffset = ps::RegisterClumpPlugin(3, 0x7201, nullptr, nullptr);
        // The id must match the one passed to RegisterClumpPlugin, as it ties the three callbacks
        // to the bytes reserved there.
        ps::RegisterClumpPluginStream(0x7201, TagRead, TagWrite, TagSize);
    }
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot contain gtest's
// fatal assertions. Close is checked too, and it comes before the return because the stream holds
// a pointer to the local vector.
std::vector<std::uint8_t> Written(const std::function<bool(ps::Stream*)>& write) {
    std::vector<std::uint8_t> bytes;
    ps::Stream* stream = ps::Stream::OpenMemoryWrite(&bytes);
    EXPECT_TRUE(write(stream));
    EXPECT_TRUE(ps::Stream::Close(stream));
    return bytes;
}

// T has to be named by the caller, since it appears only in the return type; Reader is deduced.
// The stream is closed before the object is handed out, so the tests examine an object that has to
// stand without its stream.
template <typename T, typename Reader>
std::unique_ptr<T> ReadBack(const std::vector<std::uint8_t>& bytes, Reader reader) {
    ps::Stream* stream = ps::Stream::OpenMemory(bytes.data(), bytes.size());
    std::unique_ptr<T> object(reader(stream));
    ps::Stream::Close(stream);
    return object;
}

// Builds the world from scene text: an origin, a colour for material 4, a floor and a flight of
// stairs. The caller owns the result.
std::unique_ptr<ps::World> SampleWorld() {
    scenebuilder::SceneBuilder builder;
    std::string error;
    EXPECT_TRUE(builder.Parse("world\norigin 1 2 3\nmaterial 4 - 10 20 30 40\n"
                              "floor 0 0 4 4 0 4\nstairs +z 0 4 4 8 0 2 2 9\n",
                              &error))
        << error;
    return std::unique_ptr<ps::World>(builder.MakeWorld());
}

TEST(StreamTest, WorldRoundTrips) {
    auto world = SampleWorld();
    auto bytes = Written([&](ps::Stream* s) { return ps::WriteWorld(*world, s); });
    auto back = ReadBack<ps::World>(bytes, ps::ReadWorldFromStream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOrigin(), (ps::Vector3{1, 2, 3}));
    EXPECT_EQ(back->GetBBox().sup, world->GetBBox().sup);
    EXPECT_EQ(back->GetBBox().inf, world->GetBBox().inf);
    // Ten entries cover indices 0 to 9, so index 4, the one the scene text colours, can be read on
    // the next line.
    ASSERT_EQ(back->materials.size(), 10u);
    EXPECT_EQ(back->materials[4].colour, (ps::Rgba{10, 20, 30, 40}));
    ASSERT_EQ(back->NumSectors(), 1);
    const ps::WorldSector& a = *world->sectors[0];
    const ps::WorldSector& b = *back->sectors[0];
    // Fatal on a mismatch, because the loop below indexes both polygon lists with the same i.
    ASSERT_EQ(b.polygons.size(), a.polygons.size());
    for (std::size_t i = 0; i < a.polygons.size(); ++i) {
        EXPECT_EQ(b.polygons[i].material, a.polygons[i].material);
        for (int k = 0; k < 3; ++k) {
            // Corners are compared by position, looked up through each sector's own indices. A
            // reordered vertex list would still pass, but a corner that moved would not.
            EXPECT_EQ(b.vertices[b.polygons[i].vertex[k]], a.vertices[a.polygons[i].vertex[k]]);
        }
    }
    EXPECT_EQ(b.texCoords.size(), a.texCoords.size());
}

TEST(StreamTest, ClumpRoundTripsWithItsFramesAtomicsAndExtension) {
    RegisterTag();
    scenebuilder::SceneBuilder builder;
    std::string error;
    ASSERT_TRUE(builder.Parse("clump\nmaterial 2 - 255 0 0 255\nbox 0 0 0 1 2 3 2\n", &error));
    std::unique_ptr<ps::Clump> clump(builder.MakeClump());
    // The root frame gets a position and the child a rotation, so the checks below can tell the
    // two frames apart after reading.
    clump->GetFrame()->Translate({5, 6, 7}, ps::CombineOp::Replace);
    auto* child = new ps::Frame;
    child->Rotate({0, 1, 0}, 45, ps::CombineOp::Replace);
    clump->GetFrame()->AddChild(child);
    // The second atomic shares the first one's geometry but hangs from the child frame. That is
    // why its geometry can be compared with that of the first atomic after the round trip.
    auto* second = new ps::Atomic(clump->GetAtomics()[0]->SharedGeometry());
    second->SetFrame(child);
    second->SetFlags(ps::kAtomicCollisionTest);
    clump->AddAtomic(second);
    // The leading 'a' is not zero, so TagSize reports 3 and the bytes are written.
    std::memcpy(clump->PluginData(gTagOffset), "abc", 3);

    auto bytes = Written([&](ps::Stream* s) { return ps::WriteClump(*clump, s); });
    auto back = ReadBack<ps::Clump>(bytes, ps::ReadClumpFromStream);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->PluginData(gTagOffset), "abc", 3), 0);
    EXPECT_EQ(back->GetFrame()->GetMatrix().pos, (ps::Vector3{5, 6, 7}));
    ASSERT_EQ(back->GetAtomics().size(), 2u);
    const ps::Atomic& b = *back->GetAtomics()[1];
    EXPECT_EQ(b.GetFlags(), ps::kAtomicCollisionTest);
    ASSERT_NE(b.GetFrame(), back->GetFrame());
    EXPECT_EQ(b.GetFrame()->GetParent(), back->GetFrame());
    // Turning 45 degrees about the y axis carries the at vector (0, 0, 1) to x = sin 45 = 0.7071,
    // the square root of one half. The tolerance allows for rounding in the rotation.
    EXPECT_NEAR(b.GetFrame()->GetMatrix().at.x, std::sqrt(0.5f), 1e-6f);
    const ps::Geometry& g = *b.GetGeometry();
    EXPECT_EQ(g.vertices, clump->GetAtomics()[0]->GetGeometry()->vertices);
    // A box has six faces of two triangles each, hence 12.
    EXPECT_EQ(g.triangles.size(), 12u);
    EXPECT_EQ(g.normals.size(), g.vertices.size());
    ASSERT_EQ(g.materials.size(), 3u);
    EXPECT_EQ(g.materials[2].colour, (ps::Rgba{255, 0, 0, 255}));

    // A clump whose extension says it has nothing writes no extension bytes at all.
    ps::Clump plain;
    // This clump's tag is never set, so its first byte is expected to be zero, which makes TagSize
    // return 0.
    auto plainBytes = Written([&](ps::Stream* s) { return ps::WriteClump(plain, s); });
    auto plainBack = ReadBack<ps::Clump>(plainBytes, ps::ReadClumpFromStream);
    ASSERT_NE(plainBack, nullptr);
    EXPECT_EQ(plainBack->PluginData(gTagOffset)[0], std::byte{0});
}

TEST(StreamTest, SplineRoundTrips) {
    std::unique_ptr<ps::Spline> spline(
        ps::Spline::Create(ps::kSplineClosedLoop, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9.5f}}));
    auto bytes = Written([&](ps::Stream* s) { return ps::WriteSpline(*spline, s); });
    auto back = ReadBack<ps::Spline>(bytes, ps::ReadSpline);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), ps::kSplineClosedLoop);
    ASSERT_EQ(back->NumControlPoints(), 3);
    ps::Vector3 p;
    back->GetControlPoint(2, &p);
    // Exact comparison works because 7, 8 and 9.5 have exact float representations.
    EXPECT_EQ(p, (ps::Vector3{7, 8, 9.5f}));
}

TEST(StreamTest, TextureDictionaryRoundTrips) {
    ps::TexDictionary dictionary;
    ps::Image image;
    image.width = 2;
    image.height = 1;
    // Two pixels by one row at four bytes each make the 8 bytes that must come back unchanged.
    image.pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    ps::Texture* texture = ps::Texture::Create(ps::Raster::FromImage(image));
    texture->SetName("stone");
    texture->SetMaskName("stonemask");
    dictionary.Add(texture);
    // Gives up the reference held by the test. The dictionary keeps its own from Add, so the
    // texture is still there to be written below.
    ps::DestroyTexture(texture);
    auto bytes = Written([&](ps::Stream* s) { return ps::WriteTexDictionary(dictionary, s); });
    auto back = ReadBack<ps::TexDictionary>(bytes, ps::ReadTexDictionaryFromStream);
    ASSERT_NE(back, nullptr);
    ps::Texture* found = back->Find("stone");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetMaskName(), "stonemask");
    EXPECT_EQ(found->GetRaster()->GetWidth(), 2);
    EXPECT_EQ(found->GetRaster()->GetPixels(), image.pixels);

    // With it current, ReadTexture finds the texture there and holds a count of it.
    ps::SetCurrentTexDictionary(back.get());
    ps::Texture* read = ps::ReadTexture("stone", "");
    EXPECT_EQ(read, found);
    // One count belongs to the dictionary and one to the pointer just returned by ReadTexture.
    EXPECT_EQ(found->RefCount(), 2);
    // The test's count is returned before the dictionary goes. After the reset below, neither
    // found nor read may be used.
    ps::DestroyTexture(read);
    back.reset();
    EXPECT_EQ(ps::GetCurrentTexDictionary(), nullptr)
        << "a destroyed dictionary stops being current";
}

TEST(StreamTest, FindChunkSkipsOtherChunks) {
    std::unique_ptr<ps::Spline> spline(
        ps::Spline::Create(ps::kSplineClosedLoop, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
    auto world = SampleWorld();
    // The spline comes first, so the world reader has to step over a whole foreign chunk to reach
    // its own. The clump reader passes both chunks and runs out of data.
    auto bytes = Written(
        [&](ps::Stream* s) { return ps::WriteSpline(*spline, s) && ps::WriteWorld(*world, s); });
    auto back = ReadBack<ps::World>(bytes, ps::ReadWorldFromStream);
    EXPECT_NE(back, nullptr);
    EXPECT_EQ((ReadBack<ps::Clump>(bytes, ps::ReadClumpFromStream)), nullptr) << "no clump chunk";
}

// The stream of a box clump whose tag extension holds "xyz".
std::vector<std::uint8_t> TaggedBoxBytes() {
    RegisterTag();
    scenebuilder::SceneBuilder builder;
    std::string error;
    EXPECT_TRUE(builder.Parse("clump\nbox 0 0 0 1 1 1 0\n", &error)) << error;
    std::unique_ptr<ps::Clump> clump(builder.MakeClump());
    std::memcpy(clump->PluginData(gTagOffset), "xyz", 3);
    return Written([&](ps::Stream* s) { return ps::WriteClump(*clump, s); });
}

// Every cut of a valid stream is refused, and so is a chunk size beyond the data.
TEST(StreamTest, DamagedStreamsAreRefused) {
    auto world = SampleWorld();
    auto worldBytes = Written([&](ps::Stream* s) { return ps::WriteWorld(*world, s); });
    auto clumpBytes = TaggedBoxBytes();

    // Starts with an empty stream and stops one byte short of the full length, since the complete
    // stream is valid.
    for (std::size_t cut = 0; cut < worldBytes.size(); ++cut) {
        std::vector<std::uint8_t> part(worldBytes.begin(), worldBytes.begin() + cut);
        EXPECT_EQ((ReadBack<ps::World>(part, ps::ReadWorldFromStream)), nullptr) << cut;
    }
    // The cuts also fall inside the tag bytes, so an incomplete extension has to fail the whole
    // clump.
    for (std::size_t cut = 0; cut < clumpBytes.size(); ++cut) {
        std::vector<std::uint8_t> part(clumpBytes.begin(), clumpBytes.begin() + cut);
        EXPECT_EQ((ReadBack<ps::Clump>(part, ps::ReadClumpFromStream)), nullptr) << cut;
    }
    // A chunk size far beyond the data allocates nothing and is refused.
    std::vector<std::uint8_t> huge = worldBytes;
    ps::Stream* stream = ps::Stream::OpenMemory(huge.data(), huge.size());
    std::uint32_t type = 0, size = 0, version = 0;
    // Reading the header first confirms that the stream begins with the world chunk, so the bytes
    // changed below belong to the outermost chunk.
    ASSERT_TRUE(stream->ReadChunkHeader(&type, &size, &version));
    EXPECT_EQ(type, ps::kChunkWorld);
    EXPECT_EQ(version, ps::kStreamVersion);
    ps::Stream::Close(stream);
    // Bytes 4 to 7 hold the size, low byte first: FF FF FF 7F is 0x7FFFFFFF, or 2147483647, the
    // largest value that is still positive as a signed 32-bit number.
    huge[4] = 0xFF;
    huge[5] = 0xFF;
    huge[6] = 0xFF;
    huge[7] = 0x7F;
    EXPECT_EQ((ReadBack<ps::World>(huge, ps::ReadWorldFromStream)), nullptr);
}

// Whatever a changed byte makes of a clump stream, it is refused or read without touching memory
// outside the data: nothing to assert here, the sanitizer builds watch it.
TEST(StreamTest, ChangedClumpBytesStayInsideTheData_SanitizerCheck) {
    auto clumpBytes = TaggedBoxBytes();
    for (std::size_t i = 0; i < clumpBytes.size(); ++i) {
        // In the top byte of a little-endian 32-bit field, 0x7F gives a huge positive number and
        // 0xFF a negative one when read as signed; 0x00 clears counts and sizes.
        for (std::uint8_t value : {0x00, 0x7F, 0xFF}) {
            std::vector<std::uint8_t> changed = clumpBytes;
            changed[i] = value;
            // The returned pointer is dropped at once, so a clump that was accepted is destroyed
            // here too, which runs its cleanup on the altered contents.
            ReadBack<ps::Clump>(changed, ps::ReadClumpFromStream);
        }
    }
}

TEST(StreamTest, VerticesThatAreNotNumbersAreRefused) {
    auto world = SampleWorld();
    // A single NaN coordinate is enough. Written still expects the write to succeed, so it is the
    // reader that has to refuse the value.
    world->sectors[0]->vertices[1].y = std::nanf("");
    auto bytes = Written([&](ps::Stream* s) { return ps::WriteWorld(*world, s); });
    EXPECT_EQ((ReadBack<ps::World>(bytes, ps::ReadWorldFromStream)), nullptr);
    std::unique_ptr<ps::Spline> spline(
        ps::Spline::Create(ps::kSplineClosedLoop,
                           {{1, 2, 3}, {4, 5, 6}, {7, 8, std::numeric_limits<float>::infinity()}}));
    auto splineBytes = Written([&](ps::Stream* s) { return ps::WriteSpline(*spline, s); });
    EXPECT_EQ((ReadBack<ps::Spline>(splineBytes, ps::ReadSpline)), nullptr);
}

// A clump stream without atomics whose frame i hangs from parentOf(i) (frame 0 from -1), as a
// hostile file would hold it.
std::vector<std::uint8_t>
ClumpWithFrames(std::uint32_t count, const std::function<std::int32_t(std::uint32_t)>& parentOf) {
    ps::detail::ByteWriter counts;
    // The atomic count comes first and the frame count second; swapping them would announce
    // atomics that the stream does not contain.
    counts.U32(0);
    counts.U32(count);
    ps::detail::ByteWriter frames;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Three unit axes and a zero position make an identity frame, followed by the parent
        // index. Frame 0 has parent -1, and parentOf is called from index 1 upwards, so a callback
        // returning i - 1 cannot wrap.
        frames.Vec3({1, 0, 0});
        frames.Vec3({0, 1, 0});
        frames.Vec3({0, 0, 1});
        frames.Vec3({0, 0, 0});
        frames.I32(i == 0 ? -1 : parentOf(i));
    }
    // Chunks are assembled from the inside out, because a chunk is written from the finished bytes
    // of its contents. The empty extension chunk matters as well: callers compare these bytes with
    // what WriteClump produces.
    ps::detail::ByteWriter list;
    list.Chunk(ps::kChunkStruct, frames.bytes);
    ps::detail::ByteWriter body;
    body.Chunk(ps::kChunkStruct, counts.bytes);
    body.Chunk(ps::kChunkFrameList, list.bytes);
    body.Chunk(ps::kChunkExtension, {});
    ps::detail::ByteWriter file;
    file.Chunk(ps::kChunkClump, body.bytes);
    return file.bytes;
}

TEST(HostileClumpStreamTest, FrameChainsDeeperThanAnySceneNeedsAreRefused) {
    struct {
        std::uint32_t depth;
        bool accepted;
    } cases[] = {
        {ps::kMaxFrameDepth, true},
        {ps::kMaxFrameDepth + 1, false},
        {50000, false},
        {300000, false},
    };
    for (const auto& c : cases) {
        // A chain of depth d takes d + 1 frames because the root counts as depth 0. Depth 2, for
        // example, is frames 0, 1 and 2 with parents -1, 0 and 1.
        auto bytes = ClumpWithFrames(c.depth + 1, [](std::uint32_t i) { return i - 1; });
        auto clump = ReadBack<ps::Clump>(bytes, ps::ReadClumpFromStream);
        ASSERT_EQ(clump != nullptr, c.accepted) << c.depth;
        if (!clump) {
            continue;
        }
        // What is accepted goes through every walk and comes back the same.
        std::unique_ptr<ps::Clump> clone(clump->Clone());
        auto again = Written([&](ps::Stream* s) { return ps::WriteClump(*clone, s); });
        EXPECT_EQ(again, bytes) << c.depth;
    }
}

TEST(HostileClumpStreamTest, ManyChildrenOfOneFrameAreReadClonedWrittenAndDeleted) {
    // The tree is wide but just one level deep, so the depth limit does not apply. If adding or
    // removing a child walked its siblings, 300000 frames would cost about 45 billion steps.
    constexpr std::uint32_t kFrames = 300000;
    auto bytes = ClumpWithFrames(kFrames, [](std::uint32_t) { return 0; });
    auto clump = ReadBack<ps::Clump>(bytes, ps::ReadClumpFromStream);
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(clump->GetFrame()->GetChildren().size(), kFrames - 1);
    std::unique_ptr<ps::Clump> clone(clump->Clone());
    EXPECT_EQ(clone->GetFrame()->GetChildren().size(), kFrames - 1);
    auto again = Written([&](ps::Stream* s) { return ps::WriteClump(*clone, s); });
    EXPECT_EQ(again, bytes);
    // The original goes first while the clone is still alive, so the clone must own its frames.
    // Resetting both here keeps the deletions inside the test body.
    clump.reset();
    clone.reset();
}

// Gives each test a folder holding UMV/Scenes/Ancient113.bsp, a file with the single byte "x". The
// temporary stream that writes it closes at the end of its statement, before a test opens the
// file.
class FileNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "UMV" / "Scenes");
        std::ofstream(root / "UMV" / "Scenes" / "Ancient113.bsp") << "x";
    }
    // Must stay declared before root, which is initialised from it; members are constructed in
    // declaration order.
    testsupport::TempFolder temp{"scene-names"};
    const fs::path root = temp.Path();
};

TEST_F(FileNameTest, FileStreamsOpenResolvedNames) {
    // Backslashes and different letter case must still lead to the file created by SetUp, even
    // where the file system distinguishes case.
    ps::Stream* stream = ps::Stream::OpenFile(root.string() + "\\umv\\SCENES\\ancient113.BSP",
                                              ps::StreamAccess::Read);
    ASSERT_NE(stream, nullptr);
    char c = 0;
    EXPECT_EQ(stream->Read(&c, 1), 1u);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(stream->Remaining(), 0u);
    EXPECT_TRUE(ps::Stream::Close(stream));
    EXPECT_EQ(ps::Stream::OpenFile(root.string() + "/nothing", ps::StreamAccess::Read), nullptr);
}

TEST_F(FileNameTest, OnlyRegularFilesAreOpenedForReading) {
    // Nobody writes to this pipe, so a plain blocking open for reading would wait forever instead
    // of failing.
    ASSERT_EQ(mkfifo((root / "pipe.bsp").c_str(), 0600), 0);
    // The names are a directory, a pipe, an endless device and a path with an embedded zero byte.
    // As a C string the last one would end at "Ancient113.bsp" and open the real file; the
    // explicit length 3 keeps the zero byte in the std::string.
    for (const std::string& name :
         {(root / "UMV").string(), (root / "pipe.bsp").string(), std::string("/dev/zero"),
          (root / "UMV" / "Scenes" / "Ancient113.bsp").string() + std::string("\0.x", 3)}) {
        EXPECT_EQ(ps::Stream::OpenFile(name, ps::StreamAccess::Read), nullptr) << name;
    }
}

} // namespace
