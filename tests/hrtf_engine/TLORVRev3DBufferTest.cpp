/*
 * Exercises a buffer of dry and wet pairs from loading and selecting them to the sound that comes
 * out. Removals, play requests and level changes reach the rendering side in two stages, a commit
 * by the caller and an apply by the worker. CommitAndApply does both and Step pumps frames, so the
 * worker is stepped by hand, except in one test that lets its thread run against the caller's
 * commits. Pairs are filled with constants, so that counting or reading samples tells which pair
 * is heard and when it ends.
 */
#include "hrtf_engine/TLORVRev3DBuffer.h"

#include "hrtf_engine/TLMessage.h"
#include "orv_util/OrvRender.h"
#include "tessaline/TLWaveLoader.h"
#include "tests/hrtf_engine/PairEngineFixture.h"
#include "tests/platform/system/ScopedEnvironment.h"
#include "tests/platform/system/ScopedLogSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using pair_testing::Constant;
using pair_testing::MessageRecorder;
using pair_testing::PairEngineTest;

namespace {

// A frame of 16-bit stereo takes four bytes, so a ring of 65536 bytes holds 16384 frames.
constexpr int kRingFrames = 65536 / 4;

class PairBufferTest : public PairEngineTest {
protected:
    // Plays the buffer once, stepping the worker, until it stops streaming or mostFrames are
    // pumped. Answers the frames whose left sample was value, and the frames pumped.
    std::pair<std::size_t, std::size_t>
    PlayOnceCounting(CTLORVRev3DBuffer* buffer, std::int16_t value, std::size_t mostFrames) {
        buffer->Play(false);
        CommitAndApply();
        std::size_t heardFrames = 0;
        std::size_t pumpedFrames = 0;
        // The limit ends the loop for a buffer that never stops; the caller then finds IsStreaming
        // still true. Frames are pumped 256 at a time, so a sound of 3000 needs at least 12 steps,
        // 3072 frames. The value looked for must not be 0, or silence would count as heard.
        while (buffer->IsStreaming() && pumpedFrames < mostFrames) {
            const std::vector<std::int16_t> out = Step(256);
            pumpedFrames += 256;
            for (std::size_t i = 0; i < out.size(); i += 2) {
                heardFrames += out[i] == value ? 1 : 0;
            }
        }
        return {heardFrames, pumpedFrames};
    }
};

// A removal is only queued: Commit hands it over and UpdateLists carries it out, so the count
// stays at 3 until the second of these.
TEST_F(PairBufferTest, PairCountChangesOnlyAtTheApplyAfterTheRemovalsCommit) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    ASSERT_NE(buffer, nullptr);
    for (const char* name : {"1", "2", "3"}) {
        AddPair(buffer, name, Constant(100, 0), {}, 0.0f, 1.0f);
    }
    EXPECT_EQ(buffer->GetPairCount(), 3);
    buffer->RemovePair("2");
    EXPECT_EQ(buffer->GetPairCount(), 3);
    output_->Commit();
    EXPECT_EQ(buffer->GetPairCount(), 3);
    output_->UpdateLists();
    EXPECT_EQ(buffer->GetPairCount(), 2);
    buffer->SelectPair("2");
    float wet = -1.0f, dry = -1.0f;
    buffer->GetPairLevels(&wet, &dry);
    EXPECT_EQ(wet, 0.0f) << "no pair is selected: the getters answer zeros";
}

// No commit is made here: the getters answer what the caller last set, before it is applied. Wet
// and dry differ so that a swapped order would show.
TEST_F(PairBufferTest, SetPairLevelsTakesTheWetLevelFirst) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    AddPair(buffer, "1", Constant(100, 0), {}, 0.0f, 0.0f);
    buffer->SelectPair("1");
    buffer->SetPairLevels(0.5f, 1.0f);
    buffer->SetPairWetFloor(0.25f);
    float wet = 0.0f, dry = 0.0f, floor = 0.0f;
    buffer->GetPairLevels(&wet, &dry);
    buffer->GetPairWetFloor(&floor);
    EXPECT_EQ(wet, 0.5f);
    EXPECT_EQ(dry, 1.0f);
    EXPECT_EQ(floor, 0.25f);
    buffer->SetPosition(1.0f, 2.0f, 3.0f);
    float x = 0.0f, y = 0.0f, z = 0.0f;
    buffer->GetPosition(&x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1.0f, 2.0f, 3.0f}));
}

