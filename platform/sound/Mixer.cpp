/*
 * Mixes the playing voices into the output one chunk at a time: each voice is stepped through its
 * memory at its own rate, interpolated, scaled by its gains and added to a float accumulator,
 * which is then saturated to 8 or 16 bits and copied to a running capture. One mutex guards the
 * voices' changing state, the output format, the capture and the write lead. A second one guards
 * only the pointer to the device; the two are not held together here.
 */
#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
// The sample memory is shared by contract between its writer and the mixing thread, as the
// device's interface states; the writer keeps ahead of the write cursor instead of locking.
extern "C" void AnnotateBenignRaceSized(const char* file, int line, const volatile void* address,
                                        long size, const char* description);
#endif

namespace platform::sound {
namespace {

// A position holds the frame index in its high 32 bits and the fraction of a frame in its low 32
// bits.
constexpr double kFixedOne = 4294967296.0; // 1.0 in 32.32 fixed point
// A power of two, so the float is exact. The low bits themselves may round up when converted, so a
// fraction can reach 1.0, which simply gives the next frame's sample.
constexpr float kFractionScale = static_cast<float>(1.0 / kFixedOne);

// Linear gain of a level in hundredths of a decibel.
double GainOfDb100(std::int32_t db100) {
    // A factor of 10 in amplitude is 20 dB, or 2000 hundredths: 0 gives 1.0 and -600 gives about
    // 0.50.
    return std::pow(10.0, db100 / 2000.0);
}

// Whether a wave file of format a can hold samples of format b: the extra-size field describes
// no sample, and the engine's format records carry 18 there.
bool SameSamples(const Format& a, const Format& b) {
    return a.formatTag == b.formatTag && a.channels == b.channels &&
           a.samplesPerSec == b.samplesPerSec && a.blockAlign == b.blockAlign &&
           a.bitsPerSample == b.bitsPerSample;
}

std::int16_t Saturate16(float value) {
    // The limits are applied before narrowing: 40000 becomes 32767, where a bare cast would wrap
    // it to -25536.
    const long rounded = std::lrint(value);
    return static_cast<std::int16_t>(std::clamp<long>(rounded, -32768, 32767));
}

// One frame of a voice in a format known at compile time, as left and right samples on the
// 16-bit scale.
template <int kBits, int kChannels>
inline void ReadFrame(const std::uint8_t* memory, std::uint32_t frame, float* left, float* right) {
    constexpr std::size_t kFrameBytes = kBits / 8 * kChannels;
    const std::uint8_t* p = memory + std::size_t{frame} * kFrameBytes;
    // Both widths end on the same scale: 8-bit values 0, 128 and 255 become -32768, 0 and 32512. A
    // mono sample goes to both sides.
    if constexpr (kBits == 16) {
        std::int16_t l = 0;
        std::memcpy(&l, p, 2);
        std::int16_t r = l;
        if constexpr (kChannels == 2) {
            std::memcpy(&r, p + 2, 2);
        }
        *left = l;
        *right = r;
    } else {
        *left = static_cast<float>((p[0] - 128) * 256);
        *right = kChannels == 2 ? static_cast<float>((p[1] - 128) * 256) : *left;
    }
}

} // namespace

Mixer::Mixer(Device* device)
    : device_(device), outputFormat_(DefaultOutputFormat()),
      accumulator_(std::size_t{kMixChunkFrames} * 2) {}

// SetOutputFormat holds this mutex while it calls the device's hook, so on return no such call is
// running and none can start.
void Mixer::DetachDevice() {
    std::lock_guard lock(deviceMutex_);
    device_ = nullptr;
}

Voice* Mixer::AddVoice(std::unique_ptr<Voice> voice) {
#if defined(__SANITIZE_THREAD__)
    AnnotateBenignRaceSized(__FILE__, __LINE__, voice->memory.get(), voice->sizeBytes,
                            "live sample memory of a sound buffer");
#endif
    // No other thread knows the voice yet, so its gains can be worked out before the lock is
    // taken.
    UpdateGains(voice.get());
    std::lock_guard lock(mixMutex_);
    voices_.push_back(std::move(voice));
    return voices_.back().get();
}

void Mixer::RemoveVoice(Voice* voice) {
    // Declared before the lock so that it is destroyed after it: the sample memory is freed once
    // the mixing thread can go on.
    std::unique_ptr<Voice> removed;
    std::lock_guard lock(mixMutex_);
    const auto it = std::find_if(voices_.begin(), voices_.end(),
                                 [voice](const auto& v) { return v.get() == voice; });
    if (it == voices_.end()) {
        return;
    }
    removed = std::move(*it);
    voices_.erase(it);
}

void Mixer::SetWriteLeadFrames(std::uint32_t frames) {
    std::lock_guard lock(mixMutex_);
    writeLeadFrames_ = frames;
}

Format Mixer::GetOutputFormat() const {
    std::lock_guard lock(mixMutex_);
    return outputFormat_;
}

Result Mixer::SetOutputFormat(const Format& format) {
    if (!IsPlayableFormat(format)) {
        return Result::kBadFormat;
    }
    {
        // The device cannot be detached during the hook. The mixing mutex is left free, because a
        // backend that waits for its mixing thread while reopening would otherwise deadlock with
        // MixInto. With no device left, the format is still accepted.
        std::lock_guard lock(deviceMutex_);
        if (device_ != nullptr) {
            const Result result = device_->OnPrimaryFormat(format);
            if (result != Result::kOk) {
                return result;
            }
        }
    }
    std::lock_guard lock(mixMutex_);
    if (capture_ != nullptr && !SameSamples(capture_->GetFormat(), format)) {
        capture_.reset(); // a wave file has one format; the capture ends with the old one
    }
    outputFormat_ = format;
    return Result::kOk;
}

bool Mixer::StartCapture(const std::string& path) {
    std::lock_guard lock(mixMutex_);
    capture_ = WavCapture::Create(path, outputFormat_);
    return capture_ != nullptr;
}

void Mixer::StopCapture() {
    std::lock_guard lock(mixMutex_);
    capture_.reset();
}

void Mixer::MixInto(std::uint8_t* out, std::uint32_t frameCount) {
    // Held across all the chunks, so the format and the set of voices stay the same for the whole
    // request.
    std::lock_guard lock(mixMutex_);
    const std::uint32_t frameBytes = outputFormat_.blockAlign;
    for (std::uint32_t done = 0; done < frameCount;) {
        // The accumulator has room for kMixChunkFrames stereo frames; longer requests are split to
        // fit it.
        const std::uint32_t chunk = std::min(frameCount - done, kMixChunkFrames);
        MixChunk(out + std::size_t{done} * frameBytes, chunk);
        done += chunk;
    }
}

void Mixer::MixChunk(std::uint8_t* out, std::uint32_t frameCount) {
    const bool stereoOut = outputFormat_.channels == 2;
    const std::size_t samples = std::size_t{frameCount} * outputFormat_.channels;
    std::fill_n(accumulator_.begin(), samples, 0.0f);
    for (const auto& voice : voices_) {
        if (voice->playing) {
            MixVoice(voice.get(), accumulator_.data(), frameCount, stereoOut);
        }
    }
    if (outputFormat_.bitsPerSample == 16) {
        for (std::size_t i = 0; i < samples; ++i) {
            const std::int16_t s = Saturate16(accumulator_[i]);
            std::memcpy(out + 2 * i, &s, 2);
        }
    } else {
        for (std::size_t i = 0; i < samples; ++i) {
            // The shift keeps the high byte and 128 makes it unsigned: -32768, 0 and 32767 become
            // 0, 128 and 255.
            out[i] = static_cast<std::uint8_t>((Saturate16(accumulator_[i]) >> 8) + 128);
        }
    }
    if (capture_ != nullptr) {
        capture_->Append(out,
                         static_cast<std::uint32_t>(samples * outputFormat_.bitsPerSample / 8));
    }
}

// The format is chosen once per voice and chunk, which keeps tests of sample width and channels
// out of the loop over the frames.
void Mixer::MixVoice(Voice* voice, float* accumulator, std::uint32_t frameCount, bool stereoOut) {
    const bool stereo = voice->format.channels == 2;
    if (voice->format.bitsPerSample == 16) {
        stereo ? MixVoiceAs<16, 2>(voice, accumulator, frameCount, stereoOut)
               : MixVoiceAs<16, 1>(voice, accumulator, frameCount, stereoOut);
        return;
    }
    stereo ? MixVoiceAs<8, 2>(voice, accumulator, frameCount, stereoOut)
           : MixVoiceAs<8, 1>(voice, accumulator, frameCount, stereoOut);
}

template <int kBits, int kChannels>
void Mixer::MixVoiceAs(Voice* voice, float* accumulator, std::uint32_t frameCount, bool stereoOut) {
    // Buffer frames to move for each output frame: 22050 Hz into 44100 Hz gives 0.5, stored as
    // 2^31. The remainder is dropped, an error below 2^-32 of a frame per step.
    const std::uint64_t step =
        (std::uint64_t{voice->frequencyHz} << 32) / outputFormat_.samplesPerSec;
    const std::uint64_t end = std::uint64_t{voice->frameCount} << 32;
    const std::uint8_t* memory = voice->memory.get();
    std::uint64_t position = voice->positionFixed;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        const auto frame = static_cast<std::uint32_t>(position >> 32);
        // Past the writer's audible end the voice is silent, but its position moves on.
        if (voice->playedFrames < voice->audibleEndFrames) {
            const float fraction = static_cast<float>(position & 0xFFFFFFFFu) * kFractionScale;
            float left = 0.0f;
            float right = 0.0f;
            ReadFrame<kBits, kChannels>(memory, frame, &left, &right);
            // On a whole frame no neighbour is needed, as when the rates match and the voice began
            // on one.
            if (fraction != 0.0f) {
                // Past the last frame a looping buffer continues with its first; a one-shot
                // with silence.
                float nextLeft = 0.0f;
                float nextRight = 0.0f;
                if (frame + 1 < voice->frameCount) {
                    ReadFrame<kBits, kChannels>(memory, frame + 1, &nextLeft, &nextRight);
                } else if (voice->looping) {
                    ReadFrame<kBits, kChannels>(memory, 0, &nextLeft, &nextRight);
                }
                // Between samples 1000 and 2000, a fraction of 0.25 gives 1250.
                left += (nextLeft - left) * fraction;
                right += (nextRight - right) * fraction;
            }
            left *= voice->gainLeft;
            right *= voice->gainRight;
            if (stereoOut) {
                accumulator[2 * i] += left;
                accumulator[2 * i + 1] += right;
            } else {
                // Mono output takes the average of both sides, after volume and pan.
                accumulator[i] += 0.5f * (left + right);
            }
        }
        position += step;
        // Counted before the wrap below. With 100 frames, a step of 1 from 99.5 reaches 100.5 and
        // counts 1; after the wrap to 0.5, the subtraction would underflow.
        voice->playedFrames += (position >> 32) - frame;
        // A one-shot rewinds for its next Play and adds nothing to the rest of the chunk; its
        // count of played frames is kept.
        if (position >= end) {
            if (!voice->looping) {
                voice->playing = false;
                position = 0;
                break;
            }
            // A remainder rather than one subtraction, since a large step can pass the end of a
            // short buffer several times. The fraction survives, so the loop stays in time.
            position %= end;
        }
    }
    voice->positionFixed = position;
}

