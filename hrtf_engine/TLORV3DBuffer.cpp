#include "hrtf_engine/TLORV3DBuffer.h"

#include "hrtf_engine/TLORVBufferHost.h"
#include "kestgeometry/Polar.h"
#include "kestgeometry/Vector.h"
#include "orv_util/OrvRender.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kDegPerRad = 180.0 * (1.0 / std::numbers::pi);

template <typename T> void ResizeIfDifferent(std::vector<T>& buffer, std::size_t size) {
    if (buffer.size() != size) {
        buffer = std::vector<T>(size);
    }
}

std::uint8_t* Bytes(std::vector<std::int16_t>& samples) {
    return reinterpret_cast<std::uint8_t*>(samples.data());
}

} // namespace

CTLORV3DBuffer::CTLORV3DBuffer(CTLORVBufferHost* host, COrvRender* renderer,
                               const WAVEFORMATEX* format, std::uint32_t sizeBytes, int flags)
    : CTL3DBuffer(host->GetEngine(), format, sizeBytes, flags), host_(host),
      ring_(host->GetEngine(), host->GetOutputBufferSize(), host->GetSampleRate(),
            std::max(host->GetBlockSize(), 1)),
      frequency_(format != nullptr ? static_cast<std::int32_t>(format->samplesPerSec) : 0),
      pcm_((std::size_t{sizeBytes} + 1) / 2), renderer_(renderer),
      blockSize_(std::max(host->GetBlockSize(), 1)) {
    host_->AddSource();
    left_.resize(static_cast<std::size_t>(blockSize_));
    right_.resize(static_cast<std::size_t>(blockSize_));
}

CTLORV3DBuffer::~CTLORV3DBuffer() {
    host_->RemoveSource();
    // The pool's renderers are few: one not given back would be lost to every later source.
    host_->GiveBackRenderer(renderer_);
    // The ring goes with the members and marks its output for deletion.
}

std::uint32_t CTLORV3DBuffer::GetWriteCursor() {
    const TLBufferParams committed = ReadCommitted();
    const std::uint32_t p = static_cast<std::uint32_t>(
        committed.positionChanged ? committed.position : GetReadPosition());
    return (p + static_cast<std::uint32_t>(blockSize_)) % GetSize();
}

std::uint32_t CTLORV3DBuffer::GetPlayCursor() {
    const TLBufferParams committed = ReadCommitted();
    if (committed.positionChanged) {
        return (static_cast<std::uint32_t>(committed.position) +
                static_cast<std::uint32_t>(blockSize_)) %
               GetSize();
    }
    return static_cast<std::uint32_t>(GetReadPosition());
}

void* CTLORV3DBuffer::Lock() {
    return pcm_.data();
}

double CTLORV3DBuffer::GetTimeLeft() {
    return ring_.GetTimeLeft();
}

bool CTLORV3DBuffer::IsStreaming() {
    return streaming_.load(std::memory_order_acquire);
}

bool CTLORV3DBuffer::IsPlaying() {
    const TLBufferParams committed = ReadCommitted();
    return (committed.play && committed.playChanged) || IsStreaming();
}

bool CTLORV3DBuffer::IsEightBit() {
    return GetFormat()->bitsPerSample == 8;
}

bool CTLORV3DBuffer::IsStereo() {
    return GetFormat()->channels == 2;
}

int CTLORV3DBuffer::SourceBytesPerFrame() {
    return (IsEightBit() ? 1 : 2) * (IsStereo() ? 2 : 1);
}

int CTLORV3DBuffer::GetSourceFramesPerBlock() {
    const int rate = host_->GetSampleRate();
    if (rate <= 0 || frequency_ <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<double>(frequency_) / rate * blockSize_);
}

double CTLORV3DBuffer::GetOutputBytesPerSourceByte() {
    return (IsEightBit() ? 2.0 : 1.0) * (IsStereo() ? 1.0 : 2.0) * host_->GetSampleRate() /
           frequency_;
}

