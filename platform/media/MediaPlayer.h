#pragma once
// The media player of the launcher's form: opens a video file, plays it into the part of the
// form it covers (each frame scaled to that area, the sound through an audio sink) and stops
// and closes it. Playing runs on the form's loop: the player is a ticker of its form while it
// plays, and shows the frame that is due at the loop's time, so on a virtual clock a test sees
// exactly which frame shows when.
//
// Thread safety: the form's thread only.

#include "platform/form/Form.h"
#include "platform/media/AudioSink.h"
#include "platform/media/MediaDecoder.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace platform::media {

class MediaPlayer final : public form::Ticker {
public:
    // Shows on `display`; the sound goes to `sink`, an SdlAudioSink when null.
    explicit MediaPlayer(form::Form& display, std::unique_ptr<AudioSink> sink = nullptr);
    ~MediaPlayer() override;
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Properties. The display area is the part of bounds inside the form's client area.
    form::Rect bounds;
    std::string fileName; // relative names start from the current folder

    // Opens fileName and decodes its first picture (or sound), not yet shown; throws MediaError
    // with the reason when the file cannot be played. An open file is closed first.
    void Open();
    // Starts playing from the present position without waiting; throws MediaError when the
    // player is not open. Playing stops by itself at the end of the file, with its last picture
    // still shown.
    void Play();
    // Stops at the present position; the picture stays and queued sound is dropped.
    void Stop();
    // Stops, closes the file and takes the picture off the form.
    void Close();

    bool IsOpen() const { return decoder_ != nullptr; }
    bool IsPlaying() const { return playing_; }
    // Milliseconds into the file.
    std::uint32_t PositionMs() const;
    // The picture shown (or last shown) on the form.
    const form::Picture& CurrentPicture() const { return picture_; }

    // The form's loop calls this while the player plays.
    std::uint32_t Tick(std::uint32_t nowMs) override;

private:
    form::Rect DisplayArea() const;
    void Show(const DecodedItem& frame);
    void QueueSound(const DecodedItem& sound);
    // Decodes on until a picture is due later than positionMs and the sound is queued a little
    // beyond it, or the file ends; shows the newest picture that is due.
    void DecodeUpTo(std::uint32_t positionMs);

    form::Form& display_;
    std::unique_ptr<AudioSink> sink_;
    std::unique_ptr<MediaDecoder> decoder_;
    RgbScaler scaler_;
    form::Picture picture_;
    // Pictures decoded but not yet due (a file's sound may lie well behind its pictures, so a
    // few are decoded ahead); sound decoded before playing started.
    std::deque<DecodedItem> pictures_;
    std::deque<DecodedItem> earlySound_;
    bool ended_ = false;
    bool playing_ = false;
    bool soundStarted_ = false;
    std::uint32_t playStartedMs_ = 0;   // clock time when the present play began
    std::uint32_t startPositionMs_ = 0; // position at that time
    std::uint32_t stoppedPositionMs_ = 0;
    std::uint64_t soundQueuedMs_ = 0;
};

} // namespace platform::media