// Pan only lowers the opposite side: a pan of 600 leaves the right at the volume's gain and takes
// the left to about half of it. Once the voice is in the list, the caller must hold the mixing
// lock.
void Mixer::UpdateGains(Voice* voice) {
    const double volume = GainOfDb100(voice->volumeDb100);
    const double left = voice->panDb100 > 0 ? GainOfDb100(-voice->panDb100) : 1.0;
    const double right = voice->panDb100 < 0 ? GainOfDb100(voice->panDb100) : 1.0;
    voice->gainLeft = static_cast<float>(volume * left);
    voice->gainRight = static_cast<float>(volume * right);
}

// The position is left alone, so Play resumes after Stop, and on a playing voice it changes only
// the looping.
Result Mixer::Play(Voice* voice, std::uint32_t flags) {
    std::lock_guard lock(mixMutex_);
    voice->looping = (flags & kPlayLooping) != 0;
    voice->playing = true;
    return Result::kOk;
}

Result Mixer::Stop(Voice* voice) {
    std::lock_guard lock(mixMutex_);
    voice->playing = false;
    return Result::kOk;
}

Result Mixer::GetStatus(const Voice* voice, std::uint32_t* status) const {
    std::lock_guard lock(mixMutex_);
    *status = voice->playing ? kStatusPlaying : 0;
    return Result::kOk;
}

