#pragma once
// The sound output device and its buffers.
//
// A Device is opened for the default output (CreateDevice) or built directly as a test device
// (TestDevice.h). Its buffers are one primary buffer, which only carries the device's output
// format, and any number of secondary buffers whose samples the device's software mixer reads
// while they play: every playing secondary buffer is resampled to the output rate (linear
// interpolation), scaled by its volume and pan and added into the output, which saturates at
// the 16-bit limits.
//
// The memory of a secondary buffer is allocated once and stays where it is for the buffer's
// life. Lock hands out that live memory: what is written through it is heard from the next
// mixed frame on, without an Unlock. A writer stays at or ahead of the write cursor, which is
// where the mixer will read next; the play cursor is where it reads now.
//
// Thread safety: every operation of Device and Buffer is safe from any thread at any time; the
// caller's thread, the engine's worker and the backend's mixing thread meet inside one lock per
// device. The sample memory itself is not locked: it is shared by contract with the mixer.
//
// Ownership: the opener owns the Device; CreateBuffer hands the caller ownership of the buffer.
// A buffer may outlive its device: it then stays valid but is no longer heard.

#include "platform/sound/Sound.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::sound {

class Mixer;
struct Voice;

class Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // The buffer's format; for the primary buffer the device's output format.
    Result GetFormat(Format* format) const;
    // Primary buffer only: the device's output format from now on (kBadFormat when the device
    // cannot play it). A secondary buffer answers kInvalidCall.
    Result SetFormat(const Format& format);

    // Secondary buffers: pointers to the live sample memory for offset..offset+bytes, split in
    // two where the range wraps past the end (second is null otherwise). kLockEntireBuffer
    // ignores offset and bytes and gives the whole memory as first.
    Result Lock(std::uint32_t offsetBytes, std::uint32_t bytes, void** first,
                std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes,
                std::uint32_t flags);
    // Ends a lock. The memory is live, so nothing is copied; kept for the callers' symmetry.
    Result Unlock(void* first, std::uint32_t firstBytes, void* second, std::uint32_t secondBytes);

    // Plays from the current position, once or (kPlayLooping) round and round. A one-shot
    // buffer stops after its last frame and its position returns to 0.
    Result Play(std::uint32_t flags);
    // Stops; the position stays where it is.
    Result Stop();
    // kStatusPlaying while the buffer plays.
    Result GetStatus(std::uint32_t* status) const;

    // Play and write cursor in bytes, whole frames. The write cursor is at or ahead of the play
    // cursor (modulo the size) by at most the backend's mixing lead.
    Result GetCurrentPosition(std::uint32_t* playBytes, std::uint32_t* writeBytes) const;
    // Bytes the play cursor and the write cursor have moved on since the buffer was made, in
    // whole frames: counts that never wrap, so that a writer streaming into a looping buffer can
    // tell how far the mixer has gone, a whole lap or more included. Moving the position with
    // SetCurrentPosition does not count.
    Result GetPlayedBytes(std::uint64_t* playedBytes, std::uint64_t* mixedBytes) const;
    // From this count of played bytes on the buffer is mixed as silence while its position
    // moves on: a streaming writer marks the end of what it has written, so that a late writer
    // leaves a silent gap instead of a replay of old samples. No end at creation.
    Result SetAudibleEnd(std::uint64_t playedBytes);
    // Moves the play position (rounded down to a whole frame); kInvalidParam past the end.
    Result SetCurrentPosition(std::uint32_t bytes);

    // Playback rate in samples per second (kFrequencyOriginal: the format's rate). Needs
    // kBufferCtrlFrequency.
    Result SetFrequency(std::uint32_t hz);
    Result GetFrequency(std::uint32_t* hz) const;
    // Volume in hundredths of a decibel, kVolumeMinDb100..kVolumeMaxDb100; a value outside is
    // refused with kInvalidParam and the previous volume kept. Needs kBufferCtrlVolume.
    Result SetVolume(std::int32_t db100);
    Result GetVolume(std::int32_t* db100) const;
    // Pan in hundredths of a decibel, kPanLeftDb100..kPanRightDb100; outside is refused. Needs
    // kBufferCtrlPan.
    Result SetPan(std::int32_t db100);
    Result GetPan(std::int32_t* db100) const;

    std::uint32_t GetSizeBytes() const { return sizeBytes_; }
    std::uint32_t GetFlags() const { return flags_; }
    bool IsPrimary() const { return voice_ == nullptr; }

private:
    friend class Device;
    Buffer(std::shared_ptr<Mixer> mixer, Voice* voice, std::uint32_t sizeBytes,
           std::uint32_t flags);

    std::shared_ptr<Mixer> mixer_;
    Voice* voice_; // owned by the mixer; null for the primary buffer
    std::uint32_t sizeBytes_;
    std::uint32_t flags_;
};

class Device {
public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Any window handle, null included; any level from kCooperativeNormal to
    // kCooperativeWritePrimary. Buffers can be created once a level is set.
    Result SetCooperativeLevel(WindowHandle window, std::int32_t level);

    // A primary buffer (kBufferPrimary, 0 bytes, no format) or a secondary buffer of
    // desc.sizeBytes (kBufferMinBytes..kBufferMaxBytes) in a playable format, silent, stopped
    // at position 0, at full volume, centred, at its format's rate.
    Result CreateBuffer(const BufferDesc& desc, std::unique_ptr<Buffer>* buffer);

    // Writes every mixed frame from now on to a WAV file in the output format, until
    // StopCapture or the device's end. False when the file cannot be created.
    bool StartCapture(const std::string& path);
    void StopCapture();

    // The output format the mixer produces.
    Format GetOutputFormat() const;

protected:
    Device();

    // Backend hooks, called without the mixing lock held. A failure is what the operation
    // answers; the defaults accept.
    virtual Result OnCooperativeLevel() { return Result::kOk; }
    virtual Result OnCreatePrimaryBuffer() { return Result::kOk; }
    // The primary buffer asks for a new output format; the backend reopens its output.
    virtual Result OnPrimaryFormat(const Format& /*format*/) { return Result::kOk; }

    // Mixes frameCount frames in the output format into out (frameCount × block align bytes)
    // and advances every playing buffer. Called by the backend's mixing thread or a test pump.
    void MixInto(std::uint8_t* out, std::uint32_t frameCount);
    // How many output frames the mixer reads ahead of the play cursor: the write cursor's lead.
    void SetWriteLeadFrames(std::uint32_t frames);
    // Stops the buffers from reaching this device's hooks. A backend's destructor calls it
    // before it tears its output down.
    void Detach();

private:
    friend class Mixer;
    std::shared_ptr<Mixer> mixer_;
    std::atomic<std::int32_t> cooperativeLevel_{0};
};

// Opens the default output device through the installed device factory: SDL2 audio unless
// another factory has been installed. When the environment variable UMV_SOUND_CAPTURE names a
// file, the device also captures its output there. Thread safety: safe.
Result CreateDevice(std::unique_ptr<Device>* device);

// Replaces the factory that CreateDevice uses (a null function restores SDL2 audio) and
// answers the one it replaced. For tests and hosts that need another output.
using DeviceFactory = std::function<Result(std::unique_ptr<Device>*)>;
DeviceFactory SetDeviceFactory(DeviceFactory factory);

} // namespace platform::sound
