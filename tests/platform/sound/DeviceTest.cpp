/*
 * Drives the sound device through TestDevice, whose Pump calls mix a chosen number of output
 * frames on demand, so that results can be compared sample by sample. A device needs a cooperative
 * level before it creates buffers; tests that use OpenTestDevice start creating buffers straight
 * away. The tests cover buffer creation and its refusals, controls, cursors, locked memory, the
 * device factory and capture to a wave file. The last one runs buffer calls and mixing on separate
 * threads.
 */
#include "platform/sound/Device.h"

#include "SoundTestSupport.h"
#include "tests/support/Files.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace platform::sound {
namespace {

using testing::kAllControls;
using testing::MakeBuffer;
using testing::OpenTestDevice;

// The handles are null and the address of a plain int, so the device cannot depend on a real
// window. Each pass uses a fresh device, otherwise the level set in the first pass would hide the
// missing-level error in the second.
TEST(DeviceTest, OpensForAnyWindowHandleAndNeedsALevelBeforeBuffers) {
    int someWindow = 0;
    for (WindowHandle window :
         {static_cast<WindowHandle>(nullptr), static_cast<WindowHandle>(&someWindow)}) {
        TestDevice device;
        const Format format = PcmFormat(22050, 16, 1);
        std::unique_ptr<Buffer> buffer;
        EXPECT_EQ(device.CreateBuffer({0, 64, &format}, &buffer), Result::kPriorityLevelNeeded);
        // Levels 0 and 5 are refused, and the valid level that follows must still be accepted.
        EXPECT_EQ(device.SetCooperativeLevel(window, 0), Result::kInvalidParam);
        EXPECT_EQ(device.SetCooperativeLevel(window, 5), Result::kInvalidParam);
        EXPECT_EQ(device.SetCooperativeLevel(window, kCooperativeExclusive), Result::kOk);
        EXPECT_EQ(device.CreateBuffer({0, 64, &format}, &buffer), Result::kOk);
        EXPECT_NE(buffer, nullptr);
    }
}

TEST(DeviceTest, InjectedFailuresFailTheirStepOnly) {
    // A primary buffer is described without size or format; the format is set later through
    // SetFormat.
    const BufferDesc primary{kBufferPrimary, 0, nullptr};
    {
        TestDevice device({.cooperativeLevel = true});
        EXPECT_EQ(device.SetCooperativeLevel(nullptr, kCooperativeExclusive), Result::kGeneric);
    }
    {
        auto device = OpenTestDevice({.primaryBuffer = true});
        std::unique_ptr<Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(primary, &buffer), Result::kGeneric);
        // A failed creation leaves the caller's pointer empty.
        EXPECT_EQ(buffer, nullptr);
    }
    {
        auto device = OpenTestDevice({.primaryFormat = true});
        std::unique_ptr<Buffer> buffer;
        // Creation succeeds here although a failure is injected, because that failure belongs to
        // the format step. The refused SetFormat then leaves the default output format in place.
        ASSERT_EQ(device->CreateBuffer(primary, &buffer), Result::kOk);
        EXPECT_EQ(buffer->SetFormat(PcmFormat(44100, 16, 2)), Result::kGeneric);
        EXPECT_EQ(device->GetOutputFormat(), DefaultOutputFormat());
    }
}

TEST(DeviceTest, CreateDeviceUsesTheInstalledFactory) {
    TestDevice* made = nullptr;
    {
        // The inner scope ends this factory before the failing one is installed below.
        ScopedDeviceFactory factory([&made](std::unique_ptr<Device>* device) {
            auto test = std::make_unique<TestDevice>();
            // The raw pointer is taken before ownership moves out, so the test can check that
            // CreateDevice hands over this very object.
            made = test.get();
            *device = std::move(test);
            return Result::kOk;
        });
        std::unique_ptr<Device> device;
        EXPECT_EQ(CreateDevice(&device), Result::kOk);
        EXPECT_EQ(device.get(), made);
    }
    ScopedDeviceFactory failing([](std::unique_ptr<Device>*) { return Result::kNoDriver; });
    std::unique_ptr<Device> device;
    EXPECT_EQ(CreateDevice(&device), Result::kNoDriver);
    EXPECT_EQ(device, nullptr);
}

