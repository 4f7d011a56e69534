#include "platform/media/MediaDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/system/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform::media {
namespace {

// Containers a video or sound file comes in. Playlist and reference formats (hls, concat, ...)
// are left out, since they make the library open further files or addresses.
constexpr char kContainerFormats[] =
    "mpeg,mpegts,mpegvideo,m4v,h264,hevc,avi,matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,ogg,flv,asf,"
    "mp3,wav,aac,flac";
// The largest sound rate taken from a file, beyond anything a video holds.
constexpr int kMaxAudioRateHz = 384000;
// The block in which the library reads the file.
constexpr int kReadBlockBytes = 64 << 10;

// The scaler's vector code reads and writes pixels in blocks, past the end of a short line and
// of the last one. So pictures go in and out of it laid out as av_image_alloc lays out FFmpeg's
// own: the width rounded up to 8 pixels, each line to kLineAlignBytes, then one spare line and
// kPaddingBytes more; they are copied from and to the packed RGB that the player uses.
constexpr int kLineAlignBytes = 64;
constexpr std::size_t kPaddingBytes = 64;

struct PaddedLayout {
    int lineBytes = 0;
    std::size_t totalBytes = 0;
};

// The layout of a width x height RGB picture for the scaler; false for a size it cannot have.
bool LayoutFor(int width, int height, PaddedLayout* layout) {
    int lines[4] = {};
    if (width <= 0 || height <= 0 || width > kMaxSideLength || height > kMaxSideLength ||
        av_image_fill_linesizes(lines, AV_PIX_FMT_RGB24, FFALIGN(width, 8)) < 0) {
        return false;
    }
    layout->lineBytes = FFALIGN(lines[0], kLineAlignBytes);
    layout->totalBytes =
        static_cast<std::size_t>(layout->lineBytes) * (static_cast<std::size_t>(height) + 1) +
        kPaddingBytes;
    return true;
}

// The file, read through its descriptor: the library never opens the name itself, so what was
// checked is what is read.
int ReadInput(void* opaque, std::uint8_t* buffer, int size) {
    const int fd = *static_cast<const int*>(opaque);
    for (;;) {
        const ssize_t n = read(fd, buffer, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return AVERROR(errno);
        }
        return n == 0 ? AVERROR_EOF : static_cast<int>(n);
    }
}

std::int64_t SeekInput(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<const int*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat info {};
        return fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // For a code it does not know, av_strerror still writes a generic text, so its result needs no
    // check.
    av_strerror(code, text, sizeof text);
    return text;
}

struct CodecDeleter {
    // The call nulls the pointer whose address it gets, here only the operator's own copy.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecPointer = std::unique_ptr<AVCodecContext, CodecDeleter>;

// A decoder for one stream, or null when the stream's codec is unknown or will not open.
CodecPointer OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    CodecPointer context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) {
        return nullptr;
    }
    context->thread_count = 1;
    // No picture larger than the limit gets memory, whatever the stream's header claims.
    context->max_pixels = static_cast<std::int64_t>(kMaxSideLength) * kMaxSideLength;
    // Damaged data is reported rather than patched over, so that it can be skipped.
    context->err_recognition |= AV_EF_EXPLODE;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        return nullptr;
    }
    return context;
}

} // namespace

struct MediaDecoder::State {
    int fd = -1;
    AVIOContext* input = nullptr;
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    CodecPointer video;
    CodecPointer audio;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // What the resampler was set up for; a frame that differs in any of these gets a new one.
    int resamplerRateHz = 0;
    int resamplerFormat = -1;
    AVChannelLayout resamplerLayout{};
    // The rate all sound comes out at: the stream's when it opened.
    int outputRateHz = 0;
    bool firstTimeKnown = false;
    std::int64_t firstTimeMs = 0;
    std::int64_t lastTimeMs = 0;
    std::int64_t frameStepMs = 40;
    // Which decoder frames are taken from next, and how far the file is read.
    AVCodecContext* draining = nullptr;
    bool inputEnded = false;
    int damagedPieces = 0;
    bool videoFlushed = false;
    bool audioFlushed = false;
    // The scaler's picture, in its padded layout.
    std::vector<std::uint8_t> picture;

    ~State() {
        av_channel_layout_uninit(&resamplerLayout);
        swr_free(&resampler);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        video.reset();
        audio.reset();
        // The format context leaves its input alone, since it was handed in.
        avformat_close_input(&format);
        if (input != nullptr) {
            av_freep(&input->buffer);
            avio_context_free(&input);
        }
        if (fd >= 0) {
            close(fd);
        }
    }

