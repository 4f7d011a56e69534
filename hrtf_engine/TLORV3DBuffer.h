#pragma once
// CTLORV3DBuffer: the 3D buffer of the HRTF engine. It keeps a private copy of the source's PCM
// data and, on the engine's worker, renders it block by block into a stereo 16-bit output ring
// of its own (a plain buffer of the output engine that plays looped): each block is placed
// relative to the listener, turned into azimuth, elevation and distance for its HRTF renderer,
// converted to mono 16-bit at the output rate and rendered into the left and right channels.
// The worker's scheduler renders the next block of the streaming buffer whose rendered audio
// runs out first (GetTimeLeft).
//
// Contents: construction; the buffer operations; rendering (worker); the apply operations
// (worker); helpers that tests drive one step at a time.
//
// States: idle -> ApplyPlay -> streaming, rendering blocks ahead of the ring's write cursor ->
// ApplyStop, or for a one-shot "ended": silent blocks until the ring's play cursor has passed the
// end of the sound (across the ring's wrap), then ApplyStop -> idle.
//
// Threads: construction, Lock and the setters on the caller's thread; Apply with the apply
// operations, RenderBlock, GetTimeLeft and the destructor on the worker, which does all of them
// under the output engine's active lock. The output ring is driven (Play, Stop, SetVolume,
// Commit) only from those worker paths, and the caller's Commit of the ring runs under the same
// lock, so a stop the worker makes is never lost to a caller's commit. IsPlaying and the cursors
// may be read from the caller's thread.
//
// Ownership: the output engine owns this buffer and its output ring (this buffer marks the ring
// for deletion when it goes). The renderer belongs to the engine's pool; this buffer gives it
// back when it is destroyed.

#include "hrtf_engine/TLOutputRing.h"
#include "tessaline/TL3DBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class COrvRender;
class CTLORVBufferHost;

class CTLORV3DBuffer : public CTL3DBuffer {
public:
    // Copies nothing yet: the PCM copy of sizeBytes is filled through Lock. Counts itself with
    // AddSource, makes the output ring (the host's ring size and rate, 16-bit stereo) with a
    // pending volume of 1.0, and the left and right blocks of the host's block size.
    CTLORV3DBuffer(CTLORVBufferHost* host, COrvRender* renderer, const WAVEFORMATEX* format,
                   std::uint32_t sizeBytes, int flags);
    // Uncounts itself, gives the renderer back to the pool and marks the ring for deletion.
    // Worker's thread (or the owner's, when no worker runs).
    ~CTLORV3DBuffer() override;

    // Whether the output ring was made; a buffer without one is never handed out.
    bool HasOutput() const { return ring_.HasOutput(); }

    // (p + block size) modulo the data size, where p is a committed, not yet applied position or
    // else the read position. Either thread.
    std::uint32_t GetWriteCursor() override;
    // A committed, not yet applied position plus the block size (modulo the size), else the read
    // position.
    std::uint32_t GetPlayCursor() override;
    // The PCM copy, to be filled right after creation.
    void* Lock() override;
    // Seconds of rendered audio ahead of the ring's write cursor, after the ring's recovery from
    // an underrun (CTLOutputRing). Worker's thread.
    double GetTimeLeft() override;
    bool IsStreaming() override;
    void* GetNativeBuffer() override { return nullptr; }
    // A committed, not yet applied play request, or streaming. Either thread.
    bool IsPlaying() override;

    // Renders one block into the ring at the write position. Worker's thread.
    void RenderBlock() override;

    void ApplyPlay(bool loop) override;
    void ApplyCurrentPosition(int positionBytes) override;
    void ApplyFrequency(int samplesPerSec) override;
    void ApplyVolume(float gain) override;
    void ApplyStop() override;
    // The position is read at render time; orientation, velocity and cone have no effect.
    void ApplyDistances(float minDistance, float maxDistance, float rolloff) override;

    // Moves the read position on by one block's source bytes without reading them (a silent
    // block); a one-shot that reaches its end stops. Worker's thread.
    virtual void AdvanceReadPosition();

    // --- Rendering state, for tests and the paired-reverb engineer's checks. Worker's thread.
    // Source frames that make one output block: trunc(frequency / rate × block size).
    int GetSourceFramesPerBlock();
    // Output ring bytes that one source byte becomes: (2 for 8-bit, else 1) × (1 for stereo,
    // else 2) × rate / frequency.
    double GetOutputBytesPerSourceByte();
    // One block of the source as mono 16-bit samples at the output rate (block size samples),
    // read from the read position, which moves on. Null when no source frame makes a block
    // (a frequency of 0). The pointer is valid until the next call.
    const std::int16_t* GetMonoBlock();
    std::int32_t GetReadPosition() const { return readPosition_.load(std::memory_order_acquire); }
    std::int32_t GetWritePosition() const { return ring_.GetWritePosition(); }
    std::int32_t GetEndPosition() const { return ring_.GetEndPosition(); }
    std::int32_t GetTail() const { return tail_; }
    bool IsEnded() const { return ended_; }
    // The output ring (a plain buffer of the output engine).
    CTLBuffer* GetOutputBuffer() const { return ring_.GetOutput(); }
    const CTLOutputRing& GetRing() const { return ring_; }
    COrvRender* GetRenderer() const { return renderer_; }

private:
    // bytes from the read position on, wrapping for a loop, zero-filled past the end of a
    // one-shot (which then ends); the read position moves on.
    const std::uint8_t* FetchSourceBytes(std::uint32_t bytes);
    // m samples to n by dropping or repeating samples; source itself when m equals n.
    const std::int16_t* Resample(const std::int16_t* source, int m, std::int16_t* destination,
                                 int n);
    // Writes one block, left and right interleaved, into the ring.
    void WriteBlock(const std::int16_t* left, const std::int16_t* right);
    // A block without sound: silence into the ring, the read position moved on.
    void RenderSilentBlock();
    // The buffer's current format: 8-bit when its bits per sample are 8 (else 16-bit), stereo
    // when it has 2 channels (else mono).
    bool IsEightBit();
    bool IsStereo();
    int SourceBytesPerFrame();

    CTLORVBufferHost* host_; // not owned
    CTLOutputRing ring_;
    float volume_ = 1.0f;                       // worker
    std::int32_t frequency_ = 0;                // Hz, worker
    std::vector<std::int16_t> pcm_;             // sizeBytes of samples, held as 16-bit words
    std::atomic<std::int32_t> readPosition_{0}; // bytes into pcm_; written by the worker
    std::vector<std::int16_t> fetch_;           // a wrapped or cut source block
    std::vector<std::int16_t> mono_;
    std::vector<std::int16_t> resampled_;
    std::atomic<bool> streaming_{false};
    bool loop_ = false;
    bool ended_ = false;
    std::int32_t tail_ = 0; // ring bytes of silence after the end in the block that reached it
    std::vector<std::int16_t> left_;
    std::vector<std::int16_t> right_;
    COrvRender* renderer_; // the pool's
    float lastVolume_ = 1.0f;
    const int blockSize_;
};
