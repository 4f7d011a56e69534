#pragma once
// Private to platform/sound: the software mixer shared by a device and its buffers.
//
// The mixer lives as long as the device or any of its buffers (shared ownership), so a buffer
// that outlives its device stays safe to call. One lock (mixMutex_) guards every voice's state
// and the output format; the backend's mixing thread takes it for each mixed chunk. The device
// pointer has its own lock (deviceMutex_), never taken while mixMutex_ is held, so that a backend
// may stop its mixing thread from inside OnPrimaryFormat.

#include "platform/sound/Device.h"
#include "platform/sound/WavCapture.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::sound {

// One secondary buffer's sound and mixing state. Everything but the memory is guarded by the
// mixer's lock; the memory is written by the buffer's owner and read by the mixer (see Device.h).
struct Voice {
    Format format;
    std::uint32_t sizeBytes = 0;
    std::uint32_t flags = 0;
    std::uint32_t frameCount = 0;
    std::unique_ptr<std::uint8_t[]> memory;

    // Read position in frames, 32.32 fixed point, so that rates in simple ratios step exactly.
    std::uint64_t positionFixed = 0;
    bool playing = false;
    bool looping = false;
    std::uint32_t frequencyHz = 0;
    std::int32_t volumeDb100 = 0;
    std::int32_t panDb100 = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    // Whole frames the position has moved on since the voice was made; never wraps, so that a
    // streaming writer can tell a lap of the ring from none.
    std::uint64_t playedFrames = 0;
    // From this count of played frames on the voice is mixed as silence, its position still
    // moving: the end of what a streaming writer has written.
    std::uint64_t audibleEndFrames = std::numeric_limits<std::uint64_t>::max();
};

class Mixer {
public:
    // Output frames mixed in one pass over the voices; a longer request is mixed in chunks, so
    // the accumulator, sized once at construction, is never reallocated while mixing.
    static constexpr std::uint32_t kMixChunkFrames = 1024;

    explicit Mixer(Device* device);

    // Device side.
    void DetachDevice();
    Voice* AddVoice(std::unique_ptr<Voice> voice);
    void RemoveVoice(Voice* voice);
    void MixInto(std::uint8_t* out, std::uint32_t frameCount);
    void SetWriteLeadFrames(std::uint32_t frames);
    Format GetOutputFormat() const;
    Result SetOutputFormat(const Format& format);
    bool StartCapture(const std::string& path);
    void StopCapture();

    // Buffer side; each takes the mixing lock.
    Result Play(Voice* voice, std::uint32_t flags);
    Result Stop(Voice* voice);
    Result GetStatus(const Voice* voice, std::uint32_t* status) const;
    Result GetCurrentPosition(const Voice* voice, std::uint32_t* playBytes,
                              std::uint32_t* writeBytes) const;
    Result SetCurrentPosition(Voice* voice, std::uint32_t bytes);
    Result SetFrequency(Voice* voice, std::uint32_t hz);
    Result GetFrequency(const Voice* voice, std::uint32_t* hz) const;
    Result SetVolume(Voice* voice, std::int32_t db100);
    Result GetVolume(const Voice* voice, std::int32_t* db100) const;
    Result SetPan(Voice* voice, std::int32_t db100);
    Result GetPan(const Voice* voice, std::int32_t* db100) const;
    Result GetPlayedBytes(const Voice* voice, std::uint64_t* playedBytes,
                          std::uint64_t* mixedBytes) const;
    Result SetAudibleEnd(Voice* voice, std::uint64_t playedBytes);

private:
    static void UpdateGains(Voice* voice);
    // One value under a control flag: refused without the control or outside least..most.
    template <typename T>
    Result SetControlled(Voice* voice, std::uint32_t control, T Voice::*field, T value, T least,
                         T most);
    template <typename T>
    Result GetControlled(const Voice* voice, std::uint32_t control, T Voice::*field,
                         T* value) const;
    // Mixes one voice into the accumulator, choosing the routine for its sample format once.
    void MixVoice(Voice* voice, float* accumulator, std::uint32_t frameCount, bool stereoOut);
    template <int kBits, int kChannels>
    void MixVoiceAs(Voice* voice, float* accumulator, std::uint32_t frameCount, bool stereoOut);
    void MixChunk(std::uint8_t* out, std::uint32_t frameCount);
    // Output frames by which the write cursor leads the play cursor, in the voice's own frames.
    std::uint64_t LeadFrames(const Voice* voice) const;

    std::mutex deviceMutex_;
    Device* device_; // null once the device is gone

    mutable std::mutex mixMutex_;
    Format outputFormat_;
    std::uint32_t writeLeadFrames_ = 0;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<float> accumulator_; // kMixChunkFrames stereo frames, the mixing thread's
    std::unique_ptr<WavCapture> capture_;
};

} // namespace platform::sound
