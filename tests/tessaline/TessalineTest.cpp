// The worker's steps, driven by the test's own thread on an engine whose worker is never
// released, with the virtual clock installed.
#include "tessaline/Tessaline.h"

#include "platform/system/VirtualClock.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaline_test {
namespace {

using Calls = std::vector<std::string>;
using Ids = std::vector<int>;
using Sleeps = std::vector<std::uint32_t>;

// A buffer starts in the engine's pending list, and UpdateLists moves it to the active list,
// applies committed changes and frees marked buffers. The tests call these steps by hand, so
// nothing moves between two lines of a test.
class EngineSteps : public ::testing::Test {
protected:
    // The engine frees its lists, not the buffers in them: the fixture frees those.
    ~EngineSteps() override {
        // Tests that delete the engine themselves set the pointer to null, which makes this a
        // no-op.
        delete engine_;
        for (auto [id, buffer] : made_) {
            // The id is kept beside the pointer because a buffer freed by UpdateLists can no
            // longer be asked for it. Without this check such a buffer would be deleted twice.
            if (!tracker_.WasDeleted(id)) {
                delete buffer;
            }
        }
    }

    // A buffer registered with the engine, as the creation operations do.
    TestBuffer* Add(TestBufferOptions options = {}) {
        auto* buffer = new TestBuffer(engine_, &format_, 4096, 11, &tracker_, options);
        engine_->AddBuffer(buffer);
        return Track(buffer);
    }
    // A buffer made by the engine, for the fixture to free.
    TestBuffer* Track(CTLBuffer* made) {
        // The cast is unchecked and relies on the test engine creating nothing but TestBuffer
        // objects.
        auto* buffer = static_cast<TestBuffer*>(made);
        made_.emplace_back(buffer->Id(), buffer);
        return buffer;
    }
    // The time left is what the buffer reports until it next runs dry, and each rendered block
    // adds the render step to it. A step of 0 leaves the buffer as due as before.
    TestBuffer* AddStreaming(double timeLeftSeconds, double renderStepSeconds = 0.0) {
        return Add({true, timeLeftSeconds, renderStepSeconds, false});
    }
    // The pending list, then the active list, in order, as the engine's Commit walks them.
    Ids CommitOrder() {
        // Commits recorded earlier in the test are dropped first, so the answer holds this one
        // walk only.
        tracker_.TakeCommitted();
        engine_->Commit();
        return tracker_.TakeCommitted();
    }