const std::uint8_t* CTLORV3DBuffer::FetchSourceBytes(std::uint32_t bytes) {
    const std::uint64_t size = GetSize();
    const auto old = static_cast<std::uint64_t>(GetReadPosition());
    const std::uint8_t* pcm = reinterpret_cast<const std::uint8_t*>(pcm_.data());
    std::uint8_t* fetch = Bytes(fetch_);
    readPosition_.store(static_cast<std::int32_t>((old + bytes) % size), std::memory_order_release);
    if (size > old + bytes) {
        // 16-bit samples are read in place only from a whole sample; a position made odd by an
        // odd data size is read through a copy.
        if (IsEightBit() || old % 2 == 0) {
            return pcm + old;
        }
        std::memcpy(fetch, pcm + old, bytes);
        return fetch;
    }
    if (loop_) {
        // A sound shorter than one block repeats within the block.
        std::uint64_t copied = 0;
        std::uint64_t from = old;
        while (copied < bytes) {
            const std::uint64_t chunk = std::min<std::uint64_t>(size - from, bytes - copied);
            std::memcpy(fetch + copied, pcm + from, chunk);
            copied += chunk;
            from = 0;
        }
        return fetch;
    }
    const std::uint64_t remaining = size - old;
    std::memcpy(fetch, pcm + old, remaining);
    std::memset(fetch + remaining, 0, bytes - remaining);
    ended_ = true;
    tail_ = static_cast<std::int32_t>(static_cast<double>(bytes - remaining) *
                                      GetOutputBytesPerSourceByte());
    return fetch;
}

const std::int16_t* CTLORV3DBuffer::Resample(const std::int16_t* source, int m,
                                             std::int16_t* destination, int n) {
    if (m == n) {
        return source;
    }
    // The position is accumulated, not multiplied, as the sound's rate pattern depends on it.
    const double step = static_cast<double>(m) / n;
    double position = 0.0;
    for (int i = 0; i < n; ++i) {
        destination[i] = source[static_cast<int>(position)];
        position += step;
    }
    return destination;
}

const std::int16_t* CTLORV3DBuffer::GetMonoBlock() {
    const int s = GetSourceFramesPerBlock();
    if (s <= 0) {
        return nullptr;
    }
    const auto bytes = static_cast<std::uint32_t>(s * SourceBytesPerFrame());
    ResizeIfDifferent(fetch_, (std::size_t{bytes} + 1) / 2);
    ResizeIfDifferent(mono_, static_cast<std::size_t>(s));
    ResizeIfDifferent(resampled_, static_cast<std::size_t>(blockSize_));

    const std::uint8_t* p = FetchSourceBytes(bytes);
    const std::int16_t* mono = mono_.data();
    if (IsEightBit()) {
        if (IsStereo()) {
            for (int i = 0; i < s; ++i) {
                mono_[i] =
                    static_cast<std::int16_t>(((p[2 * i] - 128) + (p[2 * i + 1] - 128)) * 64);
            }
        } else {
            for (int i = 0; i < s; ++i) {
                mono_[i] = static_cast<std::int16_t>((p[i] - 128) * 128);
            }
        }
    } else if (IsStereo()) {
        const auto* frames = reinterpret_cast<const std::int16_t*>(p);
        for (int i = 0; i < s; ++i) {
            mono_[i] = static_cast<std::int16_t>((frames[2 * i] + frames[2 * i + 1]) / 2);
        }
    } else {
        // 16-bit mono is used as it is: at the output rate it goes to the renderer uncopied.
        mono = reinterpret_cast<const std::int16_t*>(p);
    }
    return Resample(mono, s, resampled_.data(), blockSize_);
}