    bool VideoFrame(DecodedItem* item);
    bool AudioFrame(DecodedItem* item);
    bool TakeFrame(AVCodecContext* codec, DecodedItem* item);
};

MediaDecoder::MediaDecoder(const std::string& fileName) : state_(std::make_unique<State>()) {
    const std::string prefix = "Cannot open \"" + fileName + "\": ";
    // The reason for a failure travels in the error; the library's own reports of damaged
    // frames, which the player skips, would only flood the error stream.
    av_log_set_level(AV_LOG_FATAL);
    // A name is a file name, never an address or a protocol, and only a regular file is read:
    // the library is handed its descriptor, so a FIFO or a device is never opened by it.
    system::InputRefusal refusal = system::InputRefusal::kNone;
    state_->fd = system::OpenInputDescriptor(fileName, kMaxFileBytes, &refusal);
    if (state_->fd < 0) {
        throw MediaError(prefix + system::RefusalText(refusal));
    }
    auto* block = static_cast<std::uint8_t*>(av_malloc(kReadBlockBytes));
    state_->input = block != nullptr ? avio_alloc_context(block, kReadBlockBytes, 0, &state_->fd,
                                                          ReadInput, nullptr, SeekInput)
                                     : nullptr;
    state_->format = state_->input != nullptr ? avformat_alloc_context() : nullptr;
    if (state_->format == nullptr) {
        if (state_->input == nullptr) {
            av_free(block);
        }
        throw MediaError(prefix + ErrorText(AVERROR(ENOMEM)));
    }
    state_->format->pb = state_->input;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kContainerFormats, 0);
    const int opened = avformat_open_input(&state_->format, fileName.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        throw MediaError(prefix + ErrorText(opened));
    }
    const int found = avformat_find_stream_info(state_->format, nullptr);
    if (found < 0) {
        throw MediaError(prefix + ErrorText(found));
    }
    const int videoIndex =
        av_find_best_stream(state_->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex >= 0) {
        const AVCodecParameters* parameters = state_->format->streams[videoIndex]->codecpar;
        if (parameters->width > kMaxSideLength || parameters->height > kMaxSideLength) {
            throw MediaError(prefix + "its pictures of " + std::to_string(parameters->width) +
                             " x " + std::to_string(parameters->height) +
                             " pixels are larger than " + std::to_string(kMaxSideLength) +
                             " on a side");
        }
        if (parameters->width > 0 && parameters->height > 0) {
            state_->video = OpenDecoder(state_->format->streams[videoIndex]);
        }
        state_->videoIndex = state_->video ? videoIndex : -1;
        const AVRational rate = state_->format->streams[videoIndex]->avg_frame_rate;
        if (rate.num > 0 && rate.den > 0 && av_q2d(rate) >= 1.0) {
            state_->frameStepMs = std::max<std::int64_t>(1, av_rescale(1000, rate.den, rate.num));
        }
    }
    const int audioIndex =
        av_find_best_stream(state_->format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    if (audioIndex >= 0) {
        const AVCodecParameters* parameters = state_->format->streams[audioIndex]->codecpar;
        if (parameters->sample_rate > 0 && parameters->sample_rate <= kMaxAudioRateHz &&
            parameters->ch_layout.nb_channels > 0) {
            state_->audio = OpenDecoder(state_->format->streams[audioIndex]);
        }
        state_->audioIndex = state_->audio ? audioIndex : -1;
        state_->outputRateHz = state_->audio ? parameters->sample_rate : 0;
    }
    if (!state_->video && !state_->audio) {
        throw MediaError(prefix + "no video or sound that can be played");
    }
    state_->packet = av_packet_alloc();
    state_->frame = av_frame_alloc();
    if (state_->packet == nullptr || state_->frame == nullptr) {
        throw MediaError(prefix + ErrorText(AVERROR(ENOMEM)));
    }
}

// Defaulted here rather than in the header because unique_ptr needs the complete State to delete
// it.
MediaDecoder::~MediaDecoder() = default;

bool MediaDecoder::HasVideo() const {
    return state_->video != nullptr;
}
bool MediaDecoder::HasAudio() const {
    return state_->audio != nullptr;
}
int MediaDecoder::DamagedPieces() const {
    return state_->damagedPieces;
}
int MediaDecoder::AudioRateHz() const {
    return state_->outputRateHz;
}

