/*
 * Checks how the DirectSound output opens its device, sets up the primary buffer and creates sound
 * buffers. A failure while opening is thrown as a CTLException pointer that the catcher must
 * delete, whereas a refused buffer is reported as null. The opening tests pass no device, so the
 * output gets one from the backend or from the factory a test installs. The fixture tests hand in
 * a test device and compare its state with what the output reports.
 */
#include "directsound/DSTessaline.h"

#include "OutputTestSupport.h"
#include "tessaline/TLException.h"
#include "tests/platform/system/ScopedEnvironment.h"

#include <gmock/gmock.h>

#include <string>

namespace {

namespace sound = platform::sound;
using output_testing::OutputTest;

// The device format of a PCM record as the engine builds it, with its extra size field 18.
sound::Format EngineFormat(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
    sound::Format format = sound::PcmFormat(rate, bits, channels);
    format.extraSize = 18;
    return format;
}

// 0x18000 is present in every result, and engine bits 1, 2 and 8 add 0x20, 0x40 and 0x80. So 11 =
// 1 + 2 + 8 gives 0x180E0, as does -1 with all bits set. Bit 4 and the higher bits in 0x7FFFFFF0
// add nothing.
TEST(DSTessalineFlagsTest, EngineFlagsBecomeDescriptionFlags) {
    const struct {
        int engineFlags;
        std::uint32_t description;
    } cases[] = {
        {11, 0x180E0}, {4, 0x18000}, {-1, 0x180E0}, {0, 0x18000},
        {1, 0x18020},  {2, 0x18040}, {8, 0x18080},  {0x7FFFFFF0, 0x18000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDSTessaline::DescriptionFlags(c.engineFlags), c.description) << c.engineFlags;
    }
}

// What the output raises when one step of opening the device fails.
struct DeviceFailure {
    const char* what;
    // Makes the factory itself fail, so there is no device and the failures below do not come into
    // play.
    bool failCreation;
    sound::TestDeviceFailures failures;
    // The fixed part of the message, which comes after the source position and before the code.
    const char* text;
    int code;
};

TEST(DSTessalineOpenTest, ADeviceFailureKeepsTheBackendsReasonAfterTheText) {
    // A driver name that does not exist makes the real backend fail on any machine, with or
    // without sound hardware.
    system_testing::ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    try {
        CDSTessaline output(nullptr, 22050, nullptr);
        ADD_FAILURE() << "the output opened";
    } catch (CTLException* e) {
        // The text is copied first, because the exception is deleted before the checks run.
        const std::string text = e->GetText();
        delete e;
        EXPECT_THAT(text,
                    ::testing::HasSubstr("Error creating IDirectSound! (SDL_InitSubSystem: "));
        EXPECT_THAT(text, ::testing::HasSubstr("no-such-driver"));
    }
}

TEST(DSTessalineOpenTest, DeviceFailuresRaiseTheirTextsAndCodes) {
    // The cases follow the order in which the device is opened. The first two share code -4, so
    // only the text tells them apart.
    const DeviceFailure cases[] = {
        {"creating the device", true, {}, "Error creating IDirectSound!", -4},
        {"the cooperative level",
         false,
         {.cooperativeLevel = true},
         "Error setting the cooperative level!",
         -4},
        {"the primary buffer",
         false,
         {.primaryBuffer = true},
         "Couldn't create primary buffer",
         -5},
        {"the primary format",
         false,
         {.primaryFormat = true},
         "DS Primary buffer lpdsbPrimary->SetFormat() error ",
         -8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Passing a null device below makes the output ask this factory. The factory lives for one
        // pass of the loop, so the reference to the case stays valid.
        sound::ScopedDeviceFactory factory([&c](std::unique_ptr<sound::Device>* device) {
            if (c.failCreation) {
                return sound::Result::kNoDriver;
            }
            *device = std::make_unique<sound::TestDevice>(c.failures);
            return sound::Result::kOk;
        });
        try {
            CDSTessaline output(nullptr, 22050, nullptr);
            ADD_FAILURE() << "the output opened";
        } catch (CTLException* e) {
            const std::string text = e->GetText();
            EXPECT_EQ(e->GetCode(), c.code);
            // For the primary buffer the message ends in "): Couldn't create primary buffer (code:
            // -5)".
            const std::string tail =
                std::string("): ") + c.text + " (code: " + std::to_string(c.code) + ")";
            // The position is matched as the file name and any line number, so edits to that
            // source do not break the test.
            EXPECT_THAT(text,
                        ::testing::MatchesRegex(".*directsound/DSTessaline\\.cpp\\([0-9]+\\).*"));
            EXPECT_THAT(text, ::testing::EndsWith(tail));
            delete e;
        }
    }
}

TEST(DSTessalineOpenTest, OpensTheDefaultDeviceForAnyWindow) {
    sound::TestDevice* made = nullptr;
    sound::ScopedDeviceFactory factory([&made](std::unique_ptr<sound::Device>* device) {
        auto test = std::make_unique<sound::TestDevice>();
        // Kept before ownership moves on, to compare with the device the output reports.
        made = test.get();
        *device = std::move(test);
        return sound::Result::kOk;
    });
    // The address of a plain int serves as the window, which shows that the output accepts it
    // without needing a real one.
    int window = 0;
    CDSTessaline output(&window, 22050, nullptr);
    EXPECT_EQ(output.GetDirectSound(), made);
    EXPECT_STREQ(output.GetVersionText(), "[TL] DirectSound output v2.00");

    // Built without a sample rate, the output opens a device but makes no primary buffer.
    CDSTessaline withoutFormat(nullptr, nullptr);
    EXPECT_EQ(withoutFormat.GetPrimaryBuffer(), nullptr);
}

TEST_F(OutputTest, PrimaryBufferIsSixteenBitStereoAtTheRate) {
    CTLBuffer* primary = output_->GetPrimaryBuffer();
    ASSERT_NE(primary, nullptr);
    const WAVEFORMATEX* format = primary->GetFormat();
    EXPECT_EQ(format->formatTag, 1);
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->samplesPerSec, 22050u);
    // 22050 frames of 4 bytes each, two channels of two bytes, make 88200 bytes a second.
    EXPECT_EQ(format->avgBytesPerSec, 88200u);
    EXPECT_EQ(format->blockAlign, 4);
    EXPECT_EQ(format->bitsPerSample, 16);
    EXPECT_EQ(format->cbSize, 18);
    EXPECT_EQ(primary->GetFlags(), 0);
    EXPECT_EQ(device_->GetOutputFormat(), EngineFormat(22050, 16, 2));
    EXPECT_EQ(output_->added, 0) << "the primary buffer is in no list";

    output_->SetPrimaryFormat(44100, 16, 1);
    EXPECT_EQ(device_->GetOutputFormat(), EngineFormat(44100, 16, 1));
    // The primary buffer is fetched again, as the pointer from before the format change may no
    // longer be current.
    EXPECT_EQ(output_->GetPrimaryBuffer()->GetFormat()->samplesPerSec, 44100u);

    // Without a format the output goes back to 16-bit stereo at the rate it was built with, not
    // the 44100 Hz mono set just before.
    output_->CreatePrimaryBuffer(nullptr);
    EXPECT_EQ(device_->GetOutputFormat(), EngineFormat(22050, 16, 2));

    output_->ReleasePrimaryBuffer();
    EXPECT_EQ(output_->GetPrimaryBuffer(), nullptr);
    output_->ReleasePrimaryBuffer(); // nothing left to release
}

TEST_F(OutputTest, CreateBufferRegistersADeviceBufferWithItsFlags) {
    const WAVEFORMATEX format = CDSTessaline::PcmWaveFormat(22050, 16, 1);
    CTLBuffer* buffer = output_->CreateBuffer(1000, 11, &format);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(output_->added, 1);
    auto* native = static_cast<sound::Buffer*>(buffer->GetNativeBuffer());
    // The device buffer carries the translated flags, while the engine's buffer below still
    // answers the 11 it was asked for.
    EXPECT_EQ(native->GetFlags(), 0x180E0u);
    EXPECT_EQ(native->GetSizeBytes(), 1000u);
    EXPECT_EQ(buffer->GetSize(), 1000u);
    EXPECT_EQ(buffer->GetFlags(), 11);
    EXPECT_EQ(buffer->GetFormat()->cbSize, 18);
    Free(buffer);

    CTLBuffer* pcm = output_->CreatePCMBuffer(4096, 22050, 16, 2);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(static_cast<sound::Buffer*>(pcm->GetNativeBuffer())->GetFlags(), 0x180E0u);
    // This call takes no flags and stores -1, which translates to the same device flags as 11.
    EXPECT_EQ(pcm->GetFlags(), -1);
    EXPECT_EQ(pcm->GetBytesPerFrame(), 4u);
    // 4096 bytes at 4 bytes a frame make 1024 frames.
    EXPECT_EQ(pcm->GetFrameCount(), 1024u);
    Free(pcm);
}

TEST_F(OutputTest, CreateBufferAnswersNullWhenTheDeviceRefuses) {
    const WAVEFORMATEX pcm = CDSTessaline::PcmWaveFormat(22050, 16, 1);
    // Each bad format differs from the accepted one in a single respect, here the format tag and
    // below the channel count, so the refusal can have no other cause.
    WAVEFORMATEX adpcm = pcm;
    adpcm.formatTag = 2;
    WAVEFORMATEX surround = CDSTessaline::PcmWaveFormat(22050, 16, 6);
    EXPECT_EQ(output_->CreateBuffer(1000, 11, nullptr), nullptr);
    EXPECT_EQ(output_->CreateBuffer(0, 11, &pcm), nullptr);
    EXPECT_EQ(output_->CreateBuffer(1000, 11, &adpcm), nullptr);
    EXPECT_EQ(output_->CreateBuffer(1000, 11, &surround), nullptr);
    EXPECT_EQ(output_->added, 0) << "a refused buffer is not registered";
}

} // namespace
