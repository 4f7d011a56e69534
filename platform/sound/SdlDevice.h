#pragma once
// The real backend: the default output device of SDL2 audio.
//
// SDL's audio thread pulls the mixed output in chunks of kChunkFrames; the write cursor leads
// the play cursor by one chunk (about 23 ms at 22050 Hz), the part the mixer may be reading.
// Every chunk wakes the audio thread, and the engine's worker wakes after the chunks that bring
// a block due, so the chunk sets what the sound costs the machine when little plays: 512 frames
// wake both half as often as 256 would, for 12 ms more delay behind the 50 ms the engine
// renders ahead.
// A new primary format closes and reopens the output in that format. SDL_AUDIODRIVER chooses
// SDL's driver (the dummy and disk drivers serve machines without sound).

#include "platform/sound/Device.h"

#include <cstdint>
#include <memory>

namespace platform::sound {

class SdlDevice final : public Device {
public:
    // Opens the default output at the default output format; kNoDriver when SDL has no audio.
    static Result Open(std::unique_ptr<Device>* device);
    ~SdlDevice() override;

    // Output frames per SDL callback.
    static constexpr std::uint16_t kChunkFrames = 512;

protected:
    Result OnPrimaryFormat(const Format& format) override;

private:
    SdlDevice() = default;
    Result OpenOutput(const Format& format);
    void CloseOutput();
    static void FillCallback(void* self, std::uint8_t* stream, int bytes);

    std::uint32_t outputId_ = 0; // SDL_AudioDeviceID, 0 while closed
    std::uint16_t blockAlign_ = 4;
};

} // namespace platform::sound
