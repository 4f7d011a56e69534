#pragma once
// The base class of every sound buffer of the engine, and the three stages by which its playback
// parameters cross from the caller's thread to the engine's worker:
//
//   pending   written by the setters (caller's thread, no lock);
//   committed Commit merges the pending block in (caller's thread, under the block lock) and
//             raises the ready flag (under the ready lock);
//   staged    Apply takes the ready flag, moves the committed block here and hands each changed
//             value to the derived class's device operation (worker thread).
//
// Several commits before one apply merge: the change flags add up and every value is the last
// one set. Within one apply the order is pan, frequency, volume, position, format, then play or
// stop, so a play request always comes after the other values of its commit.
//
// Ownership: the engine (CTessaline) owns every buffer registered with it and deletes it on its
// worker after MarkForDelete; callers hold plain pointers and must not use one after marking it.

#include "tessaline/TLThread.h"
#include "tessaline/TLWaveFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CTessaline;

// One set of playback parameters with a change flag per value.
struct TLBufferParams {
    std::int32_t frequency = 0; // samples per second
    float volume = 0.0f;        // linear gain, 1.0 unchanged
    float pan = 0.0f;           // -1 left .. 0 centre .. +1 right
    bool loop = false;          // the last play request asked for looping
    bool play = false;          // true after a play request, false after a stop request
    std::int32_t position = 0;  // play position in bytes
    WAVEFORMATEX format{};
    bool playChanged = false;
    bool frequencyChanged = false;
    bool volumeChanged = false;
    bool panChanged = false;
    bool positionChanged = false;
    bool formatChanged = false;
};

class CTLBuffer {
public:
    // Buffer state answers of GetState.
    static constexpr int kStateStopped = 0;
    static constexpr int kStatePlayRequested = 1; // play set but not yet committed
    static constexpr int kStatePlaying = 2;

    // format may be null (then the buffer's format starts empty). sizeBytes is the length of
    // the sample memory; flags belong to the output.
    CTLBuffer(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes, int flags);
    virtual ~CTLBuffer();
    CTLBuffer(const CTLBuffer&) = delete;
    CTLBuffer& operator=(const CTLBuffer&) = delete;

    // --- Device state, supplied by the derived buffers.
    virtual std::uint32_t GetWriteCursor() = 0; // bytes
    virtual std::uint32_t GetPlayCursor() = 0;  // bytes
    // The sample memory for filling (caller's thread, right after creation).
    virtual void* Lock() = 0;
    // Seconds of rendered output still ahead of the device. Worker thread.
    virtual double GetTimeLeft() = 0;
    // Whether the worker must render blocks for this buffer. Worker thread.
    virtual bool IsStreaming() = 0;
    // The platform buffer underneath, or null.
    virtual void* GetNativeBuffer() = 0;
    virtual bool IsPlaying() = 0;

    // --- Caller's thread.
    // The committed block asks for looping and IsPlaying answers true.
    virtual bool IsLooping();
    // kStatePlaying when IsPlaying, else kStatePlayRequested for an uncommitted play, else 0.
    virtual int GetState();
    // Pending: a new format, applied at the next apply.
    virtual void SetFormat(WAVEFORMATEX format);
    // The buffer's current format (replaced by the worker when a format change is applied).
    virtual const WAVEFORMATEX* GetFormat();
    virtual std::uint32_t GetSize();
    // (2 for stereo, else 1) x (2 for 16-bit samples, else 1).
    virtual std::uint32_t GetBytesPerFrame();
    // GetSize / GetBytesPerFrame.
    virtual std::uint32_t GetFrameCount();
    // Setters write the pending block and raise the value's change flag; no lock.
    virtual void Play(bool loop);
    virtual void Stop();
    virtual void SetCurrentPosition(int positionBytes);
    virtual void SetFrequency(int samplesPerSec);
    virtual void SetVolume(float gain);
    virtual void SetPan(float pan);
    // Getters answer the pending values: what was last set, applied or not.
    virtual int GetFrequency();
    virtual float GetVolume();
    virtual float GetPan();
    virtual int GetFlags();
    // Pending -> committed; the engine's Commit calls it for every buffer.
    virtual void Commit();
    // Renders one block of a streaming buffer; nothing here. Worker thread.
    virtual void RenderBlock();
    // Committed -> staged -> device operations, when a commit is waiting. Worker thread.
    virtual void Apply();
    // Stops the buffer (uncommitted) and marks it; the worker deletes it at its next list
    // update. The caller must not touch the buffer afterwards.
    virtual void MarkForDelete();
    // Either thread.
    virtual bool IsMarkedForDelete();
    virtual CTessaline* GetEngine();

    // --- Stream progress of an output that a streaming buffer writes as a looping ring.
    // Bytes the play cursor and the write cursor have moved on since the output was made, as
    // counts that never wrap; false (and nothing written) when the output cannot tell, as here.
    // Either thread.
    virtual bool GetPlayedBytes(std::uint64_t* playedBytes, std::uint64_t* mixedBytes);
    // From this count of played bytes on the output is heard as silence, its cursors still
    // moving: the end of what its writer has written. Nothing here. Worker thread.
    virtual void SetAudibleEnd(std::uint64_t playedBytes);

    // --- Device operations, supplied by the derived buffers; worker thread, from Apply.
    virtual void ApplyPlay(bool loop) = 0;
    virtual void ApplyCurrentPosition(int positionBytes) = 0;
    virtual void ApplyFrequency(int samplesPerSec) = 0;
    virtual void ApplyVolume(float gain) = 0;
    virtual void ApplyPan(float pan) = 0;
    virtual void ApplyStop() = 0;
    virtual void ApplyFormat(const WAVEFORMATEX& format) = 0;

protected:
    // Takes the ready flag: true when a commit was waiting (the flag is then cleared). A derived
    // Apply that runs its own stage first calls this once, then ApplyCommitted. Worker thread.
    bool TakeReadyFlag();
    // Moves the committed block to the staged block, clears the committed block and calls the
    // device operations for the staged changes, in the apply order. Worker thread.
    void ApplyCommitted();
    // The two halves of ApplyCommitted, for a derived Apply that applies a stage of its own in
    // between: the block copy, then the device operations. Worker thread.
    void StageCommitted();
    void ApplyStagedChanges();
    // A derived buffer's own commit stage. Commit runs it first, before it copies the parameter
    // block and raises the ready flag, so a worker that applies the block's changes already finds
    // the stage's: a change committed together with a play request is applied with it. Caller's
    // thread; no lock of this class is held. Nothing here.
    virtual void CommitOwnStage();
    // A copy of the committed block, read under the block lock. Either thread. The lock is not
    // re-entrant; CTLBuffer never holds it while it calls a virtual operation.
    TLBufferParams ReadCommitted();
    // The staged block: the values last applied. Worker thread only.
    const TLBufferParams& Staged() const { return staged_; }

private:
    WAVEFORMATEX format_{};
    std::uint32_t sizeBytes_;
    int flags_;
    CTessaline* engine_; // not owned
    std::unique_ptr<CTLSemaphore> blockLock_;
    TLBufferParams committed_; // guarded by blockLock_
    TLBufferParams pending_;   // caller's thread only
    TLBufferParams staged_;    // worker thread only
    std::atomic<bool> deleteMark_{false};
    std::unique_ptr<CTLSemaphore> readyLock_;
    bool ready_ = false; // guarded by readyLock_
};