TEST(DeviceTest, CreateDeviceCapturesWhereTheEnvironmentSays) {
    const testsupport::TempFolder folder("platform_sound_env_capture");
    const std::filesystem::path path = folder / "capture.wav";
    ASSERT_EQ(setenv("UMV_SOUND_CAPTURE", path.c_str(), 1), 0);
    ScopedDeviceFactory factory([](std::unique_ptr<Device>* device) {
        *device = std::make_unique<TestDevice>();
        return Result::kOk;
    });
    std::unique_ptr<Device> device;
    ASSERT_EQ(CreateDevice(&device), Result::kOk);
    // The variable is cleared before anything is mixed, so the capture must already have been set
    // up by CreateDevice. Clearing it also keeps later tests from capturing.
    unsetenv("UMV_SOUND_CAPTURE");
    static_cast<TestDevice*>(device.get())->Pump(10);
    // Destroying the device ends the capture, so the file is complete when its size is read.
    device.reset();
    // A 44-byte header plus 10 frames of 4 bytes, two channels of 16 bits, gives 84 bytes.
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 10 * 4);
}

TEST(DeviceTest, PrimaryBufferCarriesTheOutputFormat) {
    auto device = OpenTestDevice();
    std::unique_ptr<Buffer> primary;
    ASSERT_EQ(device->CreateBuffer({kBufferPrimary, 0, nullptr}, &primary), Result::kOk);
    EXPECT_TRUE(primary->IsPrimary());
    Format format;
    ASSERT_EQ(primary->GetFormat(&format), Result::kOk);
    EXPECT_EQ(format, PcmFormat(22050, 16, 2));

    Format noRate = PcmFormat(22050, 16, 2);
    // Changed after PcmFormat has filled in the other fields, so the zero rate is what is wrong
    // with this format.
    noRate.samplesPerSec = 0;
    EXPECT_EQ(primary->SetFormat(noRate), Result::kBadFormat);
    EXPECT_EQ(primary->SetFormat(PcmFormat(11025, 8, 1)), Result::kOk);
    ASSERT_EQ(primary->GetFormat(&format), Result::kOk);
    EXPECT_EQ(format, PcmFormat(11025, 8, 1));

    // An 8-bit mono output: a full-scale positive 16-bit source comes out as 255, silence 128.
    auto buffer = MakeBuffer(*device, {32767, 0}, 1, 11025);
    ASSERT_EQ(buffer->Play(0), Result::kOk);
    // 32767 scales down to 127 and moves up by the 8-bit midpoint of 128 to give 255; 0 becomes
    // 128. The buffer has two frames and does not loop, so the third byte is silence.
    EXPECT_EQ(device->PumpBytes(3), (std::vector<std::uint8_t>{255, 128, 128}));

    void* memory = nullptr;
    std::uint32_t bytes = 0;
    // The primary buffer stands for the output and offers no sample memory to lock, even when the
    // whole buffer is requested.
    EXPECT_EQ(primary->Lock(0, 0, &memory, &bytes, nullptr, nullptr, kLockEntireBuffer),
              Result::kInvalidCall);
}

TEST(DeviceTest, RefusesDescriptionsItCannotPlay) {
    auto device = OpenTestDevice();
    const Format mono16 = PcmFormat(22050, 16, 1);
    Format float32 = PcmFormat(22050, 32, 1);
    float32.formatTag = 3;
    const Format surround = PcmFormat(22050, 16, 6);
    Format misaligned = mono16;
    // One 16-bit channel takes 2 bytes per frame, so an alignment of 4 contradicts the other
    // fields.
    misaligned.blockAlign = 4;
    const Format tooFast = PcmFormat(200001, 16, 1);
    // The descriptions point at the formats above, which must outlive the table. Sizes 3 and 4 sit
    // on either side of the minimum, and the oversized case is one byte past the maximum.
    const struct {
        const char* what;
        BufferDesc desc;
        Result expected;
    } cases[] = {
        {"no format", {0, 64, nullptr}, Result::kInvalidParam},
        {"empty", {0, 0, &mono16}, Result::kInvalidParam},
        {"below the minimum size", {0, 3, &mono16}, Result::kInvalidParam},
        {"above the maximum size", {0, kBufferMaxBytes + 1, &mono16}, Result::kInvalidParam},
        {"primary with bytes", {kBufferPrimary, 64, nullptr}, Result::kInvalidParam},
        {"not PCM", {0, 64, &float32}, Result::kBadFormat},
        {"six channels", {0, 64, &surround}, Result::kBadFormat},
        {"block align disagrees", {0, 64, &misaligned}, Result::kBadFormat},
        {"rate above the range", {0, 64, &tooFast}, Result::kBadFormat},
        {"the smallest buffer", {0, 4, &mono16}, Result::kOk},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(c.desc, &buffer), c.expected) << c.what;
        // The pointer is set exactly when the call succeeds, so a refusal cannot leave a half-made
        // buffer behind.
        EXPECT_EQ(buffer != nullptr, c.expected == Result::kOk) << c.what;
    }
}

