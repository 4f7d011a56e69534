#pragma once
// The pairs of one paired-reverb buffer: the record lists that carry each pair's parameters from
// the caller's thread to the worker, the voices that play them, and the pair lock that guards
// them all.
//
//   pending    the caller selects and writes these (caller's thread);
//   committed  Commit copies the pending records here, under the pair lock;
//   staged     Apply copies the committed records here and hands each to its voice (worker).
//
// The committed and staged records and the voices are parallel, index for index. A removed pair
// keeps its committed copy, marked, until the next Apply takes the copies and the voice out; the
// pending records are always the committed ones without the marked copies, in the same order, so
// a Commit pairs them up by skipping the marked copies. Two removals committed before one Apply
// therefore each reach their voice and orphan none, and a change to a pair behind a removed one
// reaches its voice at the next Apply.
//
// Ownership: the list owns the records, the voices and their sample data. A voice that goes
// gives its renderer back through the release function, so that the pool's few renderers are
// not lost.
//
// Threads: Add, Select, Remove, Selected and Commit on the caller's thread; Apply, WithVoices and
// the destructor on the worker. The pair lock is taken alone, never with another lock.

#include "hrtf_engine/TLORVPairVoice.h"
#include "tessaline/TLThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class COrvRender;

// The samples a voice plays; owned by the list beside the voice.
struct PairVoiceData {
    std::vector<std::int16_t> dry; // mono samples
    std::vector<std::int16_t> wet; // stereo frames, left first; empty without a wet part
};

class CTLORVPairList {
public:
    using RecordList = std::vector<std::unique_ptr<PairRecord>>;
    using VoiceList = std::vector<std::unique_ptr<CTLORVPairVoice>>;

    // releaseRenderer receives the renderer of every voice that goes; it may be empty.
    explicit CTLORVPairList(std::function<void(COrvRender*)> releaseRenderer);
    // Gives back every voice's renderer. Worker thread (or the owner's once the worker is gone).
    ~CTLORVPairList();
    CTLORVPairList(const CTLORVPairList&) = delete;
    CTLORVPairList& operator=(const CTLORVPairList&) = delete;

    // Appends a pair with its voice and data: the record to the pending list, copies of it to the
    // committed and staged lists, the voice to the voices, all at the same index. The voice's
    // data must already point into data. Caller's thread.
    void Add(const PairRecord& record, std::unique_ptr<CTLORVPairVoice> voice,
             std::unique_ptr<PairVoiceData> data);
    // Selects the first pending pair of that name that is not removed, or none.
    void Select(const char* name);
    // Marks the first pending pair of that name that is not removed; selects none afterwards, so
    // that no selection outlives the record. A name that no pair has changes nothing else.
    void Remove(const char* name);
    // The selected pending record, or null. Caller's thread, no lock: only that thread changes
    // the pending records.
    PairRecord* Selected() const { return selected_; }

    // Copies the pending records over their committed copies and takes the removed ones out of
    // the pending list. Caller's thread.
    void Commit();
    // Copies the committed records over the staged ones and hands each to its voice, then takes
    // the removed records out of both lists, each staged one with its voice. Worker thread.
    void Apply();
    // Runs fn (const VoiceList&) under the pair lock. Worker thread.
    template <typename Fn> void WithVoices(Fn&& fn) {
        CTLScopedLock guard(lock_);
        fn(static_cast<const VoiceList&>(voices_));
    }
    // The number of voices. Either thread.
    int GetPairCount();

    // The index of the first record whose name is equal to name (exact, case-sensitive), or -1.
    static int IndexOfName(const char* name, const RecordList& list);
    // The record at IndexOfName, or null.
    static PairRecord* FindPair(const char* name, const RecordList& list);

private:
    PairRecord* FindLive(const char* name) const;
    // Takes voice index out with its data and staged record; answers its renderer, which the
    // caller gives back once the pair lock is released.
    COrvRender* DestroyVoice(std::size_t index);
    void Release(const std::vector<COrvRender*>& renderers);

    std::function<void(COrvRender*)> releaseRenderer_;
    CTLSemaphore lock_{1};
    RecordList pending_;   // structure changed by the caller under lock_; read by it freely
    RecordList committed_; // under lock_
    RecordList staged_;    // under lock_, worker
    VoiceList voices_;     // under lock_, parallel to staged_
    std::vector<std::unique_ptr<PairVoiceData>> data_; // parallel to voices_
    PairRecord* selected_ = nullptr;                   // into pending_; caller's thread
};
