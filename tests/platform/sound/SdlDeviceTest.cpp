#include "platform/sound/SdlDevice.h"

#include "SoundTestSupport.h"
#include "tests/support/Files.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace platform::sound {
namespace {

using testing::MakeBuffer;
using testing::Sine;

// Waits, up to a generous limit, until the buffer's play cursor has moved. SDL's dummy and disk
// drivers run in real time, so this is a functional wait, not a measurement.
bool PlayCursorMoves(Buffer& buffer) {
    std::uint32_t start = 0;
    std::uint32_t write = 0;
    buffer.GetCurrentPosition(&start, &write);
    for (int i = 0; i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::uint32_t play = 0;
        buffer.GetCurrentPosition(&play, &write);
        if (play != start) {
            return true;
        }
    }
    return false;
}

void ExpectPlaysThrough(const char* driver) {
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", driver, 1), 0);
    std::unique_ptr<Device> device;
    ASSERT_EQ(SdlDevice::Open(&device), Result::kOk) << driver;
    ASSERT_EQ(device->SetCooperativeLevel(nullptr, kCooperativeExclusive), Result::kOk);
    std::unique_ptr<Buffer> primary;
    ASSERT_EQ(device->CreateBuffer({kBufferPrimary, 0, nullptr}, &primary), Result::kOk);
    ASSERT_EQ(primary->SetFormat(PcmFormat(22050, 16, 2)), Result::kOk) << "reopens the output";

    auto buffer = MakeBuffer(*device, Sine(22050, 50, 8000));
    ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
    ASSERT_TRUE(PlayCursorMoves(*buffer)) << driver;

    // The write cursor leads by one mixing chunk, within 25 ms of sound.
    std::uint32_t play = 0;
    std::uint32_t write = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
    const std::uint32_t leadBytes =
        (write + buffer->GetSizeBytes() - play) % buffer->GetSizeBytes();
    EXPECT_GT(leadBytes, 0u);
    EXPECT_LE(leadBytes, 22050u * 2 * 25 / 1000);
}

TEST(SdlDeviceTest, PlaysABufferThroughTheDummyDriver) {
    ExpectPlaysThrough("dummy");
}

TEST(SdlDeviceTest, PlaysABufferThroughTheDiskDriver) {
    const testsupport::TempFolder folder("platform_sound_sdl_disk_test");
    const std::filesystem::path path = folder / "disk.raw";
    ASSERT_EQ(setenv("SDL_DISKAUDIOFILE", path.c_str(), 1), 0);
    ExpectPlaysThrough("disk");
    // The driver has written the tone: something other than silence reached the file.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::int16_t> samples(4096);
    const std::size_t read = std::fread(samples.data(), 2, samples.size(), file);
    std::fclose(file);
    EXPECT_GT(read, 0u);
    bool heard = false;
    for (std::size_t i = 0; i < read; ++i) {
        heard = heard || samples[i] != 0;
    }
    EXPECT_TRUE(heard);
}

TEST(SdlDeviceTest, AnUnknownDriverFailsToOpen) {
    ASSERT_EQ(setenv("SDL_AUDIODRIVER", "no-such-driver", 1), 0);
    std::unique_ptr<Device> device;
    EXPECT_EQ(SdlDevice::Open(&device), Result::kNoDriver);
    EXPECT_EQ(device, nullptr);
    // SDL's own words stay with the failure.
    EXPECT_NE(std::string(GetFailureReason()).find("no-such-driver"), std::string::npos)
        << GetFailureReason();
}

} // namespace
} // namespace platform::sound