// Rounded up, so the write cursor does not fall short of what the mixer may have read: at half the
// output rate, a lead of 1001 output frames is 501 buffer frames. A stopped voice has no lead and
// its cursors coincide. The caller holds the mixing lock.
std::uint64_t Mixer::LeadFrames(const Voice* voice) const {
    if (!voice->playing) {
        return 0;
    }
    // The lead is counted in output frames; the buffer moves frequency / output rate frames
    // for each of them.
    return (std::uint64_t{writeLeadFrames_} * voice->frequencyHz + outputFormat_.samplesPerSec -
            1) /
           outputFormat_.samplesPerSec;
}

Result Mixer::GetCurrentPosition(const Voice* voice, std::uint32_t* playBytes,
                                 std::uint32_t* writeBytes) const {
    std::lock_guard lock(mixMutex_);
    const auto frame = static_cast<std::uint32_t>(voice->positionFixed >> 32);
    if (playBytes != nullptr) {
        *playBytes = frame * voice->format.blockAlign;
    }
    if (writeBytes != nullptr) {
        // Frame 90 with a lead of 20 in a buffer of 100 frames gives write frame 10.
        const auto writeFrame =
            static_cast<std::uint32_t>((frame + LeadFrames(voice)) % voice->frameCount);
        *writeBytes = writeFrame * voice->format.blockAlign;
    }
    return Result::kOk;
}

