// The engine under load with its real worker, as a game drives it: 40 HRTF sources and 10
// paired-reverb buffers of two pairs made, moved every 20 ms, marked for deletion and made again
// for 30 s of engine time; then the listener deleted while they stream, and the engine stopped
// while they still stream and torn down.
// Run under ThreadSanitizer and AddressSanitizer it shows that the caller and the worker meet only
// where the locks say, and that nothing is freed while used or left behind.

#include "tests/support/SoakScene.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using testsupport::DeviceClock;
using testsupport::SoakScene;

constexpr int kSources = 40;
constexpr int kPairBuffers = 10;
constexpr std::uint32_t kEngineTimeMs = 30000;
constexpr std::uint32_t kMoveEveryMs = 20;

// Waits (yielding) until the engine time has reached ms.
void WaitForEngineTime(DeviceClock& clock, std::uint32_t ms) {
    while (clock.Peek() < ms) {
        std::this_thread::yield();
    }
}

int RenderersInUse(COrvRenderPool* pool) {
    int count = 0;
    for (int i = 0; i < pool->GetSlotCount(); ++i) {
        count += pool->GetRendererAt(i) != nullptr ? 1 : 0;
    }
    return count;
}

TEST(PairSoakTest, SourcesMadeMovedAndDeletedForThirtySecondsWhileTheWorkerRenders) {
    SoakScene scene;
    DeviceClock clock(scene.Device());
    platform::system::ScopedClock installed(clock);
    for (int i = 0; i < kSources; ++i) {
        ASSERT_NE(scene.AddSource(), nullptr);
    }
    for (int i = 0; i < kPairBuffers; ++i) {
        ASSERT_NE(scene.AddPairBuffer(), nullptr);
    }
    scene.Output()->Commit();
    scene.Start();

    int moves = 0;
    for (std::uint32_t next = kMoveEveryMs; next < kEngineTimeMs;
         next = clock.Peek() + kMoveEveryMs) {
        WaitForEngineTime(clock, next);
        scene.Move(0.01f * static_cast<float>(clock.Peek()));
        ++moves;
        // About every half second: one HRTF source and, every other time, one pair buffer replaced.
        if (moves % 25 == 0) {
            scene.ReplaceSource(static_cast<std::size_t>(moves / 25) % kSources);
            if (moves % 50 == 0) {
                scene.ReplacePairBuffer(static_cast<std::size_t>(moves / 50) % kPairBuffers);
            }
        }
        scene.Output()->Commit();
    }
    // Two list updates for the last replacements: the buffers, then the rings they mark.
    WaitForEngineTime(clock, clock.Peek() + 100);
    EXPECT_GT(clock.Peak(), 100) << "the scene was heard";
    EXPECT_EQ(scene.Engine3D()->GetSourceCount(), kSources + kPairBuffers)
        << "every replaced buffer was destroyed";

    // The listener goes while everything streams; the worker renders on without it.
    scene.Output()->DeleteListener();
    WaitForEngineTime(clock, clock.Peek() + 500);

    // Everything marked at once and the engine stopped at once, while the buffers still stream.
    // The engine leaves the buffers still listed to its owner, so the owner runs the two list
    // updates that free the marked ones (and the rings they mark) before it deletes the engine.
    scene.MarkAll();
    scene.Output()->Commit();
    scene.Stop();
    clock.Detach();
    scene.Output()->UpdateLists();
    scene.Output()->UpdateLists();
    EXPECT_EQ(scene.Engine3D()->GetSourceCount(), 0);
    EXPECT_EQ(RenderersInUse(scene.Engine3D()->GetRendererPool()), 0)
        << "every destroyed buffer and voice gave its renderer back";
}

} // namespace
