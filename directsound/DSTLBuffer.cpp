/*
 * Turns the engine's buffer operations into calls on one platform sound buffer, which the object
 * owns for life. The Apply operations carry committed changes to the device, and gain and pan pass
 * through VolumeDb100 and PanDb100 on the way. Cursor and play queries go the other way, but they
 * also read the committed parameters, so a position or play request that the worker has yet to
 * apply already shows in the answer.
 */
#include "directsound/DSTLBuffer.h"

#include <cmath>

namespace sound = platform::sound;

namespace {

// Far beyond any level the device accepts, so that an infinite value stays refused instead of
// overflowing the conversion.
constexpr double kBeyondAnyLevelDb100 = 1e6;

// Not-a-number becomes 0 and the range is cut before the cast, because casting a double that does
// not fit the integer is undefined behaviour. An infinite gain ends as 1000000. The fraction is
// dropped toward zero: -602.06 gives -602.
std::int32_t TruncateDb100(double db100) {
    if (std::isnan(db100)) {
        return 0;
    }
    if (db100 > kBeyondAnyLevelDb100) {
        db100 = kBeyondAnyLevelDb100;
    } else if (db100 < -kBeyondAnyLevelDb100) {
        db100 = -kBeyondAnyLevelDb100;
    }
    return static_cast<std::int32_t>(std::trunc(db100));
}

} // namespace

sound::Format ToDeviceFormat(const WAVEFORMATEX& format) {
    sound::Format out;
    out.formatTag = format.formatTag;
    out.channels = format.channels;
    out.samplesPerSec = format.samplesPerSec;
    out.avgBytesPerSec = format.avgBytesPerSec;
    out.blockAlign = format.blockAlign;
    out.bitsPerSample = format.bitsPerSample;
    out.extraSize = format.cbSize;
    return out;
}

WAVEFORMATEX ToWaveFormat(const sound::Format& format) {
    WAVEFORMATEX out{};
    out.formatTag = format.formatTag;
    out.channels = format.channels;
    out.samplesPerSec = format.samplesPerSec;
    out.avgBytesPerSec = format.avgBytesPerSec;
    out.blockAlign = format.blockAlign;
    out.bitsPerSample = format.bitsPerSample;
    out.cbSize = format.extraSize;
    return out;
}

// The private constructor takes the pointer by rvalue reference, so std::move here moves nothing
// yet and FormatOf can read *deviceBuffer whichever argument is evaluated first. With a by-value
// parameter there, the pointer could be empty before that read.
CDSTLBuffer::CDSTLBuffer(CTessaline* engine, std::unique_ptr<sound::Buffer> deviceBuffer,
                         const Description& description, int engineFlags)
    : CDSTLBuffer(engine, std::move(deviceBuffer), description, engineFlags,
                  FormatOf(*deviceBuffer, description)) {}

CDSTLBuffer::CDSTLBuffer(CTessaline* engine, std::unique_ptr<sound::Buffer>&& deviceBuffer,
                         const Description& description, int engineFlags,
                         const WAVEFORMATEX& format)
    : CTLBuffer(engine, &format, description.sizeBytes, engineFlags),
      deviceBuffer_(std::move(deviceBuffer)), description_(description) {}

WAVEFORMATEX CDSTLBuffer::FormatOf(const sound::Buffer& deviceBuffer,
                                   const Description& description) {
    if (description.hasFormat) {
        return description.format;
    }
    sound::Format format;
    deviceBuffer.GetFormat(&format);
    return ToWaveFormat(format);
}

CDSTLBuffer::~CDSTLBuffer() = default;

// While a position change waits, both cursors give the same committed position, since the device
// would still report the place it is about to leave.
std::uint32_t CDSTLBuffer::CursorBytes(bool write) {
    const TLBufferParams committed = ReadCommitted();
    if (committed.positionChanged) {
        return static_cast<std::uint32_t>(committed.position);
    }
    std::uint32_t play = 0;
    std::uint32_t written = 0;
    deviceBuffer_->GetCurrentPosition(&play, &written);
    return write ? written : play;
}

