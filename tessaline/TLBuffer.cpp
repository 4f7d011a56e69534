/*
 * Carries playback parameters from the caller's thread to the worker in three copies of one block.
 * Setters touch only the pending copy; Commit merges it into the committed copy, and Apply moves
 * that to the staged copy and calls the derived class's device operations. Each block carries its
 * own change flags, so a value that nobody set causes no device call. The worker learns of a
 * commit through a separate ready flag, which is raised only after the block is complete.
 */
#include "tessaline/TLBuffer.h"

namespace {
// Default frequency of a buffer made without a format: the engine's rate.
constexpr std::int32_t kDefaultFrequency = 22050;
} // namespace

CTLBuffer::CTLBuffer(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes,
                     int flags)
    : sizeBytes_(sizeBytes), flags_(flags), engine_(engine) {
    // Without a format, format_ stays zeroed, which GetBytesPerFrame counts as 8-bit mono: 1 byte
    // per frame.
    if (format != nullptr) {
        format_ = *format;
    }
    staged_.frequency =
        format != nullptr ? static_cast<std::int32_t>(format->samplesPerSec) : kDefaultFrequency;
    staged_.volume = 1.0f;
    // All three stages start with the same values and no change flags, so the getters answer
    // sensibly before any setter ran and nothing is sent to the device.
    pending_ = staged_;
    committed_ = staged_;
    blockLock_ = std::make_unique<CTLSemaphore>(1);
    readyLock_ = std::make_unique<CTLSemaphore>(1);
}

CTLBuffer::~CTLBuffer() = default;

bool CTLBuffer::IsLooping() {
    // Read the flag alone under the lock: IsPlaying of a derived buffer may take it too.
    bool committedLoop = ReadCommitted().loop;
    return committedLoop && IsPlaying();
}

int CTLBuffer::GetState() {
    if (IsPlaying()) {
        return kStatePlaying;
    }
    // Commit clears playChanged, so from then until IsPlaying turns true the answer is
    // kStateStopped.
    if (pending_.playChanged && pending_.play) {
        return kStatePlayRequested;
    }
    return kStateStopped;
}

void CTLBuffer::SetFormat(WAVEFORMATEX format) {
    pending_.format = format;
    pending_.formatChanged = true;
}

const WAVEFORMATEX* CTLBuffer::GetFormat() {
    return &format_;
}

std::uint32_t CTLBuffer::GetSize() {
    return sizeBytes_;
}

std::uint32_t CTLBuffer::GetBytesPerFrame() {
    std::uint32_t channels = format_.channels == 2 ? 2 : 1;
    std::uint32_t bytesPerSample = format_.bitsPerSample == 16 ? 2 : 1;
    return channels * bytesPerSample;
}

std::uint32_t CTLBuffer::GetFrameCount() {
    // The divisor is 1, 2 or 4, never 0, even for an empty format. An incomplete last frame is
    // dropped: 4410 bytes of 16-bit stereo give 1102 frames.
    return GetSize() / GetBytesPerFrame();
}

void CTLBuffer::Play(bool loop) {
    pending_.loop = loop;
    pending_.play = true;
    pending_.playChanged = true;
}

void CTLBuffer::Stop() {
    // Play and Stop share one change flag, so of several calls before a Commit only the last one
    // counts.
    pending_.play = false;
    pending_.playChanged = true;
}

void CTLBuffer::SetCurrentPosition(int positionBytes) {
    pending_.position = positionBytes;
    pending_.positionChanged = true;
}

void CTLBuffer::SetFrequency(int samplesPerSec) {
    pending_.frequency = samplesPerSec;
    pending_.frequencyChanged = true;
}

void CTLBuffer::SetVolume(float gain) {
    pending_.volume = gain;
    pending_.volumeChanged = true;
}

void CTLBuffer::SetPan(float pan) {
    pending_.pan = pan;
    pending_.panChanged = true;
}

int CTLBuffer::GetFrequency() {
    return pending_.frequency;
}

float CTLBuffer::GetVolume() {
    return pending_.volume;
}

