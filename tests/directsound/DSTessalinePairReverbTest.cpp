/*
 * Checks the output that can also make pair reverb buffers. Such a buffer is made only while a 3D
 * engine that supports it is bound, and it then goes through the same commit, list update and
 * deletion steps as other buffers.
 */
#include "directsound/DSTessalinePairReverb.h"

#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "orv_util/OrvRender.h"
#include "platform/sound/TestDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The worker is not released, so the tests call UpdateLists themselves.
std::unique_ptr<CDSTessalinePairReverb> MakeOutput() {
    return std::make_unique<CDSTessalinePairReverb>(
        nullptr, 22050, std::make_unique<platform::sound::TestDevice>());
}

TEST(DSTessalinePairReverbTest, NamesItsVersion) {
    EXPECT_EQ(std::string(MakeOutput()->GetVersionText()),
              "[TL] DirectSound with paired reverb output v0.01");
}

TEST(DSTessalinePairReverbTest, MakesPairBuffersOnlyWithThePairedReverbEngine) {
    std::unique_ptr<CDSTessalinePairReverb> output = MakeOutput();
    EXPECT_EQ(output->CreatePairReverbBuffer(), nullptr) << "no 3D engine bound";
    output->Set3DEngine(new CTLORV3DEngine(output.get()));
    EXPECT_EQ(output->CreatePairReverbBuffer(), nullptr) << "the plain HRTF engine has none";
}

TEST(DSTessalinePairReverbTest, RegistersThePairBufferItMakes) {
    // Declared before the output so that it is destroyed after it, because the engine is given the
    // pool's address.
    COrvRenderPool pool(1);
    std::unique_ptr<CDSTessalinePairReverb> output = MakeOutput();
    auto* engine3D = new CTLORVRev3DEngine(output.get());
    engine3D->SetRendererPool(&pool, nullptr);
    output->Set3DEngine(engine3D);
    CTLORVRev3DBuffer* buffer = output->CreatePairReverbBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(engine3D->GetSourceCount(), 1) << "a pair buffer counts as a source";
    output->UpdateLists();
    // Being registered is not enough to count as streaming; the play request must also be
    // committed and applied.
    EXPECT_EQ(output->CountStreamingBuffers(), 0);
    buffer->Play(true);
    output->Commit();
    output->UpdateLists();
    EXPECT_EQ(output->CountStreamingBuffers(), 1) << "the registered buffer was applied";
    buffer->MarkForDelete();
    // The source count is read after two list updates, since the mark by itself removes nothing.
    output->UpdateLists();
    output->UpdateLists();
    EXPECT_EQ(engine3D->GetSourceCount(), 0);
}

} // namespace
