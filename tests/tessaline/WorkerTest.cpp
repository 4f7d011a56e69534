// The engine's worker on its real thread: its timing on the virtual clock, what it does with the
// buffers it is given, its life, and a stress run against a caller thread for the sanitizers.
#include "tessaline/Tessaline.h"

#include "platform/system/VirtualClock.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaline_test {
namespace {

// A safeguard against a hang while waiting for the worker, not a timing check.
constexpr int kWaitLimitMs = 60000;

template <typename Predicate> bool WaitFor(Predicate done) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Records the clock at every list update.
class RecordingEngine : public TestTessaline {
public:
    using TestTessaline::TestTessaline;
    // The worker reads the members below: stop it before they go.
    ~RecordingEngine() override { Stop(); }

    void UpdateLists() override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            updatesMs_.push_back(platform::system::NowMs());
        }
        updated_.notify_all();
        TestTessaline::UpdateLists();
    }

    std::vector<std::uint32_t> WaitForUpdates(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        updated_.wait_for(lock, std::chrono::milliseconds(kWaitLimitMs),
                          [&] { return updatesMs_.size() >= count; });
        return updatesMs_;
    }

private:
    std::mutex mutex_;
    std::condition_variable updated_;
    std::vector<std::uint32_t> updatesMs_; // guarded by mutex_
};

TEST(WorkerTest, ListsAreUpdatedEvery20MsAcrossTheClocksWrap) {
    const std::uint32_t startMs = 0xFFFFFFFFu - 45u; // wraps between the second and third update
    platform::system::VirtualClock clock(startMs);
    platform::system::ScopedClock useClock(clock);
    BufferTracker tracker;
    auto* engine = new RecordingEngine(&tracker);
    engine->ReleaseStart();
    std::vector<std::uint32_t> updatesMs = engine->WaitForUpdates(5);
    std::vector<std::uint32_t> sleepsMs = clock.TakeSleeps();
    delete engine;

    ASSERT_GE(updatesMs.size(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(updatesMs[i], startMs + 20u * (i + 1)) << "update " << i;
    }
    // Without a streaming buffer every pass sleeps 20 ms and renders nothing.
    ASSERT_GE(sleepsMs.size(), 5u);
    for (std::uint32_t sleepMs : sleepsMs) {
        EXPECT_EQ(sleepMs, 20u);
    }
    EXPECT_TRUE(tracker.TakeRendered().empty());
}

TEST(WorkerTest, APassAsksEachStreamingBufferOnceAndSleepsUntilTheNextBlockIsDue) {
    // Not due (0.0651 s left): every pass asks the buffer for its time left once, renders
    // nothing and sleeps 15 ms, as Pace would; before the buffer joins, 20 ms.
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    BufferTracker tracker;
    auto engine = std::make_unique<RecordingEngine>(&tracker);
    const WAVEFORMATEX format = PcmFormat(22050, 2, 16);
    auto buffer = std::make_unique<TestBuffer>(engine.get(), &format, 4096, 0, &tracker,
                                               TestBufferOptions{true, 0.0651, 0.0, false});
    engine->AddBuffer(buffer.get());
    engine->ReleaseStart();
    engine->WaitForUpdates(4);
    engine->Stop();
    const std::vector<std::uint32_t> sleepsMs = clock.TakeSleeps();

    int streamingPasses = 0;
    for (std::uint32_t sleepMs : sleepsMs) {
        if (sleepMs == 10u) {
            continue; // Stop's polls on this thread
        }
        EXPECT_TRUE(sleepMs == 15u || (sleepMs == 20u && streamingPasses == 0)) << sleepMs;
        streamingPasses += sleepMs == 15u ? 1 : 0;
    }
    EXPECT_GE(streamingPasses, 3);
    EXPECT_EQ(buffer->TimeLeftQuestions(), streamingPasses);
    EXPECT_TRUE(tracker.TakeRendered().empty());
}

TEST(WorkerTest, CommittedChangesAndDeletionHappenOnTheWorker) {
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    BufferTracker tracker;
    // Destroyed before the clock, also when an assertion ends the test early.
    auto engine = std::make_unique<TestTessaline>(&tracker);
    engine->ReleaseStart();

    auto* buffer = static_cast<TestBuffer*>(engine->CreatePCMBuffer(4096, 22050, 16, 2));
    buffer->SetVolume(0.5f);
    buffer->Play(true);
    engine->Commit();
    std::vector<std::string> applied;
    ASSERT_TRUE(WaitFor([&] {
        std::vector<std::string> more = buffer->TakeApplied();
        applied.insert(applied.end(), more.begin(), more.end());
        return applied.size() >= 2;
    }));
    EXPECT_EQ(applied, (std::vector<std::string>{"volume 0.5", "play loop"}));

    engine->DeleteBuffer(buffer);
    ASSERT_TRUE(tracker.WaitForDeleted(1, kWaitLimitMs));
    std::set<std::thread::id> deleters = tracker.DeletingThreads();
    EXPECT_EQ(deleters.count(std::this_thread::get_id()), 0u) << "deleted on the worker";
}

TEST(WorkerTest, OneCommitRightAfterCreationIsNeverMissed) {
    // On the virtual clock the worker updates its lists back to back, so it often moves a new
    // buffer from the pending to the active list while the caller's Commit walks the lists.
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    BufferTracker tracker;
    auto engine = std::make_unique<TestTessaline>(&tracker);
    engine->ReleaseStart();
    for (int i = 0; i < 2000; ++i) {
        auto* buffer = static_cast<TestBuffer*>(engine->CreatePCMBuffer(4096, 22050, 16, 2));
        buffer->Play(false);
        engine->Commit();
        std::vector<std::string> applied;
        // A missed commit never arrives: give up after a second of real time.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (applied.empty() && std::chrono::steady_clock::now() < limit) {
            applied = buffer->TakeApplied();
            std::this_thread::yield();
        }
        buffer->MarkForDelete();
        ASSERT_EQ(applied, std::vector<std::string>{"play once"}) << "buffer " << i;
    }
    EXPECT_TRUE(tracker.WaitForDeleted(2000, kWaitLimitMs));
}

