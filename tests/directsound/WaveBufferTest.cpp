// The engine's four operations that create buffers from wave data, on the DirectSound output.

#include "OutputTestSupport.h"
#include "tessaline/TL3DEngine.h"
#include "tessaline/TLWaveLoader.h"
#include "tests/support/WaveImage.h"

#include <cstring>

namespace {

namespace sound = platform::sound;
using namespace wave_image;
using output_testing::OutputTest;

// A 3D buffer stand-in: sample memory and nothing else.
class MemoryBuffer : public CTLBuffer {
public:
    // The size goes both to the base and to memory_, so GetSize() matches what Lock() hands out.
    // The memory starts zeroed, so a test that finds samples in it knows that the load copied
    // them.
    MemoryBuffer(CTessaline* engine, std::uint32_t sizeBytes, const WAVEFORMATEX* format)
        : CTLBuffer(engine, format, sizeBytes, 11), memory_(sizeBytes) {}
    std::uint32_t GetWriteCursor() override { return 0; }
    std::uint32_t GetPlayCursor() override { return 0; }
    void* Lock() override { return memory_.data(); }
    double GetTimeLeft() override { return 0.0; }
    bool IsStreaming() override { return false; }
    void* GetNativeBuffer() override { return nullptr; }
    bool IsPlaying() override { return false; }
    void ApplyPlay(bool) override {}
    void ApplyCurrentPosition(int) override {}
    void ApplyFrequency(int) override {}
    void ApplyVolume(float) override {}
    void ApplyPan(float) override {}
    void ApplyStop() override {}
    void ApplyFormat(const WAVEFORMATEX&) override {}

private:
    std::vector<std::uint8_t> memory_;
};

class Memory3DEngine : public CTL3DEngine {
public:
    using CTL3DEngine::CTL3DEngine;
    // The buffer is returned as a bare pointer; the test gives it back through Free, which marks
    // it and runs the list update.
    CTLBuffer* Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) override {
        return new MemoryBuffer(GetEngine(), sizeBytes, format);
    }
    CTL3DListener* CreateListener() override { return nullptr; }
    CTL3DListener* GetListener() override { return nullptr; }
    void DeleteListener() override {}
};

class WaveBufferTest : public OutputTest {
protected:
    // The sample memory of a created buffer, as bytes.
    static Bytes Contents(CTLBuffer* buffer) {
        // Reads GetSize() bytes straight from the locked pointer, so callers check the buffer for
        // null first.
        const auto* memory = static_cast<const std::uint8_t*>(buffer->Lock());
        return Bytes(memory, memory + buffer->GetSize());
    }
};

TEST_F(WaveBufferTest, FileAndImageBecomePlainBuffersThatPlay) {
    const std::vector<std::int16_t> samples = {100, -200, 300, -400};
    const Bytes image = PcmWave16(1, 22050, samples);
    const TempWaveFile file("wave_buffer_test", image);
    CTLBuffer* fromFile = output_->CreateBufferFromFile(file.Path(), 11);
    CTLBuffer* fromImage = output_->CreateBufferFromMemory(image.data(), 11);
    for (CTLBuffer* buffer : {fromFile, fromImage}) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetSize(), 8u);
        EXPECT_EQ(buffer->GetFormat()->samplesPerSec, 22050u);
        EXPECT_EQ(buffer->GetFormat()->cbSize, 18);
        // GetNativeBuffer is untyped. The cast holds for the plain buffers made here, whereas a
        // MemoryBuffer answers null.
        EXPECT_EQ(static_cast<sound::Buffer*>(buffer->GetNativeBuffer())->GetFlags(), 0x180E0u);
        EXPECT_EQ(Contents(buffer), Samples16(samples));
    }
    EXPECT_EQ(output_->added, 2);

    // Play alone is not enough: with the worker held, the request takes effect through the commit
    // and list update that follow.
    fromFile->Play(false);
    CommitAndApply();
    // Five stereo frames give ten values. Each mono sample appears on both sides, and the fifth
    // frame is silent because the four samples have run out and the play does not loop.
    EXPECT_EQ(device_->Pump(5),
              (std::vector<std::int16_t>{100, 100, -200, -200, 300, 300, -400, -400, 0, 0}));
    Free(fromFile);
    Free(fromImage);
}

