/*
 * Opens a sound device, keeps its primary buffer and makes the plain buffers that the engine's
 * worker updates. The device must be in place before any buffer is made, so both constructors
 * start with InitDirectSound. The primary buffer stays here under its own pointer, while buffers
 * from CreateBuffer go to the engine through AddBuffer. Failures while opening the device or
 * setting up the primary buffer are raised; a refused plain buffer is only a null result.
 */
#include "directsound/DSTessaline.h"

#include "tessaline/TLException.h"
#include "util/dump.h"

namespace sound = platform::sound;

namespace {
constexpr int kCodeDevice = -4;
constexpr int kCodePrimaryBuffer = -5;
constexpr int kCodePrimaryFormat = -8;
} // namespace

// Virtual calls made during construction reach this class's versions, so an override of
// InitDirectSound or SetPrimaryFormat in a deriving class does not run here. If either step
// raises, this destructor is skipped and the members free what was already opened.
CDSTessaline::CDSTessaline(sound::WindowHandle window, int samplesPerSec,
                           std::unique_ptr<sound::Device> device) {
    InitDirectSound(window, std::move(device));
    SetPrimaryFormat(samplesPerSec, 16, 2);
}

CDSTessaline::CDSTessaline(sound::WindowHandle window, std::unique_ptr<sound::Device> device) {
    InitDirectSound(window, std::move(device));
}

CDSTessaline::~CDSTessaline() {
    Stop();
    primary_.reset();
    device_.reset();
}

// With the reason "busy", the first device error reads "Error creating IDirectSound! (busy)".
// Without a reason the text is raised unchanged and nothing is written to the debug stream here.
void CDSTessaline::RaiseDeviceFailure(const char* text, int code) {
    // The system's text stays as it is; the backend's reason follows it where there is one.
    const char* reason = sound::GetFailureReason();
    if (*reason == '\0') {
        TL_RAISE(text, code);
    }
    const std::unique_ptr<char[]> explained = FormatErrorText("%s (%s)", text, reason);
    gDump << explained.get() << "\n";
    TL_RAISE(explained.get(), code);
}

void CDSTessaline::InitDirectSound(sound::WindowHandle window,
                                   std::unique_ptr<sound::Device> device) {
    // The old primary buffer belongs to the old device, so it goes before the device is replaced.
    primary_.reset();
    device_ = std::move(device);
    sound::SetFailureReason("");
    // The default device is opened only when the caller handed none over.
    if (device_ == nullptr && sound::CreateDevice(&device_) != sound::Result::kOk) {
        device_.reset();
        RaiseDeviceFailure("Error creating IDirectSound!", kCodeDevice);
    }
    if (device_->SetCooperativeLevel(window, sound::kCooperativeExclusive) != sound::Result::kOk) {
        RaiseDeviceFailure("Error setting the cooperative level!", kCodeDevice);
    }
}

// For 22050 samples, 16 bits and 2 channels, blockAlign is 16 / 8 * 2 = 4 and avgBytesPerSec
// 88200. The byte rate uses blockAlign, which must be set first. The division drops any remainder,
// so the bit depth has to be a multiple of 8.
WAVEFORMATEX CDSTessaline::PcmWaveFormat(int samplesPerSec, int bitsPerSample, int channels) {
    WAVEFORMATEX format{};
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<std::uint16_t>(channels);
    format.samplesPerSec = static_cast<std::uint32_t>(samplesPerSec);
    format.blockAlign = static_cast<std::uint16_t>(bitsPerSample / 8 * channels);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    format.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    format.cbSize = 18;
    return format;
}

void CDSTessaline::SetPrimaryFormat(int samplesPerSec, int bitsPerSample, int channels) {
    const WAVEFORMATEX format = PcmWaveFormat(samplesPerSec, bitsPerSample, channels);
    CreatePrimaryBuffer(&format);
}