// No buffer exists, so nothing can be observed but a hang in the join: under ThreadSanitizer and
// AddressSanitizer this shows that a worker's start and the engine's stop and deletion overlap
// without a race or a use after free.
TEST(WorkerTest, SanitizerCheckEngineDeletedRightAfterConstruction) {
    BufferTracker tracker;
    // On the real clock: held and released.
    delete new TestTessaline(&tracker);
    auto* released = new TestTessaline(&tracker);
    released->ReleaseStart();
    delete released;

    // Many more, quickly, on the virtual clock, so the worker's start and the stop overlap in
    // every way the scheduler offers.
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    for (int i = 0; i < 50; ++i) {
        auto* engine = new TestTessaline(&tracker);
        if (i % 2 == 0) {
            engine->ReleaseStart();
        }
        if (i % 3 == 0) {
            engine->StopFast();
        }
        delete engine;
    }
}

TEST(WorkerTest, StopEndsTheWorkerForGood) {
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    BufferTracker tracker;
    TestTessaline engine(&tracker);
    engine.ReleaseStart();
    ASSERT_TRUE(WaitFor([&] { return engine.IsRunning(); }));
    engine.Stop();
    EXPECT_FALSE(engine.IsRunning());
    std::uint32_t exitCode = 99;
    ASSERT_TRUE(engine.GetExitCode(&exitCode)) << "the thread has ended, not just left Run";
    EXPECT_EQ(exitCode, 0u);
    engine.ReleaseStart();
    EXPECT_FALSE(engine.IsRunning()) << "a stopped engine does not start again";
    // The steps still work on the caller's thread.
    CTLBuffer* buffer = engine.CreatePCMBuffer(4096, 22050, 16, 2);
    buffer->MarkForDelete();
    engine.UpdateLists();
    EXPECT_EQ(tracker.DeletedCount(), 1);
}

TEST(WorkerStressTest, CallerCreatesCommitsAndMarksWhileTheWorkerRenders) {
    // The real clock: the worker sleeps and wakes as it does in the game.
    constexpr int kBuffers = 5000;
    constexpr std::size_t kLive = 32;
    BufferTracker tracker;
    WAVEFORMATEX format = PcmFormat(22050, 2, 16);
    auto* engine = new TestTessaline(&tracker);
    std::atomic<bool> destroyed3D{false};
    engine->Set3DEngine(new Test3DEngine(engine, &tracker, &destroyed3D));
    engine->CreateListener();
    engine->ReleaseStart();

    std::deque<CTLBuffer*> live;
    for (int i = 0; i < kBuffers; ++i) {
        CTLBuffer* buffer = nullptr;
        if (i % 4 == 0) {
            // A streaming buffer: about 46 ms of output per block, running down in real time.
            TestBufferOptions streaming{true, 0.0, 0.046, true, true};
            buffer = new TestBuffer(engine, &format, 4096, 11, &tracker, streaming);
            engine->AddBuffer(buffer);
        } else if (i % 4 == 1) {
            buffer = engine->CreatePCM3DBuffer(4096, 22050, 1, 16);
        } else {
            buffer = engine->CreatePCMBuffer(4096, 22050, 16, 2);
        }
        buffer->Play(i % 2 == 0);
        buffer->SetVolume(static_cast<float>(i % 10) / 10.0f);
        buffer->SetPan(-0.5f);
        live.push_back(buffer);
        if (live.size() > kLive) {
            CTLBuffer* oldest = live.front();
            live.pop_front();
            if (i % 2 == 0) {
                oldest->MarkForDelete();
            } else {
                engine->DeleteBuffer(oldest);
            }
        }
        live.back()->GetState();
        live.front()->IsLooping();
        engine->Commit();
        if (i % 16 == 0) {
            // The listener is replaced while the worker renders blocks that read it.
            engine->DeleteListener();
            engine->CreateListener();
        }
        if (i % 50 == 0) {
            platform::system::SleepMs(1);
        }
    }
    for (CTLBuffer* buffer : live) {
        buffer->MarkForDelete();
    }
    EXPECT_TRUE(tracker.WaitForDeleted(kBuffers, kWaitLimitMs));
    EXPECT_EQ(tracker.CreatedCount(), kBuffers);
    EXPECT_GT(tracker.TakeRendered().size(), 0u);
    std::set<std::thread::id> deleters = tracker.DeletingThreads();
    EXPECT_EQ(deleters.size(), 1u);
    EXPECT_EQ(deleters.count(std::this_thread::get_id()), 0u);
    engine->DeleteListener();
    delete engine;
    EXPECT_TRUE(destroyed3D.load());
}

} // namespace
} // namespace tessaline_test