TEST_F(WaveBufferTest, UnreadableInputGivesNullAndRegistersNothing) {
    const Bytes fmt = FormatBody(1, 22050, 16, 2);
    // Four 16-bit samples are 8 data bytes. Cutting 3 off the end leaves 5, while the chunk header
    // still announces 8.
    Bytes truncated = PcmWave16(1, 22050, {1, 2, 3, 4});
    truncated.resize(truncated.size() - 3);
    const struct {
        const char* what;
        Bytes image;
    } cases[] = {
        {"a truncated data chunk", truncated},
        {"no data chunk", Riff({{"fmt ", fmt}})},
        {"zero channels", Riff({{"fmt ", FormatBody(0, 22050, 16, 2)}, {"data", Bytes(8)}})},
        {"not RIFF", Bytes(64, 'x')},
        {"an empty data chunk", Riff({{"fmt ", fmt}, {"data", {}}})},
    };
    for (const auto& c : cases) {
        const TempWaveFile file("wave_buffer_test", c.image);
        EXPECT_EQ(output_->CreateBufferFromFile(file.Path(), 11), nullptr) << c.what;
    }
    EXPECT_EQ(output_->CreateBufferFromFile("/nonexistent-folder/missing.wav", 11), nullptr);
    EXPECT_EQ(output_->CreateBufferFromFile(nullptr, 11), nullptr);
    // This call receives no length, so the content alone has to cause the refusal. The temporary
    // array lives until the whole expression ends, which keeps the pointer valid during the call.
    EXPECT_EQ(output_->CreateBufferFromMemory(Bytes(16, 'x').data(), 11), nullptr);
    // Counts over all the failures above, so even the empty data chunk must be refused before a
    // buffer is registered.
    EXPECT_EQ(output_->added, 0);
}

// An output whose buffers are at least 4 bytes, so that the empty data chunk of a file makes a
// buffer before its read fails.
class LenientOutput : public output_testing::CountingOutput {
public:
    using CountingOutput::CountingOutput;
    CTLBuffer* CreateBuffer(std::uint32_t sizeBytes, int flags,
                            const WAVEFORMATEX* format) override {
        // Only the buffer grows: a request for 0 bytes becomes 4, one for 8 stays 8. The file's
        // data chunk is still empty, so the read that follows has nothing to deliver.
        return CountingOutput::CreateBuffer(sizeBytes < 4 ? 4 : sizeBytes, flags, format);
    }
};

// Builds its own output instead of using the fixture, whose output is a plain CountingOutput and
// would not get as far as the read.
TEST(WaveBufferReadFailureTest, ABufferWhoseDataCannotBeReadIsMarkedForDeletion) {
    LenientOutput output(nullptr, 22050, std::make_unique<sound::TestDevice>());
    const TempWaveFile file("wave_buffer_test",
                            Riff({{"fmt ", FormatBody(1, 22050, 16, 2)}, {"data", {}}}));
    EXPECT_EQ(output.CreateBufferFromFile(file.Path(), 11), nullptr);
    // One buffer added and one marked shows that the failure came after creation, and that the
    // null result did not leave the buffer behind in the lists.
    EXPECT_EQ(output.added, 1);
    EXPECT_EQ(output.deleted, 1);
    output.UpdateLists(); // frees it
}

TEST_F(WaveBufferTest, ThreeDBuffersComeFromTheBound3DEngine) {
    const Bytes image = PcmWave16(2, 22050, {1, 2, 3, 4});
    const TempWaveFile file("wave_buffer_test", image);
    // Has to run before Set3DEngine, since it checks the answer while no engine is bound.
    EXPECT_EQ(output_->Create3DBufferFromFile(file.Path()), nullptr) << "no 3D engine bound";

    // The engine is built on this same output, so the buffers it makes count in output_->added.
    output_->Set3DEngine(new Memory3DEngine(output_.get()));
    CTLBuffer* fromFile = output_->Create3DBufferFromFile(file.Path());
    CTLBuffer* fromImage = output_->Create3DBufferFromMemory(image.data());
    for (CTLBuffer* buffer : {fromFile, fromImage}) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->GetFormat()->channels, 2);
        EXPECT_EQ(Contents(buffer), Samples16({1, 2, 3, 4}));
    }
    EXPECT_EQ(output_->Create3DBufferFromFile("/nonexistent-folder/missing.wav"), nullptr);
    // Only the two successful loads count; the call without an engine and the missing file
    // registered nothing.
    EXPECT_EQ(output_->added, 2);
    Free(fromFile);
    Free(fromImage);
}

} // namespace
