#pragma once
// The decoding half of the media player: opens a video file with FFmpeg's libraries and hands
// out its video frames (packed RGB at the video's own size) and its sound (signed 16-bit
// stereo) in file order, with no display and no clock of its own; and the scaler that fits a
// frame to the area it is shown in.
//
// Only local files in ordinary audio and video containers are opened: a file cannot make the
// decoder fetch an address or read other files (no playlists, no references to other media).
// The file itself must be a regular file (a FIFO or a device is refused at once, never waited
// on) of at most kMaxFileBytes, and its pictures at most kMaxSideLength on each side.
//
// Thread safety: one decoder belongs to one thread.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct SwsContext;

namespace platform::media {

// A failure of the media player; what() is the text shown to the user.
class MediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest video file opened: minutes of video at the sizes a launcher shows.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t{256} << 20;
// The largest side of a picture, in pixels, far beyond any video the launcher shows.
inline constexpr int kMaxSideLength = 4096;

// One piece of decoded media.
struct DecodedItem {
    enum class Kind { Video, Audio, End };
    Kind kind = Kind::End;
    // Video: the time of the frame from the first frame of the file, in milliseconds.
    std::int64_t timeMs = 0;
    // Video: width * height * 3 bytes. Audio: interleaved stereo samples.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::vector<std::int16_t> samples;
};

class MediaDecoder {
public:
    // Opens the file and its decoders; throws MediaError with the reason when the file cannot be
    // opened, its pictures are larger than the limit, or it holds neither video nor sound that
    // can be decoded.
    explicit MediaDecoder(const std::string& fileName);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    bool HasVideo() const;
    bool HasAudio() const;
    // The sound's rate in Hz (0 without sound); its samples always come as stereo.
    int AudioRateHz() const;
    // How many pieces of the file were found damaged so far (and skipped).
    int DamagedPieces() const;

    // Decodes up to the next video frame or block of sound and puts it into item; Kind::End once
    // the file is used up. Damaged parts of the file are skipped.
    void Next(DecodedItem* item);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Scales packed RGB pictures; keeps its set-up from one picture to the next of the same sizes.
class RgbScaler {
public:
    RgbScaler() = default;
    ~RgbScaler();
    RgbScaler(const RgbScaler&) = delete;
    RgbScaler& operator=(const RgbScaler&) = delete;

    // Scales a width x height picture to outWidth x outHeight into out; false when a size is
    // not positive or the input is too short.
    bool Scale(const std::vector<std::uint8_t>& rgb, int width, int height, int outWidth,
               int outHeight, std::vector<std::uint8_t>* out);

private:
    SwsContext* context_ = nullptr;
    // The picture in and out in the scaler's own layout (see PaddedPicture in the source).
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
};

} // namespace platform::media