TEST(DeviceTest, VolumePanAndFrequencyKeepTheirRangesAndControls) {
    auto device = OpenTestDevice();
    auto buffer = MakeBuffer(*device, std::vector<std::int16_t>(64));
    // Starts at 1 so that the 0 checked below has to come from GetVolume.
    std::int32_t value = 1;
    ASSERT_EQ(buffer->GetVolume(&value), Result::kOk);
    EXPECT_EQ(value, 0);
    // Volume is counted in hundredths of a decibel, so -602 is -6.02 dB, about half the amplitude.
    // Positive values are refused because volume can only attenuate.
    EXPECT_EQ(buffer->SetVolume(-602), Result::kOk);
    EXPECT_EQ(buffer->SetVolume(602), Result::kInvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), Result::kInvalidParam);
    ASSERT_EQ(buffer->GetVolume(&value), Result::kOk);
    EXPECT_EQ(value, -602) << "a refused volume keeps the previous one";
    EXPECT_EQ(buffer->SetVolume(kVolumeMinDb100), Result::kOk);

    EXPECT_EQ(buffer->SetPan(-10000), Result::kOk);
    EXPECT_EQ(buffer->SetPan(10001), Result::kInvalidParam);
    ASSERT_EQ(buffer->GetPan(&value), Result::kOk);
    EXPECT_EQ(value, -10000);

    std::uint32_t hz = 0;
    EXPECT_EQ(buffer->SetFrequency(99), Result::kInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(11025), Result::kOk);
    ASSERT_EQ(buffer->GetFrequency(&hz), Result::kOk);
    EXPECT_EQ(hz, 11025u);
    // Returns to the rate of the buffer's own format, 22050, rather than to the previously set
    // 11025.
    EXPECT_EQ(buffer->SetFrequency(kFrequencyOriginal), Result::kOk);
    ASSERT_EQ(buffer->GetFrequency(&hz), Result::kOk);
    EXPECT_EQ(hz, 22050u);

    // Created without the volume, pan and frequency controls. The values below lie within range,
    // so the refusals come from the missing controls.
    auto plain = MakeBuffer(*device, std::vector<std::int16_t>(64), 1, 22050,
                            kBufferGetCurrentPosition2 | kBufferGlobalFocus);
    EXPECT_EQ(plain->SetVolume(-100), Result::kControlUnavailable);
    EXPECT_EQ(plain->SetPan(100), Result::kControlUnavailable);
    EXPECT_EQ(plain->SetFrequency(11025), Result::kControlUnavailable);
}