Result Mixer::GetPlayedBytes(const Voice* voice, std::uint64_t* playedBytes,
                             std::uint64_t* mixedBytes) const {
    // One hold of the lock covers both counts, so they describe the same moment.
    std::lock_guard lock(mixMutex_);
    *playedBytes = voice->playedFrames * voice->format.blockAlign;
    *mixedBytes = (voice->playedFrames + LeadFrames(voice)) * voice->format.blockAlign;
    return Result::kOk;
}

Result Mixer::SetAudibleEnd(Voice* voice, std::uint64_t playedBytes) {
    std::lock_guard lock(mixMutex_);
    // Rounded down, so a frame that is only partly written stays silent.
    voice->audibleEndFrames = playedBytes / voice->format.blockAlign;
    return Result::kOk;
}

Result Mixer::SetCurrentPosition(Voice* voice, std::uint32_t bytes) {
    if (bytes >= voice->sizeBytes) {
        return Result::kInvalidParam;
    }
    std::lock_guard lock(mixMutex_);
    voice->positionFixed = std::uint64_t{bytes / voice->format.blockAlign} << 32;
    return Result::kOk;
}

template <typename T>
Result Mixer::SetControlled(Voice* voice, std::uint32_t control, T Voice::*field, T value, T least,
                            T most) {
    // The flags do not change after creation and need no lock. A missing control is reported
    // before a value out of range.
    if ((voice->flags & control) == 0) {
        return Result::kControlUnavailable;
    }
    if (value < least || value > most) {
        return Result::kInvalidParam;
    }
    std::lock_guard lock(mixMutex_);
    voice->*field = value;
    // Mixing reads the gains, not the levels, so they are renewed under the same lock as the field
    // they come from.
    UpdateGains(voice);
    return Result::kOk;
}

template <typename T>
Result Mixer::GetControlled(const Voice* voice, std::uint32_t control, T Voice::*field,
                            T* value) const {
    if ((voice->flags & control) == 0) {
        return Result::kControlUnavailable;
    }
    std::lock_guard lock(mixMutex_);
    *value = voice->*field;
    return Result::kOk;
}

// kFrequencyOriginal is replaced by the format's rate before the range check, so GetFrequency
// answers that rate and not the constant.
Result Mixer::SetFrequency(Voice* voice, std::uint32_t hz) {
    return SetControlled(voice, kBufferCtrlFrequency, &Voice::frequencyHz,
                         hz == kFrequencyOriginal ? voice->format.samplesPerSec : hz,
                         kFrequencyMinHz, kFrequencyMaxHz);
}

Result Mixer::GetFrequency(const Voice* voice, std::uint32_t* hz) const {
    return GetControlled(voice, kBufferCtrlFrequency, &Voice::frequencyHz, hz);
}

Result Mixer::SetVolume(Voice* voice, std::int32_t db100) {
    return SetControlled(voice, kBufferCtrlVolume, &Voice::volumeDb100, db100, kVolumeMinDb100,
                         kVolumeMaxDb100);
}

// Answers the stored level itself, not one worked back from the gains, so the caller gets exactly
// the value last accepted.
Result Mixer::GetVolume(const Voice* voice, std::int32_t* db100) const {
    return GetControlled(voice, kBufferCtrlVolume, &Voice::volumeDb100, db100);
}

Result Mixer::SetPan(Voice* voice, std::int32_t db100) {
    return SetControlled(voice, kBufferCtrlPan, &Voice::panDb100, db100, kPanLeftDb100,
                         kPanRightDb100);
}

Result Mixer::GetPan(const Voice* voice, std::int32_t* db100) const {
    return GetControlled(voice, kBufferCtrlPan, &Voice::panDb100, db100);
}

} // namespace platform::sound
