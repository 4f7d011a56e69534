#pragma once
// The plain buffer of the DirectSound output: the device operations that CTLBuffer::Apply calls
// become operations of a platform sound buffer, with linear volume and pan turned into the
// device's hundredths of a decibel. The primary buffer is one too (engine flags 0), outside the
// engine's lists.
//
// Threads: Lock and the cursor and status reads on the caller's thread and the worker, the
// apply operations on the worker; the platform buffer is safe from both. The HRTF and
// paired-reverb buffers use one of these as their output ring: they write at and ahead of
// GetWriteCursor through the pointer Lock gave, without locking again.

#include "platform/sound/Device.h"
#include "tessaline/TLBuffer.h"

#include <cstdint>
#include <memory>

class CDSTLBuffer : public CTLBuffer {
public:
    // What a device buffer was created from.
    struct Description {
        std::uint32_t flags = 0; // the device's description flags
        std::uint32_t sizeBytes = 0;
        bool hasFormat = false;
        WAVEFORMATEX format{};
    };

    // Takes the device buffer. Without a format in the description the buffer's own format is
    // read from the device buffer.
    CDSTLBuffer(CTessaline* engine, std::unique_ptr<platform::sound::Buffer> deviceBuffer,
                const Description& description, int engineFlags);
    ~CDSTLBuffer() override;

    // The committed position while a position change waits to be applied, else the device's
    // cursor, in bytes.
    std::uint32_t GetWriteCursor() override;
    std::uint32_t GetPlayCursor() override;
    // The whole live sample memory; it stays valid and heard for the buffer's life.
    void* Lock() override;
    double GetTimeLeft() override { return 0.0; }
    bool IsStreaming() override { return false; }
    // The platform::sound::Buffer underneath.
    void* GetNativeBuffer() override;
    // The device plays it, or a committed play request waits for the worker.
    bool IsPlaying() override;

    // The device buffer's counts of played and mixed bytes.
    bool GetPlayedBytes(std::uint64_t* playedBytes, std::uint64_t* mixedBytes) override;
    void SetAudibleEnd(std::uint64_t playedBytes) override;

    const Description& GetDescription() const { return description_; }

    // Linear gain to hundredths of a decibel: 2000 × log10(gain) in double precision, at least
    // -10000 (also for 0, negative and not-a-number gains), truncated toward zero. A gain above
    // 1 gives a positive value, which the device refuses.
    static std::int32_t VolumeDb100(float gain);
    // Pan -1..+1 to hundredths of a decibel: 2000 × log10(1 + |pan|), negative for pan < 0,
    // truncated toward zero; ±1 gives ±602.
    static std::int32_t PanDb100(float pan);

    void ApplyPlay(bool loop) override;
    void ApplyCurrentPosition(int positionBytes) override;
    void ApplyFrequency(int samplesPerSec) override;
    void ApplyVolume(float gain) override;
    void ApplyPan(float pan) override;
    void ApplyStop() override;
    void ApplyFormat(const WAVEFORMATEX& format) override;

private:
    CDSTLBuffer(CTessaline* engine, std::unique_ptr<platform::sound::Buffer>&& deviceBuffer,
                const Description& description, int engineFlags, const WAVEFORMATEX& format);
    std::uint32_t CursorBytes(bool write);
    static WAVEFORMATEX FormatOf(const platform::sound::Buffer& deviceBuffer,
                                 const Description& description);

    std::unique_ptr<platform::sound::Buffer> deviceBuffer_;
    Description description_;
};

// Conversions between the engine's format record and the device's.
platform::sound::Format ToDeviceFormat(const WAVEFORMATEX& format);
WAVEFORMATEX ToWaveFormat(const platform::sound::Format& format);
