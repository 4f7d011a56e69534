#pragma once
// The engine object: a thread whose worker, every 20 ms, moves newly created buffers into its
// active list, applies the parameters that callers have committed and deletes the buffers marked
// for deletion, and between those updates renders the due blocks of the streaming buffers and
// sleeps until the next block is due. The outputs derive from it and supply the device
// operations marked "output"; the bound 3D engine makes the 3D buffers and the listener.
//
// Contents: life and worker release; buffer creation; listener; commit and settings; the
// worker's steps.
//
// Life (who may call what):
//   - The constructor makes the worker thread but holds it. Whoever builds an engine calls
//     ReleaseStart (CTLThread) once the most-derived object is complete; until then the worker
//     runs nothing, and an engine deleted unreleased is clean.
//   - Every derived output's destructor calls Stop first, before it frees anything the worker
//     may use: Stop returns only once the worker thread has ended (joined).
//   - The engine owns every buffer registered with AddBuffer and deletes a marked one on the
//     worker. Deleting the engine frees its lists but not the buffers still in them.
//
// Threads: the caller's thread (the game core's single thread) creates buffers, commits, marks
// buffers and uses the listener operations; the worker runs Run and the steps it calls. The
// pending lock guards the pending list and the active lock the active list; no code holds one
// while it takes the other. The worker changes the active list only under the active lock and
// applies and renders only under it, and the listener operations forward under it, so the caller
// never sees a deleted buffer and the worker never reads a freed listener. The lock is not
// re-entrant: what runs under it on the worker (Apply, RenderBlock, a buffer's destructor) must
// not call Commit, CreateListener, DeleteListener, GetMinTimeLeft or CountStreamingBuffers.

#include "tessaline/TLThread.h"
#include "tessaline/TLWaveFormat.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CTLBuffer;
class CTL3DEngine;
class CTL3DListener;

class CTessaline : public CTLThread {
public:
    // The worker's pace, in milliseconds and seconds.
    static constexpr std::uint32_t kListUpdateMs = 20;    // lists updated this often
    static constexpr int kMaxBlocksPerPass = 20;          // blocks rendered per pass at most
    static constexpr float kRenderHorizonSeconds = 0.05f; // render when less is left ahead
    static constexpr float kPaceCapSeconds = 0.02f;       // longest sleep while streaming
    static constexpr std::uint32_t kIdleSleepMs = 20;     // sleep without streaming buffers

    // Priority highest (2), empty lists, no 3D engine; makes the worker thread, held.
    CTessaline();
    // Stops and joins the worker, then deletes the locks, the 3D engine and the lists' storage
    // (not the buffers still listed).
    ~CTessaline() override;

    // Sets the stop flag and returns once the worker has left Run and its thread has ended
    // (10 ms polls). A stopped engine does not start again. Caller's thread, never the worker.
    virtual void Stop();
    // output: the device's primary buffer, or null.
    virtual CTLBuffer* GetPrimaryBuffer() = 0;

