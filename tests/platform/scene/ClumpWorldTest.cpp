/*
 * Checks how clumps, frames, atomics, extensions and worlds are tied together: what a clone copies
 * or shares, what order walks keep, and what becomes of the links when something is removed or
 * destroyed. Extension callbacks count their calls in globals, and visiting callbacks get their
 * state through a data pointer. Frames and atomics attached to a clump are made with new and go
 * with it, while a world only refers to its clumps and lights, which tests may keep on the stack.
 */
#include "platform/scene/Clump.h"
#include "platform/scene/Stream.h"
#include "platform/scene/World.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace ps = platform::scene;

namespace {

// Counts constructor and destructor calls of a test extension holding an int.
int gConstructed = 0;
int gDestructed = 0;

// Writes 42 into the extension's own bytes, so a test can tell constructed data from zeroed or
// copied data.
ps::Clump* CountingConstructor(ps::Clump* clump, int offset, int) {
    ++gConstructed;
    *reinterpret_cast<int*>(clump->PluginData(offset)) = 42;
    return clump;
}
ps::Clump* CountingDestructor(ps::Clump* clump, int, int) {
    ++gDestructed;
    return clump;
}

// A right triangle in the plane z = 0 with its square corner at (x, 0, 0); x tells the triangles
// of one test apart.
std::shared_ptr<ps::Geometry> Triangle(float x) {
    auto g = std::make_shared<ps::Geometry>();
    g->vertices = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
    g->triangles.push_back({{0, 1, 2}, 0});
    return g;
}

// The registry lives for the whole program: each test registers under ids of its own, once, so
// that the tests hold in any order and when repeated in one process.
TEST(ClumpPluginTest, ExtensionsGetDistinctOffsetsAndRunTheirCallbacks) {
    // Being static, the registration runs once even when the test is repeated in the process; a
    // second one under the same id would answer -1.
    static const int first =
        ps::RegisterClumpPlugin(4, 0x7001, CountingConstructor, CountingDestructor);
    static const int second = ps::RegisterClumpPlugin(40, 0x7002, nullptr, nullptr);
    ASSERT_GT(first, 0);
    // The first extension fills four bytes, first to first + 3, so the second may start at first +
    // 4 at the earliest.
    ASSERT_GT(second, first + 3) << "the second extension must not overlap the first";
    EXPECT_EQ(ps::RegisterClumpPlugin(4, 0x7001, nullptr, nullptr), -1) << "id taken";
    EXPECT_EQ(ps::RegisterClumpPlugin(-1, 0x7003, nullptr, nullptr), -1);
    // Stream callbacks can be attached only to an id that is already registered, and the answer is
    // then that extension's offset: 0x7999 is unknown, 0x7002 gives second.
    EXPECT_EQ(ps::RegisterClumpPluginStream(0x7999, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(ps::RegisterClumpPluginStream(0x7002, nullptr, nullptr, nullptr), second);
    // The registry lives for the whole program, so count from here.
    int constructed = gConstructed;
    int destructed = gDestructed;
    {
        ps::Clump clump;
        EXPECT_EQ(gConstructed, constructed + 1);
        ASSERT_NE(clump.PluginData(first), nullptr);
        EXPECT_EQ(*reinterpret_cast<int*>(clump.PluginData(first)), 42);
        // Filling all 40 bytes of the second extension would spoil the 42 if the two areas
        // overlapped.
        std::memset(clump.PluginData(second), 0xAB, 40);
        EXPECT_EQ(*reinterpret_cast<int*>(clump.PluginData(first)), 42);
        EXPECT_EQ(clump.PluginData(first + 1), nullptr) << "not an extension's offset";

        // A clone's extension starts as its constructor leaves it, not as a copy.
        *reinterpret_cast<int*>(clump.PluginData(first)) = 7;
        std::unique_ptr<ps::Clump> clone(clump.Clone());
        EXPECT_EQ(gConstructed, constructed + 2);
        EXPECT_EQ(*reinterpret_cast<int*>(clone->PluginData(first)), 42);
        // The second extension has no constructor, so the clone's bytes are zero although the
        // original's were set to 0xAB.
        EXPECT_EQ(static_cast<unsigned char>(*clone->PluginData(second)), 0u);
    }
    // The clone and the clump both end with the block, which makes two destructor calls.
    EXPECT_EQ(gDestructed, destructed + 2);
}

// Constructor and destructor calls by the extension's offset.
std::map<int, int> gLateConstructed;
std::map<int, int> gLateDestructed;

TEST(ClumpPluginTest, ClumpsMadeBeforeARegistrationCarryNoDataForIt) {
    // A lambda without captures converts to a plain function pointer, so the counts have to go to
    // globals.
    auto construct = [](ps::Clump* clump, int offset, int) {
        ++gLateConstructed[offset];
        return clump;
    };
    auto destruct = [](ps::Clump* clump, int offset, int) {
        ++gLateDestructed[offset];
        return clump;
    };
    // A new id on every run, so that the registration always comes after the first clump.
    static std::uint32_t nextId = 0x7101;
    // Declared outside the block because the counts are read after both clumps are gone.
    int offset = -1;
    {
        ps::Clump before;
        offset = ps::RegisterClumpPlugin(8, nextId++, construct, destruct);
        ASSERT_GT(offset, 0);
        EXPECT_EQ(before.PluginData(offset), nullptr);
        ps::Clump after;
        EXPECT_NE(after.PluginData(offset), nullptr);
    }
    // Only the clump made after the registration counts. The earlier one must be left out of the
    // destructor calls too, as it has no bytes at that offset.
    EXPECT_EQ(gLateConstructed[offset], 1) << "no constructor for a clump that has no room";
    EXPECT_EQ(gLateDestructed[offset], 1);
}

TEST(ClumpTest, CloneCopiesFramesAndSharesGeometry) {
    ps::Clump clump;
    auto* child = new ps::Frame;
    clump.GetFrame()->AddChild(child);
    // The child stands 2 up from the root and the root 5 along x, so the child's world position is
    // (5, 2, 0), which the clone has to repeat.
    child->Translate({0, 2, 0}, ps::CombineOp::Replace);
    clump.GetFrame()->Translate({5, 0, 0}, ps::CombineOp::Replace);
    auto* a = new ps::Atomic(Triangle(0));
    a->SetFrame(child);
    a->SetFlags(ps::kAtomicCollisionTest | ps::kAtomicRender);
    clump.AddAtomic(a);
    clump.AddAtomic(new ps::Atomic(Triangle(3)));
    EXPECT_EQ(a->GetClump(), &clump);

    std::unique_ptr<ps::Clump> clone(clump.Clone());
    ASSERT_EQ(clone->GetAtomics().size(), 2u);
    ps::Atomic* c = clone->GetAtomics()[0].get();
    EXPECT_EQ(c->GetClump(), clone.get());
    EXPECT_EQ(c->GetGeometry(), a->GetGeometry());
    // The two flags set on the original together make 5.
    EXPECT_EQ(c->GetFlags(), 5u);
    EXPECT_NE(c->GetFrame(), child);
    EXPECT_EQ(c->GetFrame()->GetParent(), clone->GetFrame());
    EXPECT_FLOAT_EQ(c->GetFrame()->GetWorldMatrix().pos.x, 5.0f);
    EXPECT_FLOAT_EQ(c->GetFrame()->GetWorldMatrix().pos.y, 2.0f);
    // Moving the clone leaves the original where it was.
    clone->GetFrame()->Translate({1, 0, 0}, ps::CombineOp::Postcombine);
    EXPECT_FLOAT_EQ(a->GetFrame()->GetWorldMatrix().pos.x, 5.0f);
}

// How many frames deep the hierarchy runs below frame, following first children.
std::size_t FirstChildDepth(const ps::Frame* frame) {
    // A loop and not recursion, since the chain measured below is 300000 frames deep.
    std::size_t depth = 0;
    for (; !frame->GetChildren().empty(); frame = frame->GetChildren()[0]) {
        ++depth;
    }
    return depth;
}

// A chain far deeper than a call stack holds, with an atomic at its end, goes through every
// walk of a hierarchy: clone, write, world matrix, delete.
TEST(ClumpTest, AChainDeeperThanTheStackIsClonedWrittenAndDeleted) {
    constexpr std::size_t kDepth = 300000;
    auto clump = std::make_unique<ps::Clump>();
    ps::Frame* end = clump->GetFrame();
    for (std::size_t i = 0; i < kDepth; ++i) {
        auto* next = new ps::Frame;
        next->Translate({0, 0, 1}, ps::CombineOp::Replace);
        end->AddChild(next);
        end = next;
    }
    auto* atomic = new ps::Atomic(Triangle(0));
    atomic->SetFrame(end);
    clump->AddAtomic(atomic);

    std::unique_ptr<ps::Clump> clone(clump->Clone());
    EXPECT_EQ(FirstChildDepth(clone->GetFrame()), kDepth);
    ASSERT_EQ(clone->GetAtomics().size(), 1u);
    // Each frame adds 1 in z. A float holds whole numbers exactly up to 2^24, so the sum of 300000
    // steps can be compared without a tolerance.
    EXPECT_EQ(clone->GetAtomics()[0]->GetFrame()->GetWorldMatrix().pos.z,
              static_cast<float>(kDepth));
    // The order also counts the root, hence one more than the depth.
    EXPECT_EQ(ps::Frame::HierarchyOrder(clone->GetFrame()).size(), kDepth + 1);

    std::vector<std::uint8_t> bytes;
    ps::Stream* out = ps::Stream::OpenMemoryWrite(&bytes);
    EXPECT_TRUE(ps::WriteClump(*clump, out));
    ps::Stream::Close(out);
    EXPECT_GT(bytes.size(), kDepth * 52);
    ps::Stream* in = ps::Stream::OpenMemory(bytes.data(), bytes.size());
    // Writing has no trouble with the depth, but the reader refuses it and answers null instead of
    // a clump.
    EXPECT_EQ(ps::ReadClumpFromStream(in), nullptr) << "deeper than the reader takes";
    ps::Stream::Close(in);
    // Both deep hierarchies are deleted here, so a delete that called itself for each level would
    // run out of stack in this test.
    clump.reset();
    clone.reset();
}

TEST(FrameTest, HierarchyOrderPutsParentsFirstAndKeepsTheChildrensOrder) {
    // root -> a -> (a1, a2), root -> b
    ps::Frame root;
    auto* a = new ps::Frame;
    auto* a1 = new ps::Frame;
    auto* a2 = new ps::Frame;
    auto* b = new ps::Frame;
    root.AddChild(a);
    root.AddChild(b);
    a->AddChild(a1);
    a->AddChild(a2);
    std::vector<std::int32_t> parents;
    EXPECT_EQ(ps::Frame::HierarchyOrder(&root, &parents),
              (std::vector<const ps::Frame*>{&root, a, a1, a2, b}));
    // Each entry is the parent's place in the order: a1 and a2 name a at 1, a and b name the root
    // at 0, and the root has -1.
    EXPECT_EQ(parents, (std::vector<std::int32_t>{-1, 0, 1, 1, 0}));
    // Destroying a part of the hierarchy takes it out of its parent.
    ps::Frame::DestroyHierarchy(a);
    EXPECT_EQ(ps::Frame::HierarchyOrder(&root), (std::vector<const ps::Frame*>{&root, b}));
    EXPECT_TRUE(ps::Frame::HierarchyOrder(nullptr).empty());
    // DestroyHierarchy has already freed a, a1 and a2; b was not part of it and is deleted while
    // root still exists.
    delete b;
}

TEST(ClumpTest, ForAllAtomicsStopsWhenTheCallbackAnswersNull) {
    ps::Clump clump;
    for (int i = 0; i < 3; ++i) {
        clump.AddAtomic(new ps::Atomic(Triangle(static_cast<float>(i))));
    }
    std::vector<ps::Atomic*> seen;
    auto stopAtSecond = [](ps::Atomic* atomic, void* data) -> ps::Atomic* {
        auto* list = static_cast<std::vector<ps::Atomic*>*>(data);
        list->push_back(atomic);
        // The atomic is noted before the answer, so the one that stops the walk is in the list as
        // well.
        return list->size() == 2 ? nullptr : atomic;
    };
    clump.ForAllAtomics(stopAtSecond, &seen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], clump.GetAtomics()[0].get());
    EXPECT_EQ(seen[1], clump.GetAtomics()[1].get());
}

TEST(WorldTest, AddRemoveAndVisitClumps) {
    ps::World world;
    auto* a = new ps::Clump;
    auto* b = new ps::Clump;
    auto* c = new ps::Clump;
    EXPECT_TRUE(world.AddClump(a));
    EXPECT_TRUE(world.AddClump(b));
    EXPECT_TRUE(world.AddClump(c));
    EXPECT_TRUE(world.AddClump(a)) << "adding again changes nothing";
    EXPECT_EQ(world.GetClumps().size(), 3u);
    EXPECT_EQ(a->GetWorld(), &world);

    ps::Clump absent;
    EXPECT_FALSE(world.RemoveClump(&absent));
    EXPECT_EQ(world.GetClumps().size(), 3u);

    // Destroying each visited clump during the visit, as the shutdown does.
    std::vector<ps::Clump*> visited;
    auto destroy = [](ps::Clump* clump, void* data) -> ps::Clump* {
        static_cast<std::vector<ps::Clump*>*>(data)->push_back(clump);
        delete clump; // takes itself out of the world
        // The pointer is dangling by now and serves only as an answer that is not null; the visit
        // must not look into it.
        return clump;
    };
    world.ForAllClumps(destroy, &visited);
    EXPECT_EQ(visited, (std::vector<ps::Clump*>{a, b, c}));
    EXPECT_TRUE(world.GetClumps().empty());
}

TEST(WorldTest, AVisitSkipsAClumpThatAnEarlierCallbackRemoved) {
    ps::World world;
    ps::Clump a;
    ps::Clump b;
    world.AddClump(&a);
    world.AddClump(&b);
    // A callback without captures gets everything through the data pointer, so the world, the
    // clump to remove and the count travel together.
    struct Visit {
        ps::World* world;
        ps::Clump* other;
        int calls;
    } visit{&world, &b, 0};
    auto removeOther = [](ps::Clump* clump, void* data) -> ps::Clump* {
        auto* v = static_cast<Visit*>(data);
        ++v->calls;
        v->world->RemoveClump(v->other);
        return clump;
    };
    world.ForAllClumps(removeOther, &visit);
    // The visit to a removes b before its turn, so there is no second call.
    EXPECT_EQ(visit.calls, 1);
    EXPECT_EQ(b.GetWorld(), nullptr);
}

TEST(WorldTest, DeletingTheWorldReleasesItsContents) {
    ps::Clump clump;
    ps::Light light(ps::kLightAmbient);
    {
        // The world goes first, and the clump and light that outlive it must not keep a pointer to
        // it.
        ps::World world;
        world.AddClump(&clump);
        world.AddLight(&light);
        EXPECT_EQ(light.GetWorld(), &world);
    }
    EXPECT_EQ(clump.GetWorld(), nullptr);
    EXPECT_EQ(light.GetWorld(), nullptr);
}

TEST(WorldTest, GeometryChangedRecomputesTheBox) {
    ps::World world;
    auto sector = std::make_unique<ps::WorldSector>();
    sector->vertices = {{-1, 2, 3}, {4, -5, 6}, {0, 0, -7}};
    sector->polygons.push_back({{0, 1, 2}, 3});
    world.sectors.push_back(std::move(sector));
    world.GeometryChanged();
    // The box takes the largest and smallest value on each axis by itself: x from -1, 4, 0 gives 4
    // and -1, y from 2, -5, 0 gives 2 and -5.
    EXPECT_EQ(world.GetBBox().sup, (ps::Vector3{4, 2, 6}));
    EXPECT_EQ(world.GetBBox().inf, (ps::Vector3{-1, -5, -7}));
    EXPECT_EQ(world.sectors[0]->GetPolygonMaterial(0), 3);
    // The sector has one polygon, so 1 is just past the end; a bad index answers -1 and reads
    // nothing.
    EXPECT_EQ(world.sectors[0]->GetPolygonMaterial(1), -1);
    EXPECT_EQ(world.sectors[0]->GetPolygonMaterial(-1), -1);
}

} // namespace