std::uint32_t CDSTLBuffer::GetWriteCursor() {
    return CursorBytes(true);
}

std::uint32_t CDSTLBuffer::GetPlayCursor() {
    return CursorBytes(false);
}

bool CDSTLBuffer::GetPlayedBytes(std::uint64_t* playedBytes, std::uint64_t* mixedBytes) {
    return deviceBuffer_->GetPlayedBytes(playedBytes, mixedBytes) == platform::sound::Result::kOk;
}

void CDSTLBuffer::SetAudibleEnd(std::uint64_t playedBytes) {
    deviceBuffer_->SetAudibleEnd(playedBytes);
}

// Locks from offset 0 over the entire buffer, so no second, wrapped part is asked for and its
// pointers are null. A refused lock gives null.
void* CDSTLBuffer::Lock() {
    void* first = nullptr;
    std::uint32_t firstBytes = 0;
    if (deviceBuffer_->Lock(0, 0, &first, &firstBytes, nullptr, nullptr,
                            sound::kLockEntireBuffer) != sound::Result::kOk) {
        return nullptr;
    }
    return first;
}

void* CDSTLBuffer::GetNativeBuffer() {
    return deviceBuffer_.get();
}

// The committed request counts only when the device is not playing or its status cannot be read. A
// committed stop therefore still reads as playing until the device has stopped.
bool CDSTLBuffer::IsPlaying() {
    std::uint32_t status = 0;
    if (deviceBuffer_->GetStatus(&status) == sound::Result::kOk &&
        (status & sound::kStatusPlaying) != 0) {
        return true;
    }
    const TLBufferParams committed = ReadCommitted();
    return committed.play && committed.playChanged;
}

std::int32_t CDSTLBuffer::VolumeDb100(float gain) {
    const double g = gain; // double precision keeps 0.1f at -1999 (it lies just above 0.1)
    // The negated comparison also catches not-a-number, which a plain g <= 0.0 would let through
    // to the logarithm.
    if (!(g > 0.0)) {
        return sound::kVolumeMinDb100;
    }
    // A gain of 0.5 gives -602.06 and so -602. Gains under 0.00001 come out below -10000 and are
    // raised to that minimum.
    const double db100 = 2000.0 * std::log10(g);
    if (db100 < sound::kVolumeMinDb100) {
        return sound::kVolumeMinDb100;
    }
    return TruncateDb100(db100);
}

// The size comes from |pan| and the sign is put back afterwards, so opposite pans mirror each
// other: 0.5 gives 352 and -0.5 gives -352.
std::int32_t CDSTLBuffer::PanDb100(float pan) {
    const double p = pan;
    const double db100 = 2000.0 * std::log10(1.0 + std::fabs(p));
    return TruncateDb100(p < 0.0 ? -db100 : db100);
}

void CDSTLBuffer::ApplyPlay(bool loop) {
    deviceBuffer_->Play(loop ? sound::kPlayLooping : 0);
}

void CDSTLBuffer::ApplyCurrentPosition(int positionBytes) {
    deviceBuffer_->SetCurrentPosition(static_cast<std::uint32_t>(positionBytes));
}

void CDSTLBuffer::ApplyFrequency(int samplesPerSec) {
    deviceBuffer_->SetFrequency(static_cast<std::uint32_t>(samplesPerSec));
}

void CDSTLBuffer::ApplyVolume(float gain) {
    deviceBuffer_->SetVolume(VolumeDb100(gain));
}

void CDSTLBuffer::ApplyPan(float pan) {
    deviceBuffer_->SetPan(PanDb100(pan));
}

void CDSTLBuffer::ApplyStop() {
    deviceBuffer_->Stop();
}

void CDSTLBuffer::ApplyFormat(const WAVEFORMATEX& format) {
    deviceBuffer_->SetFormat(ToDeviceFormat(format));
}
