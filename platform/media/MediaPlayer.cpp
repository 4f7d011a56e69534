#include "platform/media/MediaPlayer.h"

#include "platform/system/Clock.h"

#include <algorithm>

namespace platform::media {
namespace {

// How far sound is decoded ahead of the position, so that the output never runs dry between two
// passes of the loop.
constexpr std::uint64_t kSoundLeadMs = 500;
// The most pictures decoded ahead while looking for sound: a second and more of video, and no
// more memory than a few seconds of a large video would take.
constexpr std::size_t kMaxPicturesAhead = 48;
constexpr std::size_t kMaxPictureBytesAhead = std::size_t{64} << 20;

std::size_t BytesOf(const std::deque<DecodedItem>& pictures) {
    std::size_t bytes = 0;
    for (const DecodedItem& picture : pictures) {
        bytes += picture.rgb.size();
    }
    return bytes;
}

} // namespace

MediaPlayer::MediaPlayer(form::Form& display, std::unique_ptr<AudioSink> sink)
    : display_(display), sink_(sink ? std::move(sink) : std::make_unique<SdlAudioSink>()) {}

MediaPlayer::~MediaPlayer() {
    Close();
}

form::Rect MediaPlayer::DisplayArea() const {
    return form::Intersect(bounds, form::Rect{0, 0, display_.clientWidth, display_.clientHeight});
}

void MediaPlayer::Open() {
    Close();
    auto decoder = std::make_unique<MediaDecoder>(fileName);
    // The first picture is decoded now, as opening shows it: a file that yields none fails here,
    // not later while it plays.
    DecodedItem item;
    std::deque<DecodedItem> sound;
    for (;;) {
        decoder->Next(&item);
        if (item.kind == DecodedItem::Kind::End) {
            throw MediaError("Cannot open \"" + fileName + "\": nothing in it can be decoded");
        }
        if (item.kind == DecodedItem::Kind::Video) {
            break;
        }
        sound.push_back(std::move(item));
        if (!decoder->HasVideo()) {
            break;
        }
    }
    // A first picture made from damaged data is what a cut-off or spoilt file gives.
    if (decoder->DamagedPieces() != 0) {
        throw MediaError("Cannot open \"" + fileName + "\": the file is damaged");
    }
    decoder_ = std::move(decoder);
    earlySound_ = std::move(sound);
    pictures_.clear();
    if (item.kind == DecodedItem::Kind::Video) {
        pictures_.push_back(std::move(item));
    }
    ended_ = false;
    stoppedPositionMs_ = 0;
    soundQueuedMs_ = 0;
}

void MediaPlayer::Play() {
    if (!decoder_) {
        throw MediaError("The media player has no open file");
    }
    if (playing_) {
        return;
    }
    playing_ = true;
    playStartedMs_ = system::NowMs();
    startPositionMs_ = stoppedPositionMs_;
    if (decoder_->HasAudio() && !soundStarted_) {
        soundStarted_ = sink_->Start(decoder_->AudioRateHz());
    }
    while (!earlySound_.empty()) {
        QueueSound(earlySound_.front());
        earlySound_.pop_front();
    }
    display_.AddTicker(this);
}

std::uint32_t MediaPlayer::PositionMs() const {
    if (!playing_) {
        return stoppedPositionMs_;
    }
    return startPositionMs_ + (system::NowMs() - playStartedMs_);
}

void MediaPlayer::Stop() {
    if (!playing_) {
        return;
    }
    stoppedPositionMs_ = PositionMs();
    playing_ = false;
    display_.RemoveTicker(this);
    if (soundStarted_) {
        sink_->Stop();
        soundStarted_ = false;
    }
}

void MediaPlayer::Close() {
    Stop();
    // After the end of the file its sound may still be playing out.
    if (soundStarted_) {
        sink_->Stop();
        soundStarted_ = false;
    }
    decoder_.reset();
    pictures_.clear();
    earlySound_.clear();
    if (display_.ShownPicture() == &picture_) {
        display_.HidePicture();
    }
}

void MediaPlayer::QueueSound(const DecodedItem& sound) {
    if (soundStarted_) {
        sink_->Queue(sound.samples.data(), sound.samples.size() / 2);
    }
    const int rateHz = std::max(1, decoder_->AudioRateHz());
    soundQueuedMs_ += sound.samples.size() / 2 * 1000 / static_cast<std::uint64_t>(rateHz);
}

void MediaPlayer::Show(const DecodedItem& frame) {
    const form::Rect area = DisplayArea();
    if (area.width <= 0 || area.height <= 0 ||
        !scaler_.Scale(frame.rgb, frame.width, frame.height, area.width, area.height,
                       &picture_.rgb)) {
        return;
    }
    picture_.width = area.width;
    picture_.height = area.height;
    ++picture_.serial;
    display_.ShowPicture(&picture_, area);
}

void MediaPlayer::DecodeUpTo(std::uint32_t positionMs) {
    // Of the pictures that fell due since the last pass only the newest is shown.
    DecodedItem due;
    bool haveDue = false;
    DecodedItem item;
    for (;;) {
        while (!pictures_.empty() &&
               pictures_.front().timeMs <= static_cast<std::int64_t>(positionMs)) {
            std::swap(due, pictures_.front());
            pictures_.pop_front();
            haveDue = true;
        }
        const bool wantPicture = decoder_->HasVideo() && pictures_.empty();
        const bool wantSound =
            decoder_->HasAudio() && soundQueuedMs_ <= positionMs + kSoundLeadMs &&
            pictures_.size() < kMaxPicturesAhead && BytesOf(pictures_) < kMaxPictureBytesAhead;
        if (ended_ || (!wantPicture && !wantSound)) {
            break;
        }
        decoder_->Next(&item);
        switch (item.kind) {
        case DecodedItem::Kind::Video:
            pictures_.push_back(std::move(item));
            break;
        case DecodedItem::Kind::Audio:
            QueueSound(item);
            break;
        case DecodedItem::Kind::End:
            ended_ = true;
            break;
        }
    }
    if (haveDue) {
        Show(due);
    }
}

std::uint32_t MediaPlayer::Tick(std::uint32_t nowMs) {
    if (!playing_ || !decoder_) {
        return form::kLoopPollMs;
    }
    const std::uint32_t positionMs = startPositionMs_ + (nowMs - playStartedMs_);
    DecodeUpTo(positionMs);
    if (ended_ && pictures_.empty()) {
        // At the end the player stops by itself; the sound already queued plays out.
        stoppedPositionMs_ = positionMs;
        playing_ = false;
        display_.RemoveTicker(this);
        return form::kLoopPollMs;
    }
    if (!pictures_.empty()) {
        const std::int64_t untilMs =
            pictures_.front().timeMs - static_cast<std::int64_t>(positionMs);
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(untilMs, 1, form::kLoopPollMs));
    }
    return form::kLoopPollMs;
}

} // namespace platform::media