TEST(DeviceTest, CursorsPositionsAndStop) {
    constexpr std::uint32_t kLeadFrames = 100;
    auto device = OpenTestDevice({}, kLeadFrames);
    // 1000 mono frames of 16 bits are 2000 bytes; cursor positions are in bytes, the lead is in
    // frames.
    auto buffer = MakeBuffer(*device, std::vector<std::int16_t>(1000));
    std::uint32_t play = 1;
    std::uint32_t write = 1;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u) << "a stopped buffer has nothing ahead";

    // Valid offsets run from 0 to 1999, so the buffer size itself is refused. Offset 1801 falls
    // inside frame 900 and is rounded down to 1800.
    EXPECT_EQ(buffer->SetCurrentPosition(2000), Result::kInvalidParam);
    EXPECT_EQ(buffer->SetCurrentPosition(1801), Result::kOk);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
    EXPECT_EQ(play, 1800u) << "positions are whole frames";

    ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
    // Frame 900 plus a lead of 100 is 1000, which wraps to 0.
    EXPECT_EQ(write, (900 + kLeadFrames) % 1000 * 2) << "the lead wraps with the ring";

    device->Pump(50);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
    EXPECT_EQ(play, (900 + 50) * 2u);
    // Frame 950 plus 100 is 1050, which wraps to frame 50, or byte 100.
    EXPECT_EQ(write, (950 + kLeadFrames) % 1000 * 2);

    // Half speed: the lead of 100 output frames covers 50 buffer frames.
    ASSERT_EQ(buffer->SetFrequency(11025), Result::kOk);
    ASSERT_EQ(buffer->SetCurrentPosition(200), Result::kOk);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
    EXPECT_EQ(play, 200u);
    // Byte 200 is frame 100, and 50 frames further on is byte 300.
    EXPECT_EQ(write, 200u + 50 * 2);

    std::uint32_t status = 0;
    ASSERT_EQ(buffer->Stop(), Result::kOk);
    ASSERT_EQ(buffer->GetStatus(&status), Result::kOk);
    EXPECT_EQ(status, 0u);
    device->Pump(100);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), Result::kOk);
    EXPECT_EQ(play, 200u) << "stop keeps the position";
}

TEST(DeviceTest, LockGivesStableLiveMemoryThatIsHeardWithoutUnlock) {
    auto device = OpenTestDevice();
    auto buffer = MakeBuffer(*device, std::vector<std::int16_t>(8));
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t firstBytes = 0;
    std::uint32_t secondBytes = 0;
    ASSERT_EQ(buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, kLockEntireBuffer),
              Result::kOk);
    // Eight 16-bit samples fill 16 bytes, and a lock of the whole buffer comes as one piece with a
    // null second pointer.
    EXPECT_EQ(firstBytes, 16u);
    EXPECT_EQ(second, nullptr);
    auto* samples = static_cast<std::int16_t*>(first);

    ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
    // One output frame holds two samples, left and right, both taken from the mono source. This
    // consumes frame 0, so the sample written next, at index 1, is the one heard in the following
    // frame.
    EXPECT_EQ(device->Pump(1), (std::vector<std::int16_t>{0, 0}));
    samples[1] = 1234; // written while it plays, never unlocked
    EXPECT_EQ(device->Pump(1), (std::vector<std::int16_t>{1234, 1234}));

    void* again = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &again, &firstBytes, nullptr, nullptr, kLockEntireBuffer),
              Result::kOk);
    EXPECT_EQ(again, first) << "the memory does not move";

    // A range that runs past the end comes in two pieces.
    ASSERT_EQ(buffer->Lock(12, 8, &first, &firstBytes, &second, &secondBytes, 0), Result::kOk);
    // Eight bytes from offset 12 of a 16-byte buffer split into 4 bytes at 12 to 15 and 4 bytes at
    // the start.
    EXPECT_EQ(first, static_cast<std::uint8_t*>(again) + 12);
    EXPECT_EQ(firstBytes, 4u);
    EXPECT_EQ(second, again);
    EXPECT_EQ(secondBytes, 4u);
    EXPECT_EQ(buffer->Lock(16, 2, &first, &firstBytes, &second, &secondBytes, 0),
              Result::kInvalidParam);
}

TEST(DeviceTest, BufferOutlivesItsDevice) {
    auto device = OpenTestDevice();
    auto buffer = MakeBuffer(*device, std::vector<std::int16_t>(8));
    // The device goes first. Whatever state the buffer needs for the calls below has to live as
    // long as the buffer does.
    device.reset();
    EXPECT_EQ(buffer->Play(0), Result::kOk);
    EXPECT_EQ(buffer->SetVolume(-100), Result::kOk);
    std::uint32_t status = 0;
    EXPECT_EQ(buffer->GetStatus(&status), Result::kOk);
}

