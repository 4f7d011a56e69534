#pragma once
// The DirectSound output engine: opens the sound device for a window, sets the primary
// buffer's format and makes plain buffers (CDSTLBuffer) on the device.
//
// Life: like every engine, its worker is held until whoever built the most-derived object calls
// ReleaseStart. Device failures leave the constructor as a CTLException pointer (codes -4, -5,
// -8, TLException.h); the held worker is then discarded with the engine base.
//
// A class deriving from this one calls Stop first in its own destructor, as this class does, so
// that the worker never runs a virtual operation of an object being taken apart.
//
// Threads: construction, buffer creation and the primary buffer on the caller's thread; the
// worker applies buffer changes. The device is safe from both.

#include "directsound/DSTLBuffer.h"
#include "platform/sound/Device.h"
#include "tessaline/Tessaline.h"

#include <cstdint>
#include <memory>

class CDSTessaline : public CTessaline {
public:
    static constexpr int kFlagFrequency = 0x1; // engine flag bits
    static constexpr int kFlagPan = 0x2;
    static constexpr int kFlagVolume = 0x8;

    // Opens the given device (or, when it is null, the default one) for the window and sets
    // the primary format to 16-bit stereo at samplesPerSec.
    CDSTessaline(platform::sound::WindowHandle window, int samplesPerSec,
                 std::unique_ptr<platform::sound::Device> device);
    // The same without setting a primary format.
    CDSTessaline(platform::sound::WindowHandle window,
                 std::unique_ptr<platform::sound::Device> device);
    // Stops the worker, then frees the primary buffer and the device.
    ~CDSTessaline() override;

    CTLBuffer* GetPrimaryBuffer() override;
    // A buffer with every control (engine flags -1).
    CTLBuffer* CreatePCMBuffer(std::uint32_t sizeBytes, int samplesPerSec, int bitsPerSample,
                               int channels) override;
    // A plain buffer, registered; null when the device refuses the size or the format.
    CTLBuffer* CreateBuffer(std::uint32_t sizeBytes, int flags,
                            const WAVEFORMATEX* format) override;
    // Frees the primary buffer (it is in none of the engine's lists, so the worker never would).
    void ReleasePrimaryBuffer() override;
    void SetPrimaryFormat(int samplesPerSec, int bitsPerSample, int channels) override;
    // Null format: 16-bit stereo PCM at 22050 samples per second. Raises -5 or -8.
    void CreatePrimaryBuffer(const WAVEFORMATEX* format) override;
    // The platform::sound::Device.
    void* GetDirectSound() override;
    const char* GetVersionText() override;

    // Takes the device, or opens the default one (raises -4), and sets the exclusive
    // cooperative level for the window (raises -4).
    virtual void InitDirectSound(platform::sound::WindowHandle window,
                                 std::unique_ptr<platform::sound::Device> device);

    // The device's description flags for engine flags: bit 0 frequency (0x20), bit 1 pan
    // (0x40), bit 3 volume (0x80), always 0x18000; other bits add nothing.
    static std::uint32_t DescriptionFlags(int engineFlags);
    // A PCM format record with the extra size field 18.
    static WAVEFORMATEX PcmWaveFormat(int samplesPerSec, int bitsPerSample, int channels);

private:
    // Raises the system's text with the code, followed by the device backend's reason when it
    // gave one (also written to the debug stream).
    [[noreturn]] static void RaiseDeviceFailure(const char* text, int code);

    std::unique_ptr<platform::sound::Device> device_;
    std::unique_ptr<CDSTLBuffer> primary_; // caller's thread only
};