    // The order of these members matters: the clock must exist before it is installed, and the
    // tracker and the format before the engine and the buffers that receive their addresses.
    platform::system::VirtualClock clock_{1000};
    platform::system::ScopedClock useClock_{clock_};
    BufferTracker tracker_;
    WAVEFORMATEX format_ = PcmFormat(22050, 2, 16);
    TestTessaline* engine_ = new TestTessaline(&tracker_);
    std::vector<std::pair<int, TestBuffer*>> made_;
};

// Moving the batch puts each buffer at the head of the active list in turn, so a, b, c ends up as
// c, b, a, with the older buffer behind them.
TEST_F(EngineSteps, ABatchEntersTheActiveListNewestFirstAheadOfOlderBuffers) {
    int old = Add()->Id();
    engine_->UpdateLists();
    int a = Add()->Id();
    int b = Add()->Id();
    int c = Add()->Id();
    EXPECT_EQ(CommitOrder(), (Ids{a, b, c, old})) << "pending in order of adding, then active";
    engine_->UpdateLists();
    EXPECT_EQ(CommitOrder(), (Ids{c, b, a, old}));
}

TEST_F(EngineSteps, CommitReachesEveryBufferAndThe3DEngine) {
    std::atomic<bool> destroyed{false};
    auto* engine3D = new Test3DEngine(engine_, &tracker_, &destroyed);
    engine_->Set3DEngine(engine3D);
    TestBuffer* active = Add();
    engine_->UpdateLists();
    TestBuffer* pending = Add();
    active->SetVolume(0.5f);
    // Neither buffer is committed by the test itself, so the calls found below show that the
    // engine's Commit reached both lists.
    pending->Play(false);
    engine_->Commit();
    EXPECT_EQ(engine3D->updates, 1);
    engine_->UpdateLists();
    EXPECT_EQ(active->TakeApplied(), (Calls{"volume 0.5"}));
    EXPECT_EQ(pending->TakeApplied(), (Calls{"play once"}));
}

TEST_F(EngineSteps, RenderDueBlocksPicksTheLeastTimeLeftAndTheNewestOnATie) {
    // Each renders once and is then not due any more.
    int older = AddStreaming(0.01, 1.0)->Id();
    // This separate update places the older buffer behind the next batch, which is what decides
    // the tie at 0.01.
    engine_->UpdateLists();
    int least = AddStreaming(0.005, 1.0)->Id();
    int tiedNewer = AddStreaming(0.01, 1.0)->Id();
    Add();                    // not streaming: never rendered
    AddStreaming(0.051, 1.0); // beyond the horizon
    engine_->UpdateLists();
    // Time left 0.005 goes first, then the two at 0.01, the newer ahead. Each render adds 1.0,
    // which puts the buffer far past the 0.05 horizon, so the pass ends after three blocks
    // although 20 are allowed.
    engine_->RenderDueBlocks(20, 0.05f);
    EXPECT_EQ(tracker_.TakeRendered(), (Ids{least, tiedNewer, older}));
}

TEST_F(EngineSteps, RenderDueBlocksStopsAfterMaxBlocksOrPastTheHorizon) {
    // The first row is ended by the block limit, the others by the horizon. The horizon is
    // inclusive: 0.05 is still rendered, 0.06 is not.
    struct {
        const char* name;
        double timeLeftSeconds, renderStepSeconds;
        std::size_t blocks;
    } cases[] = {
        {"stays due: at most 20 blocks per pass", 0.0, 0.0, 20},
        {"due until the horizon", 0.0, 0.02, 3}, // 0, 0.02, 0.04 rendered; 0.06 is not due
        {"at the horizon", 0.05, 1.0, 1},
        {"beyond the horizon", 0.06, 0.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBuffer* buffer = AddStreaming(c.timeLeftSeconds, c.renderStepSeconds);
        engine_->UpdateLists();
        engine_->RenderDueBlocks(CTessaline::kMaxBlocksPerPass, CTessaline::kRenderHorizonSeconds);
        EXPECT_EQ(tracker_.TakeRendered().size(), c.blocks);
        // All rows share one engine, so the buffer has to leave the list before the next row
        // counts its blocks.
        buffer->MarkForDelete();
        engine_->UpdateLists();
    }
}

TEST_F(EngineSteps, PaceSleepsUntilTheNextBlockIsDue) {
    // The sleep is the time left minus the 0.05 horizon, at most 0.02 s, cut down to whole
    // milliseconds: 0.0651 - 0.05 = 0.0151 s gives 15, and 0.0005 s gives no sleep at all. The
    // last row has no streaming buffer to wait for.
    struct {
        std::optional<double> timeLeftSeconds; // none: no streaming buffer
        Sleeps sleeps;
    } cases[] = {
        {0.0651, {15}},
        {0.0505, {}}, // less than 1 ms away: no sleep
        {1.0, {19}},  // the 0.02 s cap, single precision, just below 20 ms
        {std::nullopt, {20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeLeftSeconds ? *c.timeLeftSeconds : -1.0);
        // The row without a time still adds a plain buffer, which shows that one that does not
        // stream has no say in the pace, and leaves the cleanup below with something to mark.
        TestBuffer* buffer = c.timeLeftSeconds ? AddStreaming(*c.timeLeftSeconds) : Add();
        engine_->UpdateLists();
        clock_.TakeSleeps();
        engine_->Pace();
        EXPECT_EQ(clock_.TakeSleeps(), c.sleeps);
        buffer->MarkForDelete();
        engine_->UpdateLists();
    }
}

// An output may limit the pace sleep through GetIdleTimeLimit.
class IdleLimitedEngine : public TestTessaline {
public:
    using TestTessaline::TestTessaline;
    // 0.0057 s is below the usual 0.02 s cap, so the limit decides the sleep: 5.7 ms, cut to 5.
    float GetIdleTimeLimit(float /*horizonSeconds*/) override { return 0.0057f; }
};

TEST(EnginePaceTest, IdleTimeLimitShortensTheSleep) {
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    BufferTracker tracker;
    WAVEFORMATEX format = PcmFormat(22050, 2, 16);
    IdleLimitedEngine engine(&tracker);
    auto* buffer = new TestBuffer(&engine, &format, 4096, 11, &tracker, {true, 1.0, 0.0});
    engine.AddBuffer(buffer);
    engine.UpdateLists();
    engine.Pace();
    EXPECT_EQ(clock.TakeSleeps(), (Sleeps{5}));
    buffer->MarkForDelete();
    // No fixture owns this buffer; the update frees it while the engine and the tracker still
    // exist.
    engine.UpdateLists();
}

TEST_F(EngineSteps, MinTimeLeftAndStreamingCountSeeOnlyActiveStreamingBuffers) {
    // With nothing streaming the answer is a huge value rather than zero, since zero would mean
    // that a block is due now.
    EXPECT_EQ(engine_->GetMinTimeLeft(0.05f), 1e10f);
    AddStreaming(0.3);
    AddStreaming(0.0651);
    Add();
    EXPECT_EQ(engine_->CountStreamingBuffers(), 0) << "still pending";
    engine_->UpdateLists();
    EXPECT_EQ(engine_->CountStreamingBuffers(), 2);
    // The result is measured from the horizon: the smaller time left, 0.0651, minus 0.05 is
    // 0.0151.
    EXPECT_NEAR(engine_->GetMinTimeLeft(0.05f), 0.0151f, 1e-6f);
    AddStreaming(0.03);
    engine_->UpdateLists();
    // 0.03 - 0.05 would be negative; the answer is held at 0.
    EXPECT_EQ(engine_->GetMinTimeLeft(0.05f), 0.0f) << "already due";
}

// The two marked buffers stand next to each other at the head of the active list, ahead of the
// kept one. Removing the first during the walk must not make the walk skip its neighbour.
TEST_F(EngineSteps, MarkedNeighboursAreDeletedInOneUpdate) {
    TestBuffer* kept = Add();
    TestBuffer* first = Add();
    TestBuffer* second = Add();
    engine_->UpdateLists();
    // The ids are read now because both buffers are gone after the next update.
    int firstId = first->Id();
    int secondId = second->Id();
    first->MarkForDelete();
    engine_->DeleteBuffer(second);
    engine_->UpdateLists();
    Ids deleted = tracker_.TakeDeleted();
    // Sorting makes the order of deletion irrelevant; the comparison then only needs ids that grow
    // with creation.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ(deleted, (Ids{firstId, secondId}));
    EXPECT_EQ(CommitOrder(), (Ids{kept->Id()}));
}

TEST_F(EngineSteps, ABufferMarkedWhilePendingIsAppliedThenDeleted) {
    TestBuffer* buffer = Add();
    buffer->Play(false);
    buffer->Commit();
    int id = buffer->Id();
    buffer->MarkForDelete();
    // A single update both takes the buffer from the pending list and frees it, so a marked buffer
    // does not need a second round.
    engine_->UpdateLists();
    EXPECT_EQ(tracker_.TakeDeleted(), (Ids{id}));
}

TEST_F(EngineSteps, DeletingTheEngineFreesItsListsButNotTheBuffers) {
    Add();
    engine_->UpdateLists();
    // The mark alone frees nothing. Deletion happens in UpdateLists, so the count below stays at 0
    // even for this buffer.
    Add()->MarkForDelete(); // marked, but no list update came
    delete engine_;
    engine_ = nullptr;
    EXPECT_EQ(tracker_.DeletedCount(), 0);
    // The fixture frees the buffers; the leak check of the sanitizer build sees the lists go.
}

TEST_F(EngineSteps, ThreeDOperationsNeedABound3DEngineWhichTheEngineOwns) {
    EXPECT_EQ(engine_->Create3DBuffer(4096, &format_), nullptr);
    EXPECT_EQ(engine_->CreatePCM3DBuffer(4096, 22050, 1, 16), nullptr);
    EXPECT_EQ(engine_->CreateListener(), nullptr);
    EXPECT_EQ(engine_->GetListener(), nullptr);
    engine_->DeleteListener();
    EXPECT_EQ(engine_->Get3DEngine(), nullptr);

    // The flag lives outside the 3D engine so that it can still be read once that object is
    // destroyed.
    std::atomic<bool> destroyed{false};
    auto* engine3D = new Test3DEngine(engine_, &tracker_, &destroyed);
    engine_->Set3DEngine(engine3D);
    EXPECT_EQ(engine_->Get3DEngine(), engine3D);
    EXPECT_EQ(engine3D->GetEngine(), engine_);
    // The channel count comes before the sample size here: 1 channel at 16 bits gives a block of 2
    // bytes and 22050 x 2 = 44100 bytes per second.
    CTLBuffer* buffer = engine_->CreatePCM3DBuffer(4096, 22050, 1, 16);
    ASSERT_NE(buffer, nullptr);
    Track(buffer);
    const WAVEFORMATEX* format = buffer->GetFormat();
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, 1);
    EXPECT_EQ(format->samplesPerSec, 22050u);
    EXPECT_EQ(format->blockAlign, 2);
    EXPECT_EQ(format->avgBytesPerSec, 44100u);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_EQ(format->cbSize, 18);
    EXPECT_EQ(CommitOrder(), (Ids{static_cast<TestBuffer*>(buffer)->Id()})) << "registered";
    engine_->CreateListener();
    engine_->GetListener();
    engine_->DeleteListener();
    // The three calls just above are passed on to the 3D engine; those made before it was bound
    // are not part of the count.
    EXPECT_EQ(engine3D->listenerCalls, 3);

    delete engine_;
    engine_ = nullptr;
    EXPECT_TRUE(destroyed.load());
}

TEST_F(EngineSteps, OutputAndSettings) {
    // This call takes the sample size before the channel count, the other way round from
    // CreatePCM3DBuffer. The 4 bytes per frame checked below confirm 16 bits and 2 channels;
    // swapped arguments would give 1.
    CTLBuffer* buffer = Track(engine_->CreatePCMBuffer(8820, 22050, 16, 2));
    EXPECT_EQ(buffer->GetFlags(), -1);
    EXPECT_EQ(buffer->GetBytesPerFrame(), 4u);
    EXPECT_EQ(buffer->GetEngine(), engine_);
    EXPECT_FALSE(engine_->GetMirrorX());
    engine_->SetMirrorX(true);
    EXPECT_TRUE(engine_->GetMirrorX());
    // The default limit is so large that it never shortens the pace sleep.
    EXPECT_EQ(engine_->GetIdleTimeLimit(0.05f), 1e10f);
    engine_->Idle();
    engine_->AddBuffer(nullptr); // a failed creation registers nothing
    engine_->UpdateLists();
    EXPECT_EQ(CommitOrder().size(), 1u);
}

TEST_F(EngineSteps, WaveCreationFromAMissingFileAnswersNullAndRegistersNothing) {
    EXPECT_EQ(engine_->CreateBufferFromFile("missing.wav", 11), nullptr);
    EXPECT_EQ(engine_->Create3DBufferFromFile("missing.wav"), nullptr);
    // The creation count shows that the file is checked before a buffer is built, not that one is
    // built and then thrown away.
    EXPECT_EQ(tracker_.CreatedCount(), 0);
}

} // namespace
} // namespace tessaline_test