// A wrong format or size is reported but not refused: the pair is added all the same, so the count
// has reached 3 after three bad ones. Take hands over the messages since its last call, so each
// check sees its own alone.
TEST_F(PairBufferTest, FormatMessagesNameTheFileAndTheDataIsUsedAsRead) {
    MessageRecorder messages;
    CTLORVRev3DBuffer* buffer = NewBuffer();
    const std::vector<std::int16_t> mono = Constant(64, 100);

    // An 8-bit dry file: its bytes read as 16-bit samples.
    wave_image::TempWaveFile dry8(
        "pair-dry8", wave_image::Riff({{"fmt ", wave_image::FormatBody(1, 22050, 8, 1)},
                                       {"data", wave_image::Bytes(128, 0x80)}}));
    buffer->AddWavePair(dry8.Path(), nullptr, "8bit");
    EXPECT_EQ(messages.Take(), std::vector<std::string>{
                                   std::string(dry8.Path()) +
                                   " | Invalid dry wave format - must be mono 16 bit 22050 Hz!"});
    EXPECT_EQ(buffer->GetPairCount(), 1);

    // A mono wet file.
    wave_image::TempWaveFile dry("pair-dry", wave_image::PcmWave16(1, 22050, mono));
    // 128 mono samples are 256 bytes, as many as 64 stereo frames, so the sizes agree and the
    // format is the one complaint.
    wave_image::TempWaveFile wetMono("pair-wetmono",
                                     wave_image::PcmWave16(1, 22050, Constant(128, 1)));
    buffer->AddWavePair(dry.Path(), wetMono.Path(), "wetmono");
    EXPECT_EQ(messages.Take(), std::vector<std::string>{
                                   std::string(wetMono.Path()) +
                                   " | Invalid wet wave format - must be stereo 16 bit 22050 Hz!"});

    // A wet file one frame shorter than the dry one.
    wave_image::TempWaveFile wetShort("pair-wetshort",
                                      wave_image::PcmWave16(2, 22050, Constant(63, 1, 2)));
    buffer->AddWavePair(dry.Path(), wetShort.Path(), "short");
    EXPECT_EQ(messages.Take(),
              std::vector<std::string>{"Tessaline error | Wet and dry wave files are of different "
                                       "sizes. Must be of equal size."});
    EXPECT_EQ(buffer->GetPairCount(), 3);

    // A well-formed pair shows nothing.
    wave_image::TempWaveFile wet("pair-wet", wave_image::PcmWave16(2, 22050, Constant(64, 1, 2)));
    buffer->AddWavePair(dry.Path(), wet.Path(), "good");
    EXPECT_TRUE(messages.Take().empty());
}

TEST(PairMessageTest, WithoutAHandlerAMessageIsAnErrorLineOnStderrWhateverTheDisplay) {
    // The engine's classes link no window system: a named display changes nothing, and the
    // line is an error, written at every level the log may be asked for.
    const struct {
        const char* display;
        const char* level;
    } cases[] = {{nullptr, nullptr}, {":919", "error"}, {":919", "debug"}};
    // The handler is shared by the whole program: the old one is kept and put back at the end, so
    // that later tests still have it.
    const TLMessageHandler handler = TLSetMessageHandler(nullptr);
    for (const auto& c : cases) {
        system_testing::ScopedEnvironment display("DISPLAY", c.display);
        system_testing::ScopedLogSettings settings(c.level, nullptr);
        testing::internal::CaptureStderr();
        TLShowMessage(CTLORVRev3DBuffer::kSizeText, CTLORVRev3DBuffer::kSizeCaption);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Tessaline error: ") + CTLORVRev3DBuffer::kSizeText + "\n")
            << c.level;
    }
    TLSetMessageHandler(handler);
}