TEST(DeviceTest, CaptureWritesTheMixedOutputAsAWaveFile) {
    const testsupport::TempFolder folder("platform_sound_capture_test");
    const std::filesystem::path path = folder / "capture.wav";
    auto device = OpenTestDevice();
    auto buffer = MakeBuffer(*device, {100, -200, 300});
    ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
    ASSERT_TRUE(device->StartCapture(path.string()));
    // Three looping samples over five frames give 100, -200, 300, 100, -200, each in both
    // channels: 10 samples, or 20 bytes after the header.
    const std::vector<std::int16_t> mixed = device->Pump(5);
    // Stopping completes the file, including its sizes, before it is read below.
    device->StopCapture();
    device->Pump(5); // not captured

    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_EQ(bytes.size(), 44u + mixed.size() * 2);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
    std::uint32_t dataBytes = 0;
    std::uint32_t rate = 0;
    // In this 44-byte wave header the sample rate is at byte 24 and the data size at byte 40. They
    // are copied with memcpy because the char data carries no alignment guarantee for wider
    // integers.
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&dataBytes, bytes.data() + 40, 4);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(dataBytes, mixed.size() * 2);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, mixed.data(), dataBytes), 0);

    // The folder does not exist, so the file cannot be created and the call reports failure.
    EXPECT_FALSE(device->StartCapture("/nonexistent-folder/capture.wav"));
}

// The caller's thread and the engine's worker change buffers while the backend mixes; under
// ThreadSanitizer this shows that the device's state is guarded.
TEST(DeviceTest, BuffersChangeWhileTheDeviceMixes) {
    auto device = OpenTestDevice({}, 64);
    std::atomic<bool> done{false};
    std::thread mixing([&] {
        while (!done) {
            device->Pump(256);
        }
    });
    // Every operation succeeds and every cursor stays inside its buffer, whatever the mixing
    // thread does meanwhile.
    std::atomic<int> failures{0};
    // The seed flips the parity, so in the same iteration one thread loops its buffer while the
    // other plays it once. Failures go into an atomic counter that is checked after all threads
    // have joined.
    auto worker = [&](int seed) {
        const auto check = [&](bool ok) { failures.fetch_add(ok ? 0 : 1); };
        for (int i = 0; i < 200; ++i) {
            // A new buffer for each pass, destroyed at its end, so buffers are also created and
            // removed while the mixer runs. 512 mono frames of 16 bits make the 1024 bytes that
            // bound the cursors below.
            auto buffer = MakeBuffer(*device, std::vector<std::int16_t>(512, 1000));
            void* memory = nullptr;
            std::uint32_t bytes = 0;
            check(buffer->Lock(0, 0, &memory, &bytes, nullptr, nullptr, kLockEntireBuffer) ==
                  Result::kOk);
            check(buffer->Play((i + seed) % 2 == 0 ? kPlayLooping : 0) == Result::kOk);
            static_cast<std::int16_t*>(memory)[i % 512] = static_cast<std::int16_t>(i);
            // The settings stay within their ranges: volume from 0 to -990, pan from -1000 to
            // 1000, frequency from 11025 to 15925 Hz.
            check(buffer->SetVolume(-(i % 100) * 10) == Result::kOk);
            check(buffer->SetPan((i % 21 - 10) * 100) == Result::kOk);
            check(buffer->SetFrequency(11025 + 100 * (i % 50)) == Result::kOk);
            std::uint32_t play = 0;
            std::uint32_t write = 0;
            check(buffer->GetCurrentPosition(&play, &write) == Result::kOk);
            check(play < 1024 && write < 1024 && play % 2 == 0 && write % 2 == 0);
            // The write cursor was just checked to be even and below 1024, so it is a valid
            // position to jump to.
            check(buffer->SetCurrentPosition(write) == Result::kOk);
            check(buffer->Stop() == Result::kOk);
        }
    };
    std::thread caller(worker, 0);
    std::thread engine(worker, 1);
    // Both workers finish before done is set, so mixing goes on for as long as buffers are
    // changing. Setting it earlier would let the mixer stop too soon, and joining the mixer before
    // setting it would never return.
    caller.join();
    engine.join();
    done = true;
    mixing.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace platform::sound
