/*
 * Feeds sound to an SDL playback device, or just collects it in memory. A nonzero device_ means an
 * open device that also holds one reference on SDL's audio subsystem, given back by Stop.
 */
#include "platform/media/AudioSink.h"

#include <SDL2/SDL.h>

#include "platform/system/Log.h"

namespace platform::media {

SdlAudioSink::~SdlAudioSink() {
    Stop();
}

bool SdlAudioSink::Start(int rateHz) {
    // An open device only resumes, at the rate it was opened with; rateHz counts again after Stop.
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        system::Log(system::LogLevel::kWarning, system::LogCategory::kMedia, "no sound output: %s",
                    SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = rateHz;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    // No changes allowed: SDL converts to whatever the device needs.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) {
        system::Log(system::LogLevel::kWarning, system::LogCategory::kMedia, "no sound output: %s",
                    SDL_GetError());
        // Balances the init here, since Stop returns early while device_ is 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // SDL opens a device paused.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioSink::Queue(const std::int16_t* samples, std::size_t frames) {
    if (device_ != 0) {
        // A stereo frame is 4 bytes, so 1024 frames queue 4096; SDL copies them.
        SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames * 2 * sizeof(std::int16_t)));
    }
}

void SdlAudioSink::Stop() {
    if (device_ == 0) {
        return;
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool RecordingAudioSink::Start(int rateHz) {
    rateHz_ = rateHz;
    ++starts_;
    return true;
}

void RecordingAudioSink::Queue(const std::int16_t* samples, std::size_t frames) {
    // Samples pile up across restarts, as neither Start nor Stop clears them.
    samples_.insert(samples_.end(), samples, samples + frames * 2);
}

} // namespace platform::media
