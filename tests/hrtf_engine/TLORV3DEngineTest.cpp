/*
 * Checks how the HRTF engine hands out 3D buffers, counts them against a limit, lends them
 * renderers from a pool and keeps the listener. Requests go in through the output engine, which
 * passes them on; once the limit is reached a fallback engine, if one is set, answers instead. A
 * buffer's place and its renderer slot are looked at after the deletion has gone through
 * UpdateLists.
 */
#include "hrtf_engine/TLORV3DEngine.h"

#include "HrtfTestSupport.h"
#include "hrtf_engine/TLORVListener.h"
#include "orv_util/OrvRenderException.h"

#include <thread>

namespace {

using hrtf_testing::Format;
using hrtf_testing::HrtfEngineTest;

// A fallback that counts its requests and makes nothing.
class CountingFallback : public CTL3DEngine {
public:
    using CTL3DEngine::CTL3DEngine;
    // The null answer lets a test tell the fallback from the HRTF engine, and leaves no object to
    // be freed.
    CTLBuffer* Create3DBuffer(std::uint32_t, const WAVEFORMATEX*) override {
        ++requests;
        return nullptr;
    }
    CTL3DListener* CreateListener() override { return nullptr; }
    CTL3DListener* GetListener() override { return nullptr; }
    void DeleteListener() override {}
    int requests = 0;
};

class TLORV3DEngineTest : public HrtfEngineTest {
protected:
    // An HRTF buffer through the output engine, as the wave-based creation makes it.
    CTLBuffer* Create() {
        const WAVEFORMATEX format = Format(22050, 16, 1);
        CTLBuffer* buffer = output_->Create3DBuffer(4096, &format);
        // A null answer is a valid result in these tests and is not kept among the buffers.
        if (buffer != nullptr) {
            buffers_.push_back(buffer);
        }
        return buffer;
    }
    // Callers look at the source count and the pool right afterwards, so the lists are updated
    // here, in the worker's place.
    void Destroy(CTLBuffer* buffer) {
        output_->DeleteBuffer(buffer);
        Forget(buffer);
        output_->UpdateLists();
    }
};

TEST_F(TLORV3DEngineTest, StartsWithTheDefaultsAndSetDefaultsKeepsThePool) {
    EXPECT_EQ(engine3D_->GetOutputBufferSize(), 65536);
    EXPECT_EQ(engine3D_->GetBlockSize(), 1024);
    EXPECT_EQ(engine3D_->GetMaxSources(), 12);
    EXPECT_EQ(engine3D_->GetSampleRate(), 22050);
    EXPECT_EQ(engine3D_->GetSourceCount(), 0);
    EXPECT_EQ(engine3D_->GetEngine(), output_.get());
    // In this order: ring size in bytes, frames per block, source limit and sample rate. All four
    // differ from the defaults, so a value left unchanged or put in the wrong place shows.
    engine3D_->SetParameters(32768, 512, 3, 44100);
    EXPECT_EQ(engine3D_->GetOutputBufferSize(), 32768);
    EXPECT_EQ(engine3D_->GetBlockSize(), 512);
    EXPECT_EQ(engine3D_->GetMaxSources(), 3);
    EXPECT_EQ(engine3D_->GetSampleRate(), 44100);
    COrvRenderPool* pool = engine3D_->GetRendererPool();
    engine3D_->SetDefaults();
    EXPECT_EQ(engine3D_->GetMaxSources(), 12);
    // The pool is not one of the defaults; putting them back must not take the renderers' source
    // away.
    EXPECT_EQ(engine3D_->GetRendererPool(), pool);
}

TEST_F(TLORV3DEngineTest, TheThirteenthSourceComesFromTheFallbackUntilOneIsDestroyed) {
    CountingFallback fallback(output_.get());
    engine3D_->SetFallbackEngine(&fallback);
    std::vector<CTLBuffer*> hrtf;
    for (int i = 0; i < 12; ++i) {
        hrtf.push_back(Create());
        ASSERT_NE(hrtf.back(), nullptr) << i;
    }
    EXPECT_EQ(engine3D_->GetSourceCount(), 12);
    // Twelve places are taken, so this request goes to the fallback, whose null comes back
    // unchanged.
    EXPECT_EQ(Create(), nullptr);
    EXPECT_EQ(fallback.requests, 1);
    EXPECT_EQ(engine3D_->GetSourceCount(), 12) << "the fallback's buffers are not counted";
    Destroy(hrtf.front());
    EXPECT_EQ(engine3D_->GetSourceCount(), 11);
    EXPECT_NE(Create(), nullptr);
    // Still one request: the place freed by Destroy was given to an HRTF buffer, and the fallback
    // was not asked.
    EXPECT_EQ(fallback.requests, 1);
    // The fallback lives on this test's stack while the engine lives on in the fixture, so the
    // engine must let go of it before the test returns.
    engine3D_->SetFallbackEngine(nullptr);
}

// The limit only sends requests elsewhere. With nowhere to send them, all 14 get an HRTF buffer,
// two more than the default limit of 12.
TEST_F(TLORV3DEngineTest, WithoutAFallbackTheCountRisesPastTheLimit) {
    for (int i = 0; i < 14; ++i) {
        ASSERT_NE(Create(), nullptr) << i;
    }
    EXPECT_EQ(engine3D_->GetSourceCount(), 14);
}

TEST_F(TLORV3DEngineTest, AMissingHrtfDatabaseThrowsAndCountsNothing) {
    COrvRenderPool pool(1);
    engine3D_->SetRendererPool(&pool, "/nonexistent/hrtf/folder/");
    try {
        Create();
        FAIL() << "no exception";
    } catch (const COrvRenderException& e) {
        EXPECT_EQ(e.GetCode(), 2);
    }
    // A source counted without a buffer would never be removed again and would take up one of the
    // places for good. The pool likewise keeps no slot for the renderer that could not be made.
    EXPECT_EQ(engine3D_->GetSourceCount(), 0);
    EXPECT_EQ(pool.GetSlotCount(), 0);
}

TEST_F(TLORV3DEngineTest, UnplayableRequestsGiveNoBuffer) {
    EXPECT_EQ(output_->Create3DBuffer(4096, nullptr), nullptr);
    const WAVEFORMATEX format = Format(22050, 16, 1);
    EXPECT_EQ(output_->Create3DBuffer(0, &format), nullptr);
    // Taken away last, so that the two requests above fail for their own reasons, a missing format
    // and an empty size, and not for want of a pool.
    engine3D_->SetRendererPool(nullptr, nullptr);
    EXPECT_EQ(output_->Create3DBuffer(4096, &format), nullptr);
    EXPECT_EQ(engine3D_->GetSourceCount(), 0);
}

TEST_F(TLORV3DEngineTest, ADestroyedBufferGivesItsRendererBackToThePool) {
    COrvRenderPool* pool = engine3D_->GetRendererPool();
    CTLBuffer* first = Create();
    CTLBuffer* second = Create();
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(pool->GetSlotCount(), 2);
    EXPECT_NE(pool->GetRendererAt(0), nullptr);
    Destroy(first);
    // A free slot stays in the pool as a null entry, so the other renderer keeps its index 1 and
    // the next buffer can take index 0.
    EXPECT_EQ(pool->GetRendererAt(0), nullptr)
        << "the destroyed buffer's renderer slot is free again";
    EXPECT_NE(pool->GetRendererAt(1), nullptr);
    Create();
    EXPECT_EQ(pool->GetSlotCount(), 2) << "the freed slot is reused";
    EXPECT_NE(pool->GetRendererAt(0), nullptr);
}

TEST_F(TLORV3DEngineTest, TheListenerIsCreatedReplacedAndDeletedThroughTheEngine) {
    ASSERT_NE(listener_, nullptr);
    EXPECT_EQ(output_->GetListener(), listener_);
    EXPECT_EQ(listener_->GetEngine(), output_.get());
    EXPECT_EQ(listener_->Get3DEngine(), engine3D_);
    // Started at 1, so that the 0 read below must have been written by GetPosition.
    float x = 1, y = 1, z = 1;
    listener_->GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    float fx, fy, fz, tx, ty, tz;
    listener_->GetOrientation(&fx, &fy, &fz, &tx, &ty, &tz);
    // The default orientation faces +y with +z up.
    EXPECT_EQ(fy, 1.0f);
    EXPECT_EQ(tz, 1.0f);

    CTL3DListener* replacement = output_->CreateListener();
    EXPECT_NE(replacement, listener_);
    EXPECT_EQ(output_->GetListener(), replacement);
    listener_->SetPosition(5, 5, 5); // a replaced listener stays valid until the engine goes
    output_->DeleteListener();
    EXPECT_EQ(output_->GetListener(), nullptr);
    EXPECT_EQ(engine3D_->GetListener(), nullptr);
    output_->DeleteListener(); // twice is harmless
    listener_ = nullptr;
}

// The remover may run ahead of the adding loop, so the count can fall below zero on the way. It
// must neither stop at zero nor lose an update: either would leave something other than 0 after
// 20000 steps each way.
TEST_F(TLORV3DEngineTest, SourceCountsFromBothThreadsAddUp) {
    constexpr int kEach = 20000;
    std::thread remover([this] {
        for (int i = 0; i < kEach; ++i) {
            engine3D_->RemoveSource();
        }
    });
    for (int i = 0; i < kEach; ++i) {
        engine3D_->AddSource();
    }
    remover.join();
    EXPECT_EQ(engine3D_->GetSourceCount(), 0);
}

} // namespace