void CDSTessaline::CreatePrimaryBuffer(const WAVEFORMATEX* format) {
    if (primary_ != nullptr) {
        ReleasePrimaryBuffer();
    }
    // Held locally until the format is accepted: if a step below raises, the new buffer is freed
    // and primary_ stays null, the earlier one being already released.
    std::unique_ptr<sound::Buffer> deviceBuffer;
    sound::SetFailureReason("");
    if (device_->CreateBuffer({sound::kBufferPrimary, 0, nullptr}, &deviceBuffer) !=
        sound::Result::kOk) {
        TL_RAISE("Couldn't create primary buffer", kCodePrimaryBuffer);
    }
    // Declared outside the branch because format may point to it until SetFormat has run.
    const WAVEFORMATEX standard = PcmWaveFormat(22050, 16, 2);
    if (format == nullptr) {
        format = &standard;
    }
    if (deviceBuffer->SetFormat(ToDeviceFormat(*format)) != sound::Result::kOk) {
        RaiseDeviceFailure("DS Primary buffer lpdsbPrimary->SetFormat() error ",
                           kCodePrimaryFormat);
    }
    // hasFormat stays false, so the CDSTLBuffer constructor asks the device for the format it
    // reports instead of copying the requested one.
    CDSTLBuffer::Description description;
    description.flags = sound::kBufferPrimary;
    primary_ = std::make_unique<CDSTLBuffer>(this, std::move(deviceBuffer), description, 0);
}

// Does nothing, not even a commit, when there is no primary buffer.
void CDSTessaline::ReleasePrimaryBuffer() {
    if (primary_ == nullptr) {
        return;
    }
    primary_->MarkForDelete();
    Commit();
    primary_.reset();
}

CTLBuffer* CDSTessaline::GetPrimaryBuffer() {
    return primary_.get();
}

void* CDSTessaline::GetDirectSound() {
    return device_.get();
}

const char* CDSTessaline::GetVersionText() {
    return "[TL] DirectSound output v2.00";
}

// Engine flags 0x9 ask for frequency and volume and give 0x180A0; -1 has every bit set and gives
// 0x180E0.
std::uint32_t CDSTessaline::DescriptionFlags(int engineFlags) {
    std::uint32_t flags = sound::kBufferGetCurrentPosition2 | sound::kBufferGlobalFocus;
    if ((engineFlags & kFlagFrequency) != 0) {
        flags |= sound::kBufferCtrlFrequency;
    }
    if ((engineFlags & kFlagPan) != 0) {
        flags |= sound::kBufferCtrlPan;
    }
    if ((engineFlags & kFlagVolume) != 0) {
        flags |= sound::kBufferCtrlVolume;
    }
    return flags;
}

CTLBuffer* CDSTessaline::CreateBuffer(std::uint32_t sizeBytes, int flags,
                                      const WAVEFORMATEX* format) {
    if (format == nullptr) {
        return nullptr;
    }
    CDSTLBuffer::Description description;
    description.flags = DescriptionFlags(flags);
    description.sizeBytes = sizeBytes;
    description.hasFormat = true;
    description.format = *format;
    const sound::Format deviceFormat = ToDeviceFormat(*format);
    std::unique_ptr<sound::Buffer> deviceBuffer;
    if (device_->CreateBuffer({description.flags, sizeBytes, &deviceFormat}, &deviceBuffer) !=
        sound::Result::kOk) {
        return nullptr;
    }
    // Made only after the device has accepted the request, so a refusal leaves nothing to free or
    // unregister.
    auto* buffer = new CDSTLBuffer(this, std::move(deviceBuffer), description, flags);
    AddBuffer(buffer);
    return buffer;
}

CTLBuffer* CDSTessaline::CreatePCMBuffer(std::uint32_t sizeBytes, int samplesPerSec,
                                         int bitsPerSample, int channels) {
    const WAVEFORMATEX format = PcmWaveFormat(samplesPerSec, bitsPerSample, channels);
    return CreateBuffer(sizeBytes, -1, &format);
}