bool MediaDecoder::State::VideoFrame(DecodedItem* item) {
    // A damaged picture is left out rather than shown half made.
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxSideLength ||
        frame->height > kMaxSideLength || frame->format < 0 || frame->decode_error_flags != 0 ||
        (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
        return false;
    }
    PaddedLayout layout;
    if (!LayoutFor(frame->width, frame->height, &layout)) {
        return false;
    }
    scaler = sws_getCachedContext(
        scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (scaler == nullptr) {
        return false;
    }
    picture.resize(layout.totalBytes);
    std::uint8_t* planes[4] = {picture.data(), nullptr, nullptr, nullptr};
    int strides[4] = {layout.lineBytes, 0, 0, 0};
    if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) <= 0) {
        return false;
    }
    item->width = frame->width;
    item->height = frame->height;
    item->rgb.resize(static_cast<std::size_t>(frame->width) * frame->height * 3);
    av_image_copy_plane(item->rgb.data(), frame->width * 3, picture.data(), layout.lineBytes,
                        frame->width * 3, frame->height);
    // Times count from the first picture and never go back; a picture without a time stamp (the
    // last ones out of the decoder may have none) follows its predecessor by one frame.
    const AVRational base = format->streams[videoIndex]->time_base;
    const std::int64_t stamp = frame->best_effort_timestamp;
    std::int64_t timeMs = 0;
    if (stamp != AV_NOPTS_VALUE && base.num > 0 && base.den > 0) {
        timeMs = av_rescale_q(stamp, base, AVRational{1, 1000});
        if (!firstTimeKnown) {
            firstTimeKnown = true;
            firstTimeMs = timeMs;
        }
        timeMs = std::max(timeMs - firstTimeMs, lastTimeMs);
    } else {
        timeMs = firstTimeKnown ? lastTimeMs + frameStepMs : 0;
        if (!firstTimeKnown) {
            firstTimeKnown = true;
        }
    }
    lastTimeMs = timeMs;
    item->kind = DecodedItem::Kind::Video;
    item->timeMs = timeMs;
    return true;
}

bool MediaDecoder::State::AudioFrame(DecodedItem* item) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->sample_rate > kMaxAudioRateHz ||
        frame->ch_layout.nb_channels <= 0) {
        return false;
    }
    // Setting up a resampler is costly and it carries samples over from block to block, so it is
    // kept while the rate, format and channels stay the same.
    if (resampler == nullptr || resamplerRateHz != frame->sample_rate ||
        resamplerFormat != frame->format ||
        av_channel_layout_compare(&resamplerLayout, &frame->ch_layout) != 0) {
        swr_free(&resampler);
        av_channel_layout_uninit(&resamplerLayout);
        // The frame's own layout is remembered, not the default chosen below for an unspecified
        // one. Otherwise such frames would differ from it each time and force a new resampler for
        // every block.
        if (av_channel_layout_copy(&resamplerLayout, &frame->ch_layout) < 0) {
            return false;
        }
        AVChannelLayout in{};
        // An unspecified order gives only the number of channels, so the usual layout for that
        // number is assumed, such as stereo for two.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&in, frame->ch_layout.nb_channels);
        } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
            return false;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The output rate stays the one reported by AudioRateHz, even when a later frame has
        // another rate, because the sink was started with it.
        const int made = swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, outputRateHz,
                                             &in, static_cast<AVSampleFormat>(frame->format),
                                             frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || swr_init(resampler) < 0) {
            // A null resampler makes the next frame try the set-up again.
            swr_free(&resampler);
            return false;
        }
        resamplerRateHz = frame->sample_rate;
        resamplerFormat = frame->format;
    }
    // This is an upper bound that includes samples the resampler still holds. The buffer is cut to
    // the real count afterwards: 1000 frames returned leave 2000 values.
    const int room = swr_get_out_samples(resampler, frame->nb_samples);
    if (room <= 0) {
        return false;
    }
    item->samples.assign(static_cast<std::size_t>(room) * 2, 0);
    std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(item->samples.data())};
    const int got =
        swr_convert(resampler, out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                    frame->nb_samples);
    if (got <= 0) {
        return false;
    }
    item->samples.resize(static_cast<std::size_t>(got) * 2);
    item->kind = DecodedItem::Kind::Audio;
    return true;
}

