#pragma once
// Where the media player's sound goes: SDL audio in the program, a recording sink in tests.
// Sound is signed 16-bit stereo at the rate given to Start.
//
// Thread safety: the player's thread only (the SDL sink's device plays on SDL's own thread).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::media {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Gets ready for sound at rateHz and starts playing what is queued; false when there is no
    // output (the video then plays without its sound).
    virtual bool Start(int rateHz) = 0;
    // Adds frames (two samples each) behind what is queued.
    virtual void Queue(const std::int16_t* samples, std::size_t frames) = 0;
    // Stops at once and drops what is queued.
    virtual void Stop() = 0;
};

// Plays through SDL2 audio: the device opens at Start and closes at Stop.
class SdlAudioSink final : public AudioSink {
public:
    ~SdlAudioSink() override;
    bool Start(int rateHz) override;
    void Queue(const std::int16_t* samples, std::size_t frames) override;
    void Stop() override;

private:
    std::uint32_t device_ = 0;
};

// Keeps every queued sample, for tests.
class RecordingAudioSink final : public AudioSink {
public:
    bool Start(int rateHz) override;
    void Queue(const std::int16_t* samples, std::size_t frames) override;
    void Stop() override { ++stops_; }

    int RateHz() const { return rateHz_; }
    const std::vector<std::int16_t>& Samples() const { return samples_; }
    int Starts() const { return starts_; }
    int Stops() const { return stops_; }

private:
    int rateHz_ = 0;
    int starts_ = 0;
    int stops_ = 0;
    std::vector<std::int16_t> samples_;
};

} // namespace platform::media
