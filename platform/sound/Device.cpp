/*
 * Forwards the calls on sound buffers and devices to one mixer that a device and its buffers
 * share. A buffer with a null voice is the primary one: it has no samples, so its methods give a
 * fixed answer, refuse the call or turn to the output format. Creation runs from CreateDevice to a
 * cooperative level to CreateBuffer, which fills in a voice completely before the mixer, and so
 * the mixing thread, can see it.
 */
#include "platform/sound/Device.h"

#include "platform/sound/DefaultBackend.h"
#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace platform::sound {

// Buffer ------------------------------------------------------------------------------------

Buffer::Buffer(std::shared_ptr<Mixer> mixer, Voice* voice, std::uint32_t sizeBytes,
               std::uint32_t flags)
    : mixer_(std::move(mixer)), voice_(voice), sizeBytes_(sizeBytes), flags_(flags) {}

// The shared pointer keeps the mixer alive here even when the device has gone first. RemoveVoice
// waits for a mix in progress, so the sample memory is not freed while it is being read.
Buffer::~Buffer() {
    if (voice_ != nullptr) {
        mixer_->RemoveVoice(voice_);
    }
}

// A voice's format is set before the mixer gets it and not changed afterwards, so it is read
// without a lock; the output format can change and comes through the mixer's locked getter.
Result Buffer::GetFormat(Format* format) const {
    *format = voice_ == nullptr ? mixer_->GetOutputFormat() : voice_->format;
    return Result::kOk;
}

Result Buffer::SetFormat(const Format& format) {
    if (voice_ != nullptr) {
        return Result::kInvalidCall;
    }
    return mixer_->SetOutputFormat(format);
}

// For 300 bytes at offset 900 of a 1000-byte buffer, first gets the 100 bytes at 900 and second
// the 200 bytes at the start.
Result Buffer::Lock(std::uint32_t offsetBytes, std::uint32_t bytes, void** first,
                    std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes,
                    std::uint32_t flags) {
    if (voice_ == nullptr || first == nullptr || firstBytes == nullptr) {
        return Result::kInvalidCall;
    }
    if ((flags & kLockEntireBuffer) != 0) {
        offsetBytes = 0;
        bytes = sizeBytes_;
    }
    // An offset inside the buffer leaves a tail of at least 1 byte, and with bytes no larger than
    // the buffer the wrapped part ends at or before the offset, so the two pieces do not overlap.
    if (offsetBytes >= sizeBytes_ || bytes == 0 || bytes > sizeBytes_) {
        return Result::kInvalidParam;
    }
    std::uint8_t* memory = voice_->memory.get();
    const std::uint32_t tail = sizeBytes_ - offsetBytes;
    *first = memory + offsetBytes;
    *firstBytes = bytes < tail ? bytes : tail;
    const std::uint32_t wrapped = bytes - *firstBytes;
    if (second != nullptr) {
        *second = wrapped > 0 ? memory : nullptr;
    }
    if (secondBytes != nullptr) {
        *secondBytes = wrapped;
    }
    return Result::kOk;
}

Result Buffer::Unlock(void*, std::uint32_t, void*, std::uint32_t) {
    return voice_ == nullptr ? Result::kInvalidCall : Result::kOk;
}

Result Buffer::Play(std::uint32_t flags) {
    return voice_ == nullptr ? Result::kOk : mixer_->Play(voice_, flags);
}

Result Buffer::Stop() {
    return voice_ == nullptr ? Result::kOk : mixer_->Stop(voice_);
}

Result Buffer::GetStatus(std::uint32_t* status) const {
    if (voice_ == nullptr) {
        *status = kStatusPlaying; // the primary buffer plays while the device is open
        return Result::kOk;
    }
    return mixer_->GetStatus(voice_, status);
}

Result Buffer::GetCurrentPosition(std::uint32_t* playBytes, std::uint32_t* writeBytes) const {
    if (voice_ == nullptr) {
        return Result::kInvalidCall;
    }
    return mixer_->GetCurrentPosition(voice_, playBytes, writeBytes);
}

// Both pointers are checked here because the mixer writes through them untested;
// GetCurrentPosition may pass nulls on, since the mixer skips those.
Result Buffer::GetPlayedBytes(std::uint64_t* playedBytes, std::uint64_t* mixedBytes) const {
    if (voice_ == nullptr || playedBytes == nullptr || mixedBytes == nullptr) {
        return Result::kInvalidCall;
    }
    return mixer_->GetPlayedBytes(voice_, playedBytes, mixedBytes);
}

Result Buffer::SetAudibleEnd(std::uint64_t playedBytes) {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->SetAudibleEnd(voice_, playedBytes);
}

Result Buffer::SetCurrentPosition(std::uint32_t bytes) {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->SetCurrentPosition(voice_, bytes);
}

Result Buffer::SetFrequency(std::uint32_t hz) {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->SetFrequency(voice_, hz);
}

Result Buffer::GetFrequency(std::uint32_t* hz) const {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->GetFrequency(voice_, hz);
}

Result Buffer::SetVolume(std::int32_t db100) {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->SetVolume(voice_, db100);
}

Result Buffer::GetVolume(std::int32_t* db100) const {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->GetVolume(voice_, db100);
}