void CTLORV3DBuffer::WriteBlock(const std::int16_t* left, const std::int16_t* right) {
    std::int16_t* out = ring_.BeginBlock();
    for (int i = 0; i < blockSize_; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    ring_.EndBlock();
}

void CTLORV3DBuffer::RenderSilentBlock() {
    ring_.WriteSilentBlock();
    AdvanceReadPosition();
    lastVolume_ = 0.0f;
}

void CTLORV3DBuffer::RenderBlock() {
    if (!ring_.HasOutput()) {
        return;
    }
    if (ended_) {
        // Nothing of the sound is left to render, whatever the volume: silence until the end has
        // been heard.
        if (IsStreaming() && ring_.PlayCursorPassedEnd()) {
            ApplyStop();
        }
        ring_.WriteSilentBlock();
        return;
    }
    if (volume_ == 0.0f) {
        RenderSilentBlock();
        return;
    }
    // Without a listener (the game deletes it just before the engine) nobody hears the source;
    // a listener whose front and top are zero or parallel cannot place it.
    CTL3DListener* listener = host_->GetListener();
    if (listener == nullptr) {
        RenderSilentBlock();
        return;
    }
    const Vector& staged = GetStaged3D().position;
    float x = staged.x;
    float y = staged.y;
    float z = staged.z;
    listener->ToListenerSpace(&x, &y, &z);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        RenderSilentBlock();
        return;
    }
    const Polar polar{Vector(x, y, z)};
    renderer_->SetPosition(static_cast<float>(polar.azimuth * kDegPerRad),
                           static_cast<float>(polar.elevation * kDegPerRad), polar.distance);
    if (lastVolume_ == 0.0f) {
        renderer_->Reset();
    }
    lastVolume_ = volume_;

    const std::int16_t* mono = GetMonoBlock();
    if (mono == nullptr) {
        ring_.WriteSilentBlock();
        return;
    }
    renderer_->Process(mono, left_.data(), right_.data(), blockSize_);
    WriteBlock(left_.data(), right_.data());
    if (ended_) {
        ring_.MarkEnd(tail_);
    }
}

void CTLORV3DBuffer::AdvanceReadPosition() {
    const int s = GetSourceFramesPerBlock();
    if (s <= 0) {
        return;
    }
    const std::uint64_t size = GetSize();
    const auto old = static_cast<std::uint64_t>(GetReadPosition());
    const std::uint64_t bytes = static_cast<std::uint64_t>(s) * SourceBytesPerFrame();
    readPosition_.store(static_cast<std::int32_t>((old + bytes) % size), std::memory_order_release);
    // A block that reaches exactly the end of the data ends a one-shot too, as an audible block
    // would: a muted one-shot must end rather than hold its place for ever.
    if (size <= old + bytes && !loop_) {
        ApplyStop();
    }
}

void CTLORV3DBuffer::ApplyPlay(bool loop) {
    loop_ = loop;
    streaming_.store(true, std::memory_order_release);
    ended_ = false;
    renderer_->Reset();
    RenderBlock();
    // A muted one-shot may already have stopped in that block; its ring then stays stopped.
    if (IsStreaming()) {
        ring_.Play();
    }
}

void CTLORV3DBuffer::ApplyStop() {
    streaming_.store(false, std::memory_order_release);
    loop_ = false;
    ended_ = false;
    ring_.Stop();
}

void CTLORV3DBuffer::ApplyVolume(float gain) {
    volume_ = gain;
    ring_.SetVolume(gain, true);
}

void CTLORV3DBuffer::ApplyFrequency(int samplesPerSec) {
    frequency_ = samplesPerSec;
}

void CTLORV3DBuffer::ApplyCurrentPosition(int positionBytes) {
    // Positions outside the data would make the next fetch read before or past it; a position
    // inside a frame would read across two frames.
    if (positionBytes < 0 || static_cast<std::uint32_t>(positionBytes) >= GetSize()) {
        return;
    }
    const int frameBytes = SourceBytesPerFrame();
    readPosition_.store(positionBytes / frameBytes * frameBytes, std::memory_order_release);
}

void CTLORV3DBuffer::ApplyDistances(float minDistance, float maxDistance, float rolloff) {
    renderer_->SetDistanceModel(minDistance, maxDistance, rolloff);
}
