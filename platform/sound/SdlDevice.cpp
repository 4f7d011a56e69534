#include "platform/sound/SdlDevice.h"

#include <SDL2/SDL.h>

#include <string>

namespace platform::sound {
namespace {

// SDL's own text for the step that failed.
void KeepSdlReason(const char* step) {
    SetFailureReason((std::string(step) + ": " + SDL_GetError()).c_str());
}

} // namespace

Result SdlDevice::Open(std::unique_ptr<Device>* device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        KeepSdlReason("SDL_InitSubSystem");
        return Result::kNoDriver;
    }
    std::unique_ptr<SdlDevice> opened(new SdlDevice());
    const Result result = opened->OpenOutput(DefaultOutputFormat());
    if (result != Result::kOk) {
        opened.reset(); // its destructor quits the audio subsystem again
        return result;
    }
    *device = std::move(opened);
    return Result::kOk;
}

SdlDevice::~SdlDevice() {
    Detach();
    CloseOutput();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Result SdlDevice::OnPrimaryFormat(const Format& format) {
    CloseOutput();
    return OpenOutput(format);
}

Result SdlDevice::OpenOutput(const Format& format) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.samplesPerSec);
    wanted.format = format.bitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kChunkFrames;
    wanted.callback = &SdlDevice::FillCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to what the hardware wants, so the mixer always
    // produces exactly the primary format.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) {
        KeepSdlReason("SDL_OpenAudioDevice");
        return Result::kNoDriver;
    }
    blockAlign_ = format.blockAlign;
    SetWriteLeadFrames(obtained.samples);
    outputId_ = id;
    SDL_PauseAudioDevice(outputId_, 0);
    return Result::kOk;
}

void SdlDevice::CloseOutput() {
    if (outputId_ != 0) {
        SDL_CloseAudioDevice(outputId_); // waits for a running callback to return
        outputId_ = 0;
    }
}

void SdlDevice::FillCallback(void* self, std::uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlDevice*>(self);
    device->MixInto(stream, static_cast<std::uint32_t>(bytes) / device->blockAlign_);
}

} // namespace platform::sound