// Takes one frame from a decoder; false when it has none ready (it then stops being drained).
bool MediaDecoder::State::TakeFrame(AVCodecContext* codec, DecodedItem* item) {
    // One packet may yield several frames. After a success draining stays set, so the following
    // call of Next comes back here for the rest.
    for (;;) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received < 0) {
            // EAGAIN means the decoder wants another packet and EOF that it is fully flushed;
            // neither is damage.
            if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
                ++damagedPieces;
            }
            draining = nullptr;
            return false;
        }
        const bool made = codec == video.get() ? VideoFrame(item) : AudioFrame(item);
        av_frame_unref(frame);
        if (made) {
            return true;
        }
        // The rejected frame is passed over and the loop asks the same decoder for its next one.
        ++damagedPieces;
    }
}

void MediaDecoder::Next(DecodedItem* item) {
    State& s = *state_;
    // Set first so that returning without a frame reports the end; VideoFrame and AudioFrame
    // overwrite the kind when they succeed.
    item->kind = DecodedItem::Kind::End;
    for (;;) {
        // Emptying the decoder before reading on matters, since one with output waiting may refuse
        // a new packet, which would be counted as damage below.
        if (s.draining != nullptr && s.TakeFrame(s.draining, item)) {
            return;
        }
        if (s.inputEnded) {
            // Frames the decoders still hold come out after the end of the input.
            if (s.video && !s.videoFlushed) {
                // A null packet puts the decoder into flushing. The flag lets this happen once, so
                // after both decoders have run dry further calls keep returning End.
                s.videoFlushed = true;
                avcodec_send_packet(s.video.get(), nullptr);
                s.draining = s.video.get();
                continue;
            }
            if (s.audio && !s.audioFlushed) {
                s.audioFlushed = true;
                avcodec_send_packet(s.audio.get(), nullptr);
                s.draining = s.audio.get();
                continue;
            }
            return;
        }
        // Any read error ends the input, not just the end of the file; frames already inside the
        // decoders still come out.
        if (av_read_frame(s.format, s.packet) < 0) {
            s.inputEnded = true;
            continue;
        }
        AVCodecContext* codec = nullptr;
        if (s.packet->stream_index == s.videoIndex) {
            codec = s.video.get();
        } else if (s.packet->stream_index == s.audioIndex) {
            codec = s.audio.get();
        }
        // A packet the decoder refuses is damaged data and is skipped.
        if (codec != nullptr) {
            if (avcodec_send_packet(codec, s.packet) == 0) {
                s.draining = codec;
            } else {
                ++s.damagedPieces;
            }
        }
        // The decoder keeps its own reference to the data it needs, so the packet is released
        // whether it was accepted, refused or belonged to another stream.
        av_packet_unref(s.packet);
    }
}

RgbScaler::~RgbScaler() {
    sws_freeContext(context_);
}

bool RgbScaler::Scale(const std::vector<std::uint8_t>& rgb, int width, int height, int outWidth,
                      int outHeight, std::vector<std::uint8_t>* out) {
    PaddedLayout inLayout;
    PaddedLayout outLayout;
    if (!LayoutFor(width, height, &inLayout) || !LayoutFor(outWidth, outHeight, &outLayout) ||
        rgb.size() < static_cast<std::size_t>(width) * height * 3) {
        return false;
    }
    context_ = sws_getCachedContext(context_, width, height, AV_PIX_FMT_RGB24, outWidth, outHeight,
                                    AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context_ == nullptr) {
        return false;
    }
    in_.resize(inLayout.totalBytes);
    av_image_copy_plane(in_.data(), inLayout.lineBytes, rgb.data(), width * 3, width * 3, height);
    out_.resize(outLayout.totalBytes);
    const std::uint8_t* in[4] = {in_.data(), nullptr, nullptr, nullptr};
    const int inStrides[4] = {inLayout.lineBytes, 0, 0, 0};
    std::uint8_t* planes[4] = {out_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {outLayout.lineBytes, 0, 0, 0};
    if (sws_scale(context_, in, inStrides, 0, height, planes, strides) <= 0) {
        return false;
    }
    out->resize(static_cast<std::size_t>(outWidth) * outHeight * 3);
    av_image_copy_plane(out->data(), outWidth * 3, out_.data(), outLayout.lineBytes, outWidth * 3,
                        outHeight);
    return true;
}

} // namespace platform::media