float CTLBuffer::GetPan() {
    return pending_.pan;
}

int CTLBuffer::GetFlags() {
    return flags_;
}

void CTLBuffer::Commit() {
    CommitOwnStage();
    {
        CTLScopedLock guard(*blockLock_);
        // Changes of an earlier commit that the worker has not applied yet stay changes.
        pending_.playChanged |= committed_.playChanged;
        // Example: one commit sets volume 0.5 and the next only a pan. The volume flag survives
        // through this merge, and the value is still 0.5 because pending_ keeps its values between
        // commits.
        pending_.frequencyChanged |= committed_.frequencyChanged;
        pending_.volumeChanged |= committed_.volumeChanged;
        pending_.panChanged |= committed_.panChanged;
        pending_.positionChanged |= committed_.positionChanged;
        pending_.formatChanged |= committed_.formatChanged;
        committed_ = pending_;
    }
    // Only the flags are cleared. The values stay for the getters and for the next commit, which
    // copies the whole block again.
    pending_.playChanged = false;
    pending_.frequencyChanged = false;
    pending_.volumeChanged = false;
    pending_.panChanged = false;
    pending_.positionChanged = false;
    pending_.formatChanged = false;
    // Raised after the merge, so a worker that takes the flag finds the block already written. The
    // block lock has been released by now; the two locks are never held together here.
    CTLScopedLock guard(*readyLock_);
    ready_ = true;
}

void CTLBuffer::RenderBlock() {}

void CTLBuffer::Apply() {
    if (TakeReadyFlag()) {
        ApplyCommitted();
    }
}

bool CTLBuffer::TakeReadyFlag() {
    CTLScopedLock guard(*readyLock_);
    // Read and cleared under one lock, and before the block is copied: a commit that arrives in
    // between raises the flag again and is not lost.
    bool wasReady = ready_;
    ready_ = false;
    return wasReady;
}

void CTLBuffer::ApplyCommitted() {
    StageCommitted();
    ApplyStagedChanges();
}

void CTLBuffer::CommitOwnStage() {}

void CTLBuffer::StageCommitted() {
    CTLScopedLock guard(*blockLock_);
    staged_ = committed_;
    // Without this reset the next Commit would merge the old flags back in and repeat changes that
    // are already applied.
    committed_ = TLBufferParams{};
}

void CTLBuffer::ApplyStagedChanges() {
    if (staged_.panChanged) {
        ApplyPan(staged_.pan);
    }
    if (staged_.frequencyChanged) {
        ApplyFrequency(staged_.frequency);
    }
    if (staged_.volumeChanged) {
        ApplyVolume(staged_.volume);
    }
    if (staged_.positionChanged) {
        ApplyCurrentPosition(staged_.position);
    }
    if (staged_.formatChanged) {
        // The member is overwritten in place, so a pointer obtained earlier from GetFormat shows
        // the new format too.
        format_ = staged_.format;
        ApplyFormat(format_);
    }
    if (staged_.playChanged) {
        if (staged_.play) {
            ApplyPlay(staged_.loop);
        } else {
            ApplyStop();
        }
    }
}

TLBufferParams CTLBuffer::ReadCommitted() {
    CTLScopedLock guard(*blockLock_);
    return committed_;
}

void CTLBuffer::MarkForDelete() {
    // The mark comes last: once it is set the worker may delete the buffer at any moment, so
    // the Stop must already be written.
    Stop();
    deleteMark_.store(true, std::memory_order_release);
}

// The acquire load pairs with the release store in MarkForDelete: a thread that sees the mark also
// sees the Stop written before it.
bool CTLBuffer::IsMarkedForDelete() {
    return deleteMark_.load(std::memory_order_acquire);
}

CTessaline* CTLBuffer::GetEngine() {
    return engine_;
}

bool CTLBuffer::GetPlayedBytes(std::uint64_t*, std::uint64_t*) {
    return false;
}

void CTLBuffer::SetAudibleEnd(std::uint64_t) {}