// Unlike a wrong format, a file that cannot be opened or holds no samples is refused with an
// exception. Where the dry file is good and the wet one is missing, the failure must leave no
// half-made pair behind, so the count is 0 at the end.
TEST_F(PairBufferTest, UnreadableOrEmptyDataAddsNoPair) {
    MessageRecorder messages;
    CTLORVRev3DBuffer* buffer = NewBuffer();
    wave_image::TempWaveFile empty("pair-empty", wave_image::PcmWave16(1, 22050, {}));
    wave_image::TempWaveFile dry("pair-dry", wave_image::PcmWave16(1, 22050, Constant(8, 1)));
    wave_image::TempWaveFile emptyWet("pair-emptywet", wave_image::PcmWave16(2, 22050, {}));
    struct {
        const char* dry;
        const char* wet;
        int code;
    } cases[] = {
        {"/nonexistent/dry.wav", nullptr, CTLWaveException::kOpenFailed},
        {dry.Path(), "/nonexistent/wet.wav", CTLWaveException::kOpenFailed},
        {nullptr, nullptr, CTLWaveException::kOpenFailed}, // no name is no file
        {nullptr, dry.Path(), CTLWaveException::kOpenFailed},
        {empty.Path(), nullptr, CTLWaveException::kReadFailed}, // empty data is refused
        {empty.Path(), emptyWet.Path(), CTLWaveException::kReadFailed},
    };
    for (const auto& c : cases) {
        try {
            buffer->AddWavePair(c.dry, c.wet, "x");
            ADD_FAILURE() << (c.dry != nullptr ? c.dry : "null") << " was accepted";
        } catch (const CTLWaveException& e) {
            EXPECT_EQ(e.GetCode(), c.code) << (c.dry != nullptr ? c.dry : "null");
        }
    }
    EXPECT_EQ(buffer->GetPairCount(), 0);
}

// The first block, rendered as the play request is applied, already has the pair's levels of
// the same commit.
TEST_F(PairBufferTest, PairChangeCommittedWithThePlayRequestIsAppliedWithIt) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    AddPair(buffer, "1", Constant(4096, 0), Constant(4096, 1000, 2), 0.0f, 0.0f);
    // Applied first with levels of 0, so that the voice exists and is silent. If the play request
    // were applied ahead of the new levels, the first block would hold 0 and not 1000.
    CommitAndApply();
    buffer->SelectPair("1");
    buffer->SetPairLevels(1.0f, 0.0f);
    buffer->Play(true);
    CommitAndApply();
    const std::vector<std::int16_t> heard = Step(512);
    EXPECT_EQ(heard[0], 1000);
    EXPECT_EQ(heard[1], 1000);
}

// Records, for every play request applied, the frequency of the same commit (a tag) and the
// first sample that the request rendered. Worker thread; read once the worker is stopped.
class TaggingPairBuffer : public CTLORVRev3DBuffer {
public:
    using CTLORVRev3DBuffer::CTLORVRev3DBuffer;
    void ApplyPlay(bool loop) override {
        const int tag = GetRenderState().frequency;
        // Taken before the base call, which renders the first block from here on. It is a byte
        // offset, hence the halving below to index 16-bit samples.
        const std::int32_t at = GetRing().GetWritePosition();
        CTLORVRev3DBuffer::ApplyPlay(loop);
        const auto* ring = static_cast<const std::int16_t*>(GetRing().GetOutput()->Lock());
        played.push_back({tag, ring[at / 2]});
    }
    std::vector<std::pair<int, int>> played;
};

