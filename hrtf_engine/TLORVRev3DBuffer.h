#pragma once
// CTLORVRev3DBuffer: the paired-reverb 3D buffer. One streaming output made of named pairs, each a
// dry mono recording rendered with HRTF at the pair's own position plus an optional wet stereo
// recording of the same length added with a gain that falls with distance towards a floor. All
// pairs play in step from one shared read position, at the output rate, mixed into one stereo
// 16-bit output ring (a plain buffer of the output engine) that plays looped.
//
// Contents: construction; pairs (caller's thread); per-pair setters and getters on the selected
// pair; commit and apply; rendering (worker); the device operations.
//
// A pair is selected by name (SelectPair) and then set through the 3D setters and the pair
// operations; those act on the selected pending record and reach the pair's voice after the next
// Commit and the worker's next Apply. The buffer's own 3D block is neither committed nor applied.
//
// Threads: the caller's thread runs AddWavePair, SelectPair, RemovePair, the per-pair setters and
// getters and Commit; the worker runs Apply, RenderBlock, the device operations and the
// destructor. The pair lock (inside the pair list) guards the record lists and the voices and is
// never held together with the buffer's block or ready lock.
//
// Ownership: the engine owns the buffer (deleted on the worker after MarkForDelete). The buffer
// owns its pairs' records, voices and sample data; the output ring is the engine's, marked for
// deletion by this buffer's destructor.

#include "hrtf_engine/TLORVPairList.h"
#include "hrtf_engine/TLORVPairVoice.h"
#include "hrtf_engine/TLOutputRing.h"
#include "tessaline/TL3DBuffer.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CTLORVBufferHost;

class CTLORVRev3DBuffer : public CTL3DBuffer {
public:
    // Message texts and captions of AddWavePair, as the engine shows them.
    static constexpr const char* kDryFormatText =
        "Invalid dry wave format - must be mono 16 bit 22050 Hz!";
    static constexpr const char* kWetFormatText =
        "Invalid wet wave format - must be stereo 16 bit 22050 Hz!";
    static constexpr const char* kSizeText =
        "Wet and dry wave files are of different sizes. Must be of equal size.";
    static constexpr const char* kSizeCaption = "Tessaline error";

    // An empty buffer on host: no pairs, counted as a source of the 3D engine, with its output
    // ring (the host's output buffer size, 16-bit stereo at its rate) made and registered.
    // Caller's thread.
    explicit CTLORVRev3DBuffer(CTLORVBufferHost* host);
    // Gives back the voices' renderers, uncounts the source and marks the output ring.
    ~CTLORVRev3DBuffer() override;

    // Whether the output ring could be made; a buffer without one is unusable.
    bool HasOutput() const { return ring_.HasOutput(); }

    // --- Pairs (caller's thread).
    // The number of voices: a removal counts until the worker's Apply after its Commit.
    virtual int GetPairCount();
    // Selects the first pair of that name, or none.
    virtual void SelectPair(const char* name);
    // Adds a pair from a dry mono WAV file and an optional wet stereo one (null for none); name is
    // not copied and must outlive the pair. A wrong format or unequal lengths are reported by a
    // message box and the data used as read (the shorter one padded with silence). Throws
    // CTLWaveException when a file cannot be opened (1) or read (2) or holds no samples (2), and
    // COrvRenderException when the renderer pool cannot make its database; no pair is added then.
    virtual void AddWavePair(const char* dryFileName, const char* wetFileName, const char* name);
    // Marks the first pair of that name for removal: it leaves the pending pairs at the next
    // Commit and its voice at the worker's Apply after it. No pair is selected afterwards.
    virtual void RemovePair(const char* name);
    // Per-pair setters: the selected pair's pending record; nothing without a selection. Note the
    // order: the wet level first.
    virtual void SetPairLevels(float wetLevel, float dryLevel);
    virtual void SetPairWetFloor(float floor);
    // Per-pair getters: the selected pair's pending record; zeros without a selection.
    virtual void GetPairLevels(float* wetLevel, float* dryLevel);
    virtual void GetPairWetFloor(float* floor);
    // The 3D engine's rate over the applied frequency (1 for a frequency of 0 or below).
    virtual double GetRateRatio();
    // Makes the dry and wet work buffers the given sizes, reallocating only a size that changes.
    // Worker thread.
    virtual void ReserveWorkBuffers(int dryBytes, int wetBytes);

    // The 3D setters and getters act on the selected pair (orientation, velocity and cone are only
    // kept). Caller's thread.
    void SetDistances(float referenceDistance, float maxDistance, float rolloff) override;
    void SetPosition(float x, float y, float z) override;
    void SetVelocity(float x, float y, float z) override;
    void SetOrientation(float x, float y, float z) override;
    void SetCone(float innerRad, float outerRad, float factor) override;
    void GetPosition(float* x, float* y, float* z) const override;
    void GetVelocity(float* x, float* y, float* z) const override;
    void GetOrientation(float* x, float* y, float* z) const override;
    void GetCone(float* innerRad, float* outerRad, float* factor) const override;

    // --- Buffer state.
    // The output ring's cursors, in bytes of the ring (0 without a ring).
    std::uint32_t GetWriteCursor() override;
    std::uint32_t GetPlayCursor() override;
    // No sample memory of its own: null.
    void* Lock() override { return nullptr; }
    // Seconds of rendered output ahead of the ring's write cursor, after the ring's recovery
    // from an underrun (CTLOutputRing).
    double GetTimeLeft() override;
    bool IsStreaming() override { return state_.streaming.load(std::memory_order_acquire); }
    void* GetNativeBuffer() override { return nullptr; }
    // A play request is committed and not yet applied, or the buffer streams, or the output ring
    // plays. Either thread.
    bool IsPlaying() override;

    // Commits the plain parameters and, ahead of them, the pairs. Caller's thread.
    void Commit() override;
    // Takes the ready flag, stages the plain parameters, applies the pairs (at every list update,
    // ready or not), then the plain device operations. A play request thus always renders with
    // the pairs of its own commit or a later one. Worker thread.
    void Apply() override;
    // Renders one block of every audible voice into the ring at the write position and advances
    // the shared read position; once a one-shot has ended, silence until the ring's play cursor
    // has passed the end, then the stop. Worker thread.
    void RenderBlock() override;

    // --- Device operations (worker thread).
    void ApplyPlay(bool loop) override;
    void ApplyCurrentPosition(int positionBytes) override;
    void ApplyFrequency(int samplesPerSec) override;
    // Passes the volume to the ring uncommitted: the engine's next Commit carries it.
    void ApplyVolume(float gain) override;
    void ApplyStop() override;

    // The shared rendering state and the output ring, for tests. Worker thread.
    const PairRenderState& GetRenderState() const { return state_; }
    const CTLOutputRing& GetRing() const { return ring_; }

protected:
    void CommitOwnStage() override;

private:
    // The three values of a field of the selected pending record; zeros without a selection.
    void SetSelected(float (PairRecord::*field)[3], float a, float b, float c);
    void GetSelected(float (PairRecord::*field)[3], float* a, float* b, float* c) const;
    void WriteSilence(std::int16_t* out, int frames);

    CTLORVBufferHost* host_; // not owned
    // Samples of the pair added last; the shared read position wraps at twice it. Written by the
    // caller when a pair is added, read by the worker.
    std::atomic<std::int32_t> sampleCount_{0};
    PairRenderState state_;
    CTLOutputRing ring_;
    CTLORVPairList pairs_;
};
