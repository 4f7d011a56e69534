#pragma once
// The HRTF renderers' interface and the renderer pool.
//
// Sections: COrvRender (one source's binaural renderer); COrvRenderPool (hands renderers out by
// slot index and keeps the databases they share).
//
// Threads: a renderer is built on the thread that asks the pool for it; afterwards it is driven
// by the engine's worker only, one call at a time, without locks. Databases are read-only once
// built and shared by every renderer of their pool.

#include "orv_util/hrtfdbase.h"

#include <memory>
#include <mutex>
#include <vector>

// Turns blocks of mono samples into left and right blocks: each ear filtered with the HRTF filter
// of the source's direction, crossfaded from the previous block's filters, and scaled by a
// distance gain that ramps from the previous block's gain to the new one.
class COrvRender {
public:
    virtual ~COrvRender() = default;

    // Crossfade length in samples for the following blocks; below 1 or beyond the block means the
    // whole block (the default).
    virtual void SetCrossfadeLength(int samples) = 0;
    // Grows (or sets) the length of the internal blocks; Process calls it for a longer block.
    // Throws COrvRenderException "Out of memmory !" (code 1) and then keeps the old blocks.
    virtual void SetBlockSize(int samples) = 0;
    // The distance law's parameters; they take effect at the next SetPosition.
    virtual void SetDistanceModel(float minDistance, float maxDistance, float rolloff) = 0;
    // The source's direction in degrees (azimuth positive to the left, -180 .. 180; elevation
    // positive up, -90 .. 90) and its distance in engine units, for the next Process.
    virtual void SetPosition(float azimuthDeg, float elevationDeg, float distance) = 0;
    // Clears the input history; the next block starts without crossfade and without gain ramp.
    virtual void Reset() = 0;
    // Renders count (>= 1; less does nothing) mono samples from input into left and right, all
    // three arrays of the renderer's sample type: float for CsOrvRender, int16_t for CwOrvRender.
    virtual void Process(const void* input, void* left, void* right, int count) = 0;
};

// Hands out HRTF renderers. Renderers that filter with the same set share one database: the pool
// finds the database of the folder asked for (or the built-in set when none is given), or makes
// it once and keeps it until the pool is destroyed.
//
// Threads: GetRenderer and the destructor on the host's thread. ReleaseRenderer,
// ReleaseAllRenderers and GetRendererAt may be called from any thread (the worker gives back the
// renderer of a destroyed buffer): the slot list is guarded by the pool's lock. A renderer given
// back must no longer be in use.
class COrvRenderPool {
public:
    // kind 0: float renderers on float databases; any other kind: 16-bit renderers on 16-bit
    // databases (the built-in set without a folder).
    explicit COrvRenderPool(int kind);
    ~COrvRenderPool();
    COrvRenderPool(const COrvRenderPool&) = delete;
    COrvRenderPool& operator=(const COrvRenderPool&) = delete;

    // The slot index of a new renderer on the database of folder (null or "" for none; the text
    // must match a kept database's folder byte for byte), or -1 when no renderer could be made.
    // The sample rate does not enter the choice. A database that cannot be made ends the call
    // with COrvRenderException; a float pool needs a folder.
    int GetRenderer(int sampleRateHz, const char* folder);
    // Destroys the renderer of slot index and frees the slot (true, also for a free slot); false
    // for an index outside the slot list, which then changes nothing.
    bool ReleaseRenderer(int index);
    // ReleaseRenderer for every slot; false as soon as one fails.
    bool ReleaseAllRenderers();

    // The renderer in slot index; null for a free slot or an index outside the list (-1
    // included). It stays valid until its slot is released.
    COrvRender* GetRendererAt(int index) const;
    // Number of slots, free ones included; the list never shrinks.
    int GetSlotCount() const;
    // The databases made so far, in the order made.
    int GetDatabaseCount() const { return static_cast<int>(databases.size()); }
    CHrtfdBase* GetDatabase(int index) const { return databases[static_cast<size_t>(index)].get(); }

private:
    CHrtfdBase* FindOrMakeDatabase(const char* folder);
    std::unique_ptr<COrvRender> MakeRenderer(CHrtfdBase* database) const;

    std::vector<std::unique_ptr<CHrtfdBase>> databases; // host's thread only; only appended
    int kind;
    std::vector<std::unique_ptr<COrvRender>> renderers; // the slots; under slotLock
    mutable std::mutex slotLock;
};