// The same with the real worker applying while the caller commits: a play request never
// renders with pair levels older than its own commit's.
TEST_F(PairBufferTest, PairChangeAndPlayRequestOfOneCommitMeetEvenWhileTheWorkerRuns) {
    auto* buffer = new TaggingPairBuffer(engine3D_);
    output_->AddBuffer(buffer);
    AddPair(buffer, "1", Constant(8192, 0), Constant(8192, 1000, 2), 0.0f, 0.0f);
    output_->ReleaseStart();
    constexpr int kCommits = 100;
    for (int k = 1; k <= kCommits; ++k) {
        buffer->SelectPair("1");
        // Each commit raises the level and carries its own number in the frequency, so a rendered
        // sample can be traced to its request. Dividing by 128 keeps the levels exact in single
        // precision.
        buffer->SetPairLevels(static_cast<float>(k) / 128.0f, 0.0f);
        buffer->SetFrequency(20000 + k);
        buffer->Play(false);
        output_->Commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(k % 7));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    output_->Stop();
    ASSERT_FALSE(buffer->played.empty());
    for (const auto& [tag, sample] : buffer->played) {
        const int k = tag - 20000;
        const auto expected = static_cast<int>(1000.0 * static_cast<double>(k / 128.0f));
        // At least and not equal, since the levels of a later commit may already be in place.
        // Older ones would show: commit 100 gives 781.25, cut to 781, and commit 99 only 773.
        EXPECT_GE(sample, expected) << "the play request of commit " << k;
    }
    EXPECT_EQ(buffer->played.back().first, 20000 + kCommits) << "the last commit was applied";
    buffers_.push_back(buffer);
}

// A one-shot whose end falls just after the ring's wrap: the play cursor is still before the
// wrap, at a higher offset than the end, and must not stop it there.
TEST_F(PairBufferTest, OneShotEndsWhenThePlayCursorHasPassedItsEndAcrossTheWrap) {
    // With 16384 frames in the ring, a sound of 16484 ends 100 frames into the second round, at an
    // offset the cursor seems to have passed long before. The muted case shows that the end is
    // found by position and not by what is heard.
    struct {
        const char* what;
        float wetLevel;
        std::size_t frames;
    } cases[] = {
        {"heard, end after the wrap", 1.0f, kRingFrames + 100},
        {"heard, end inside the ring", 1.0f, 3000},
        {"muted, end after the wrap", 0.0f, kRingFrames + 100},
    };
    for (const auto& c : cases) {
        CTLORVRev3DBuffer* buffer = NewBuffer();
        AddPair(buffer, "1", Constant(c.frames, 0), Constant(c.frames, 1000, 2), c.wetLevel, 0.0f);
        const auto [heardFrames, pumpedFrames] = PlayOnceCounting(buffer, 1000, 4 * c.frames);
        EXPECT_FALSE(buffer->IsStreaming()) << c.what;
        EXPECT_EQ(heardFrames, c.wetLevel > 0.0f ? c.frames : 0) << c.what;
        EXPECT_GE(pumpedFrames, c.frames) << c.what << ": stopped before its end";
        EXPECT_LT(pumpedFrames, c.frames + 3 * 1024) << c.what << ": stopped far too late";
        Step(1024); // the ring's stop reaches the device
        EXPECT_FALSE(buffer->IsPlaying()) << c.what;
    }
}

TEST_F(PairBufferTest, APairIsAsLongAsItsDryPart) {
    // A longer wet part is cut at the dry part's end; a shorter one reads silence up to it.
    const struct {
        std::size_t dryFrames;
        std::size_t wetFrames;
        std::size_t heardFrames;
    } cases[] = {{1500, 2500, 1500}, {2500, 1500, 1500}, {2000, 2000, 2000}};
    // In the second case the wet sound stops at 1500 but the buffer must run on to 2500, so heard
    // and pumped frames are checked apart.
    for (const auto& c : cases) {
        CTLORVRev3DBuffer* buffer = NewBuffer();
        AddPair(buffer, "1", Constant(c.dryFrames, 0), Constant(c.wetFrames, 1000, 2), 1.0f, 0.0f);
        const auto [heardFrames, pumpedFrames] = PlayOnceCounting(buffer, 1000, 8 * c.dryFrames);
        EXPECT_EQ(heardFrames, c.heardFrames) << c.dryFrames << " dry, " << c.wetFrames << " wet";
        EXPECT_GE(pumpedFrames, c.dryFrames) << c.dryFrames << ": stopped before its end";
        EXPECT_LT(pumpedFrames, c.dryFrames + 3 * 1024) << c.dryFrames << ": stopped too late";
        EXPECT_EQ(buffer->GetRenderState().periodSamples, static_cast<int>(c.dryFrames));
    }
}