Result Buffer::SetPan(std::int32_t db100) {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->SetPan(voice_, db100);
}

Result Buffer::GetPan(std::int32_t* db100) const {
    return voice_ == nullptr ? Result::kInvalidCall : mixer_->GetPan(voice_, db100);
}

// Device ------------------------------------------------------------------------------------

Device::Device() : mixer_(std::make_shared<Mixer>(this)) {}

Device::~Device() {
    mixer_->DetachDevice();
}

void Device::Detach() {
    mixer_->DetachDevice();
}

Result Device::SetCooperativeLevel(WindowHandle /*window*/, std::int32_t level) {
    if (level < kCooperativeNormal || level > kCooperativeWritePrimary) {
        return Result::kInvalidParam;
    }
    // The hook runs before the level is stored, so a backend that refuses leaves the previous
    // level in force.
    const Result result = OnCooperativeLevel();
    if (result != Result::kOk) {
        return result;
    }
    cooperativeLevel_ = level;
    return Result::kOk;
}

Result Device::CreateBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>* buffer) {
    if (buffer == nullptr) {
        return Result::kInvalidParam;
    }
    // Emptied first, so that each failure below leaves the caller with null.
    buffer->reset();
    if (cooperativeLevel_ == 0) {
        return Result::kPriorityLevelNeeded;
    }
    if ((desc.flags & kBufferPrimary) != 0) {
        if (desc.sizeBytes != 0 || desc.format != nullptr) {
            return Result::kInvalidParam;
        }
        const Result result = OnCreatePrimaryBuffer();
        if (result != Result::kOk) {
            return result;
        }
        buffer->reset(new Buffer(mixer_, nullptr, 0, desc.flags));
        return Result::kOk;
    }
    if (desc.format == nullptr || desc.sizeBytes < kBufferMinBytes ||
        desc.sizeBytes > kBufferMaxBytes) {
        return Result::kInvalidParam;
    }
    if (!IsPlayableFormat(*desc.format)) {
        return Result::kBadFormat;
    }
    auto voice = std::make_unique<Voice>();
    voice->format = *desc.format;
    // A size that is not a whole number of frames keeps its last partial frame unplayed.
    voice->frameCount = desc.sizeBytes / desc.format->blockAlign;
    // The mixer takes positions modulo the frame count, so a voice of no frames must not reach it.
    if (voice->frameCount == 0) {
        return Result::kInvalidParam;
    }
    voice->sizeBytes = desc.sizeBytes;
    voice->flags = desc.flags;
    voice->frequencyHz = desc.format->samplesPerSec;
    // The array starts zeroed, which is silence for signed 16-bit samples but the negative extreme
    // for unsigned 8-bit ones.
    voice->memory = std::make_unique<std::uint8_t[]>(desc.sizeBytes);
    if (desc.format->bitsPerSample == 8) {
        std::fill_n(voice->memory.get(), desc.sizeBytes, std::uint8_t{128}); // unsigned silence
    }
    // From here on the mixing thread can read the voice. The mixer owns it, and the buffer keeps
    // the bare pointer until its destructor removes it.
    Voice* added = mixer_->AddVoice(std::move(voice));
    buffer->reset(new Buffer(mixer_, added, desc.sizeBytes, desc.flags));
    return Result::kOk;
}

bool Device::StartCapture(const std::string& path) {
    return mixer_->StartCapture(path);
}

void Device::StopCapture() {
    mixer_->StopCapture();
}

Format Device::GetOutputFormat() const {
    return mixer_->GetOutputFormat();
}

void Device::MixInto(std::uint8_t* out, std::uint32_t frameCount) {
    mixer_->MixInto(out, frameCount);
}

void Device::SetWriteLeadFrames(std::uint32_t frames) {
    mixer_->SetWriteLeadFrames(frames);
}

// Device factory ----------------------------------------------------------------------------

namespace {

// Function-local statics are made on first use, so a factory can be installed even from another
// file's static initialiser.
std::mutex& FactoryMutex() {
    static std::mutex mutex;
    return mutex;
}

DeviceFactory& InstalledFactory() {
    static DeviceFactory factory;
    return factory;
}

} // namespace

DeviceFactory SetDeviceFactory(DeviceFactory factory) {
    std::lock_guard lock(FactoryMutex());
    DeviceFactory previous = std::move(InstalledFactory());
    InstalledFactory() = std::move(factory);
    return previous;
}

Result CreateDevice(std::unique_ptr<Device>* device) {
    // The factory is copied under the lock and called outside it, so a slow open holds nobody up
    // and a factory may itself call SetDeviceFactory without a deadlock.
    DeviceFactory factory;
    {
        std::lock_guard lock(FactoryMutex());
        factory = InstalledFactory();
    }
    SetFailureReason("");
    const Result result = factory ? factory(device) : OpenDefaultBackend(device);
    // A factory that answers kOk but leaves no device counts as a failure, so after kOk the caller
    // can use the pointer.
    if (result != Result::kOk || *device == nullptr) {
        return result == Result::kOk ? Result::kGeneric : result;
    }
    if (const char* capturePath = std::getenv("UMV_SOUND_CAPTURE");
        capturePath != nullptr && *capturePath != '\0') {
        (*device)->StartCapture(capturePath);
    }
    return Result::kOk;
}

} // namespace platform::sound
