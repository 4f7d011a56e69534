#pragma once
// CTLOutputRing: the stereo 16-bit output ring that a streaming 3D buffer renders into, block
// by block, ahead of the output's write cursor. The ring is a plain buffer of the output engine
// that plays looped; this class keeps its write position, the end of a one-shot, and the
// recovery from an underrun, so that the HRTF buffer and the paired-reverb buffer stream the
// same way.
//
// Contents: construction; writing blocks; the one-shot end; the time left and the underrun
// recovery; play, stop and volume, forwarded to the ring.
//
// Underrun: when the worker falls behind (a loaded machine), the output's play cursor runs past
// the rendered audio. The ring sees it from the output's counts of played and mixed bytes, which
// never wrap, so even a lap or more is noticed; it then resumes writing just ahead of where the
// mixer reads. The output is told where the written audio ends, so the gap is heard as silence,
// never as the ring's older audio. The buffer's own stream position (its read position in the
// sound) is not touched: a source that was late is late, it does not jump back. An output that
// cannot count (the test engines of the engine's own suite) streams as before, without recovery.
//
// Threads: everything on the engine's worker (or the owner's thread when no worker runs), under
// the output engine's active lock, except IsPlaying, which either thread may call.
//
// Ownership: the output engine owns the ring buffer; this class marks it for deletion when it
// goes.

#include <cstdint>
#include <vector>

class CTessaline;
class CTLBuffer;

class CTLOutputRing {
public:
    static constexpr std::uint32_t kBytesPerFrame = 4; // 16-bit stereo

    // Makes the ring with the engine's CreatePCMBuffer (ringBytes at rateHz, 16-bit stereo) and
    // sets its volume to 1.0, pending until its first commit. Without a ring (the output could
    // not make one) every operation does nothing. blockFrames: frames of one rendered block.
    CTLOutputRing(CTessaline* engine, int ringBytes, int rateHz, int blockFrames);
    ~CTLOutputRing();
    CTLOutputRing(const CTLOutputRing&) = delete;
    CTLOutputRing& operator=(const CTLOutputRing&) = delete;

    bool HasOutput() const { return memory_ != nullptr; }
    // The ring buffer of the output engine, or null.
    CTLBuffer* GetOutput() const { return output_; }
    std::uint32_t GetSizeBytes() const { return sizeBytes_; }
    int GetBlockFrames() const { return blockFrames_; }

    // --- Writing, one block at a time.
    // Where the next block of GetBlockFrames interleaved frames goes: the ring's memory at the
    // write position, or a block aside when it would run past the ring's end (a block size that
    // does not divide the ring). Recovers from an underrun first.
    std::int16_t* BeginBlock();
    // Puts the block from BeginBlock in the ring (wrapping round its end) and moves the write
    // position on by one block.
    void EndBlock();
    // A block of silence.
    void WriteSilentBlock();
    // Byte offset into the ring where the next block goes.
    std::int32_t GetWritePosition() const { return writePosition_; }

    // --- The end of a one-shot.
    // The block just written reached the end of the sound, followed by tailBytes of silence:
    // the end position lies that far before the write position. What the renderer wrote after
    // the end within that block (the filters' ring-out) is still heard: the heard end is just
    // after its last non-zero frame, or the end position when the rest is silent.
    void MarkEnd(std::int32_t tailBytes);
    std::int32_t GetEndPosition() const { return endPosition_; }
    std::int32_t GetTail() const { return tail_; }
    // Whether the ring's play cursor has passed the heard end marked last.
    bool PlayCursorPassedEnd();
    // Whether a ring's play cursor has passed endBytes, the end of a one-shot rendered earlier,
    // with writeBytes the ring's write position: the end is still to be heard while it lies
    // within the rendered audio ahead of the cursor, so the ring's wrap neither stops the sound
    // early nor keeps it a lap too long. All offsets in bytes into a ring of ringBytes.
    static bool HasPassedEnd(std::int64_t playBytes, std::int64_t endBytes, std::int64_t writeBytes,
                             std::int64_t ringBytes);

    // --- Scheduling.
    // Seconds of rendered audio ahead of the ring's write cursor, after recovering from an
    // underrun (then 0); without the output's counts, the whole ring when the write cursor meets
    // the write position. Without a ring 1e10: nothing to render.
    double GetTimeLeft();
    // When the mixer has read past the rendered audio, moves the write position to where it
    // reads next and answers true.
    bool RecoverFromUnderrun();
    // Underruns recovered from since the ring was made.
    int GetUnderrunCount() const { return underruns_; }

    // --- Forwarded to the ring.
    // Plays looped and commits.
    void Play();
    // Stops and commits.
    void Stop();
    // The ring's volume; committed at once, or carried by the output engine's next Commit.
    void SetVolume(float gain, bool commitNow);
    // The ring plays. Either thread.
    bool IsPlaying() const;

private:
    // The same, answering the output's count of mixed bytes (0 when it cannot count).
    bool RecoverFromUnderrun(std::uint64_t* mixedBytes);

    CTLBuffer* output_ = nullptr;    // owned by the output engine
    std::uint8_t* memory_ = nullptr; // the ring's live sample memory
    std::uint32_t sizeBytes_ = 0;
    int blockFrames_;
    std::uint32_t blockBytes_;
    std::int32_t writePosition_ = 0;    // bytes into the ring
    std::uint64_t writtenBytes_ = 0;    // the write position as a count that never wraps
    bool countsProgress_ = false;       // the output answers GetPlayedBytes
    std::int32_t endPosition_ = 0;      // bytes into the ring, valid once an end is marked
    std::int32_t heardEndPosition_ = 0; // the same, past the ring-out after the end
    std::int32_t tail_ = 0;             // bytes of silence after the end in the ending block
    bool blockAside_ = false;           // the block from BeginBlock is in scratch_
    std::vector<std::int16_t> scratch_;
    int underruns_ = 0;
};