// Forty steps are 10240 frames, nearly seven rounds of 1500. The read position counts bytes of the
// mono dry part, so it has to stay below 3000, and no audible voice is needed to keep a loop
// alive.
TEST_F(PairBufferTest, LoopingBufferWithInaudibleVoicesStreamsOn) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    AddPair(buffer, "1", Constant(1500, 0), {}, 0.0f, 0.0f);
    buffer->Play(true);
    CommitAndApply();
    for (int i = 0; i < 40; ++i) {
        Step(256);
    }
    EXPECT_TRUE(buffer->IsStreaming());
    EXPECT_LT(buffer->GetRenderState().readPosition, 2 * 1500) << "it wraps at twice the count";
}

// Without pairs there is no sample length to reach, yet the request has to end. The limit of 40
// steps keeps the test from hanging if it does not.
TEST_F(PairBufferTest, OneShotWithoutPairsEnds) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    buffer->Play(false);
    CommitAndApply();
    for (int i = 0; i < 40 && buffer->IsStreaming(); ++i) {
        Step(256);
    }
    EXPECT_FALSE(buffer->IsStreaming());
}

// The longer pair sets the period of 3000 frames, and the 2048 heard lie in the first round.
// Frames 0 to 499 hold 2000 + 1000 = 3000; from 500 on the short pair is silent and does not start
// again on its own. Index 2 x n is the left sample of frame n.
TEST_F(PairBufferTest, ShorterPairReadsSilenceBeyondItsEnd) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    AddPair(buffer, "short", Constant(500, 0), Constant(500, 2000, 2), 1.0f, 0.0f);
    AddPair(buffer, "long", Constant(3000, 0), Constant(3000, 1000, 2), 1.0f, 0.0f);
    buffer->Play(true);
    CommitAndApply();
    std::vector<std::int16_t> heard;
    for (int i = 0; i < 8; ++i) {
        const std::vector<std::int16_t> out = Step(256);
        heard.insert(heard.end(), out.begin(), out.end());
    }
    EXPECT_EQ(heard[0], 3000);
    EXPECT_EQ(heard[2 * 499], 3000);
    EXPECT_EQ(heard[2 * 500], 1000);
    EXPECT_EQ(heard[2 * 2047], 1000);
}

TEST_F(PairBufferTest, VoicesAndTheBufferGiveTheirRenderersBack) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    AddPair(buffer, "1", Constant(100, 0), {}, 0.0f, 1.0f);
    AddPair(buffer, "2", Constant(100, 0), {}, 0.0f, 1.0f);
    auto inUse = [this] {
        const COrvRenderPool& pool = *engine3D_->GetRendererPool();
        int count = 0;
        for (int i = 0; i < pool.GetSlotCount(); ++i) {
            count += pool.GetRendererAt(i) != nullptr ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(inUse(), 2);
    buffer->RemovePair("1");
    CommitAndApply();
    EXPECT_EQ(inUse(), 1) << "the removed voice's renderer";
    // The buffer is destroyed inside UpdateLists, so the fixture's list lets go of it first, and
    // the pointer must not be used after that.
    buffers_.clear();
    buffer->MarkForDelete();
    output_->UpdateLists();
    EXPECT_EQ(inUse(), 0) << "the destroyed buffer's voices' renderers";
}

TEST_F(PairBufferTest, WithoutSelectionThePairOperationsChangeNothing) {
    CTLORVRev3DBuffer* buffer = NewBuffer();
    AddPair(buffer, "1", Constant(100, 0), {}, 0.25f, 0.5f);
    // An unknown name leaves no pair selected. The setters then do nothing and the getters write
    // zeros over the 1s; the old levels, found after selecting the pair again, show that it was
    // not touched.
    buffer->SelectPair("none");
    buffer->SetPairLevels(1.0f, 1.0f);
    buffer->SetPosition(9.0f, 9.0f, 9.0f);
    float x = 1.0f, y = 1.0f, z = 1.0f;
    buffer->GetPosition(&x, &y, &z);
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>(3, 0.0f));
    buffer->SelectPair("1");
    float wet = 0.0f, dry = 0.0f;
    buffer->GetPairLevels(&wet, &dry);
    EXPECT_EQ(wet, 0.25f);
    EXPECT_EQ(dry, 0.5f);
}

} // namespace