    // --- Buffer creation (caller's thread). Each registers the new buffer with AddBuffer.
    // A plain buffer filled from a WAVE image in memory; null when the data cannot be read.
    virtual CTLBuffer* CreateBufferFromMemory(const void* image, int flags);
    // A plain buffer filled from a WAVE file; null when the file cannot be read.
    virtual CTLBuffer* CreateBufferFromFile(const char* fileName, int flags);
    // output: a plain buffer of 16-bit or 8-bit PCM with every control.
    virtual CTLBuffer* CreatePCMBuffer(std::uint32_t sizeBytes, int samplesPerSec,
                                       int bitsPerSample, int channels) = 0;
    // output: a plain buffer of sizeBytes in the given format with the engine flags.
    virtual CTLBuffer* CreateBuffer(std::uint32_t sizeBytes, int flags,
                                    const WAVEFORMATEX* format) = 0;
    // A 3D buffer of the bound 3D engine filled from a WAVE image; null when it cannot be read.
    virtual CTLBuffer* Create3DBufferFromMemory(const void* image);
    // A 3D buffer of the bound 3D engine filled from a WAVE file; null when it cannot be read.
    virtual CTLBuffer* Create3DBufferFromFile(const char* fileName);
    // A PCM 3D buffer (note the argument order: channels before bits).
    virtual CTLBuffer* CreatePCM3DBuffer(std::uint32_t sizeBytes, int samplesPerSec, int channels,
                                         int bitsPerSample);
    // A 3D buffer from the bound 3D engine, registered; null without a 3D engine.
    virtual CTLBuffer* Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format);
    // output: frees the primary buffer.
    virtual void ReleasePrimaryBuffer() = 0;
    // output: sets the primary buffer to PCM of the given rate, bits and channels.
    virtual void SetPrimaryFormat(int samplesPerSec, int bitsPerSample, int channels) = 0;
    // output: (re)creates the primary buffer with the format (null: 16-bit stereo, 22050 Hz).
    virtual void CreatePrimaryBuffer(const WAVEFORMATEX* format) = 0;

    // --- Listener (caller's thread); forwarded to the bound 3D engine, null/nothing without one.
    // Create and Delete run under the active lock, so never while the worker applies or renders.
    virtual CTL3DListener* CreateListener();
    // Takes no lock: the worker may call it while it renders.
    virtual CTL3DListener* GetListener();
    virtual void DeleteListener();

    // output: the platform sound device.
    virtual void* GetDirectSound() = 0;
    // output: the output's version text.
    virtual const char* GetVersionText() = 0;

    // --- Commit and settings (caller's thread).
    // Commits every pending, then every active buffer (one lock after the other), then lets the
    // 3D engine Update. Call after each batch of changes. A buffer that the worker is moving
    // between the lists meanwhile is committed twice, so a buffer's Commit must be idempotent
    // (a second commit without changes applies nothing more).
    virtual void Commit();
    // Binds a 3D engine; the engine owns it from now on (one bound before is not deleted).
    virtual void Set3DEngine(CTL3DEngine* engine3D);
    virtual CTL3DEngine* Get3DEngine();
    // When set, 3D buffers and the listener negate x when applied. Read by the worker.
    virtual void SetMirrorX(bool mirrorX);
    // As Stop, with 1 ms polls.
    virtual void StopFast();
    // Registers a new buffer; it joins the active list at the worker's next list update. Null is
    // ignored. Any thread but the worker's list update.
    virtual void AddBuffer(CTLBuffer* buffer);
    // Marks the buffer for deletion (its MarkForDelete).
    virtual void DeleteBuffer(CTLBuffer* buffer);

    // --- The worker's steps (worker thread; tests drive them on an unreleased engine).
    // Renders up to maxBlocks blocks, each for the streaming buffer with the least time left,
    // while that time is at most horizonSeconds. The newest buffer wins a tie. Each buffer is
    // asked for its time left once per call, and the rendered one again after its block.
    virtual void RenderDueBlocks(int maxBlocks, float horizonSeconds);
    // Nothing; nothing calls it.
    virtual void Idle();
    // New buffers to the front of the active list (a batch A, B, C as C, B, A), Apply on every
    // active buffer, then deletes the marked ones. A new buffer leaves the pending list only
    // once it is in the active list.
    virtual void UpdateLists();
    // Seconds until the least time left of the streaming buffers falls to horizonSeconds
    // (0 when it already has). Takes the active lock.
    virtual float GetMinTimeLeft(float horizonSeconds);
    // A limit on the pace sleep, in seconds; 1e10 (none) here.
    virtual float GetIdleTimeLimit(float horizonSeconds);
    // Sleeps until the next block is due: 20 ms without streaming buffers, otherwise the least of
    // GetMinTimeLeft, GetIdleTimeLimit and 0.02 s, not at all below 1 ms.
    virtual void Pace();
    // The number of active buffers that stream. Takes the active lock.
    virtual int CountStreamingBuffers();

    // Whether 3D buffers and the listener mirror x. Either thread.
    bool GetMirrorX() const { return mirrorX_.load(std::memory_order_acquire); }

protected:
    // The worker loop: list updates every 20 ms, the blocks due within the horizon, then Pace's
    // sleep, taken from what the pass saw; until the stop flag is set.
    void Run() override;

private:
    void StopAndJoin(std::uint32_t pollMs);
    // Pace's sleep for streamingCount streaming buffers whose least time left is minTimeLeft
    // seconds beyond the horizon (GetMinTimeLeft's answer).
    void SleepUntilDue(int streamingCount, float minTimeLeft);

    std::atomic<bool> stop_{false};
    std::unique_ptr<CTLSemaphore> activeLock_;
    std::vector<CTLBuffer*> activeList_; // changed on the worker under activeLock_
    // RenderDueBlocks' time left of each active buffer in list order (infinite for one that does
    // not stream); worker only, kept so that a pass allocates nothing.
    std::vector<double> passTimesLeft_;
    // What the last RenderDueBlocks saw at its end: the streaming buffers and GetMinTimeLeft's
    // answer from their times left. The worker loop paces from these rather than asking every
    // buffer again (each answer reads a count the audio thread writes). Worker only.
    int passStreamingCount_ = 0;
    float passMinTimeLeft_ = 0.0f;
    std::unique_ptr<CTLSemaphore> pendingLock_;
    std::vector<CTLBuffer*> pendingList_;         // guarded by pendingLock_
    std::atomic<CTL3DEngine*> engine3D_{nullptr}; // owned
    std::atomic<bool> mirrorX_{false};
};
