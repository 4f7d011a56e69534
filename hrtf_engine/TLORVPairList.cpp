/*
 * Carries pair parameters from the caller's pending records through committed copies to the staged
 * records the voices are given. Commit and Apply each do one half of that trip under the pair
 * lock, so the worker never sees a half-copied record. Removal travels the same way, as a flag in
 * the record, and the voice goes only when Apply meets it. Renderers of destroyed voices are
 * collected under the lock and released after it.
 */
#include "hrtf_engine/TLORVPairList.h"

#include <cassert>
#include <cstring>

CTLORVPairList::CTLORVPairList(std::function<void(COrvRender*)> releaseRenderer)
    : releaseRenderer_(std::move(releaseRenderer)) {}

CTLORVPairList::~CTLORVPairList() {
    std::vector<COrvRender*> renderers;
    {
        CTLScopedLock guard(lock_);
        // Taking the last voice each time means no remaining element has to shift.
        while (!voices_.empty()) {
            renderers.push_back(DestroyVoice(voices_.size() - 1));
        }
    }
    Release(renderers);
}

void CTLORVPairList::Add(const PairRecord& record, std::unique_ptr<CTLORVPairVoice> voice,
                         std::unique_ptr<PairVoiceData> data) {
    // The three copies are allocated before the lock is taken, which keeps the time the worker may
    // wait for it short.
    auto pending = std::make_unique<PairRecord>(record);
    auto committed = std::make_unique<PairRecord>(record);
    auto staged = std::make_unique<PairRecord>(record);
    CTLScopedLock guard(lock_);
    pending_.push_back(std::move(pending));
    committed_.push_back(std::move(committed));
    staged_.push_back(std::move(staged));
    voices_.push_back(std::move(voice));
    data_.push_back(std::move(data));
}

int CTLORVPairList::IndexOfName(const char* name, const RecordList& list) {
    if (name == nullptr) {
        return -1;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->name != nullptr && std::strcmp(list[i]->name, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

PairRecord* CTLORVPairList::FindPair(const char* name, const RecordList& list) {
    const int index = IndexOfName(name, list);
    return index < 0 ? nullptr : list[static_cast<std::size_t>(index)].get();
}

PairRecord* CTLORVPairList::FindLive(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& record : pending_) {
        if (!record->removed && record->name != nullptr && std::strcmp(record->name, name) == 0) {
            return record.get();
        }
    }
    return nullptr;
}

void CTLORVPairList::Select(const char* name) {
    CTLScopedLock guard(lock_);
    // A null or unknown name clears the selection.
    selected_ = FindLive(name);
}

void CTLORVPairList::Remove(const char* name) {
    CTLScopedLock guard(lock_);
    if (PairRecord* record = FindLive(name)) {
        // Only the mark is set here; the record stays in pending_ until Commit has copied the mark
        // across.
        record->removed = true;
    }
    selected_ = nullptr;
}

void CTLORVPairList::Commit() {
    CTLScopedLock guard(lock_);
    // Example: pairs A, B, C with B removed by an earlier commit and no Apply since. Pending is A,
    // C and committed is A, B (marked), C. A goes to index 0, the cursor skips 1, and C goes to
    // index 2.
    std::size_t cursor = 0;
    for (const auto& record : pending_) {
        // Copies marked by an earlier commit wait for the worker's Apply; their pending records
        // are gone already.
        while (cursor < committed_.size() && committed_[cursor]->removed) {
            ++cursor;
        }
        assert(cursor < committed_.size() && "every pending record has a committed copy");
        if (cursor == committed_.size()) {
            break;
        }
        *committed_[cursor++] = *record;
    }
    std::erase_if(pending_,
                  [](const std::unique_ptr<PairRecord>& record) { return record->removed; });
}

void CTLORVPairList::Apply() {
    std::vector<COrvRender*> renderers;
    {
        CTLScopedLock guard(lock_);
        for (std::size_t k = 0; k < committed_.size(); ++k) {
            *staged_[k] = *committed_[k];
            // A removed record is handed over too, so the voice receives its mark before it is
            // destroyed below.
            voices_[k]->SetParameters(staged_[k].get());
        }
        std::erase_if(committed_,
                      [](const std::unique_ptr<PairRecord>& record) { return record->removed; });
        // Going backwards, an erase shifts only entries already visited, so no index is skipped.
        // The staged marks were just copied from committed_, so both lists lose the same records
        // and stay parallel.
        for (std::size_t k = staged_.size(); k-- > 0;) {
            if (staged_[k]->removed) {
                renderers.push_back(DestroyVoice(k));
            }
        }
    }
    // The pool has a lock of its own, which is not taken under the pair lock.
    Release(renderers);
}

COrvRender* CTLORVPairList::DestroyVoice(std::size_t index) {
    // The renderer pointer is read first because the voice is gone after the next line. The voice
    // is erased before its samples and staged record, since it was given pointers to both.
    COrvRender* renderer = voices_[index]->GetRenderer();
    voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(index));
    data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(index));
    staged_.erase(staged_.begin() + static_cast<std::ptrdiff_t>(index));
    return renderer;
}

void CTLORVPairList::Release(const std::vector<COrvRender*>& renderers) {
    for (COrvRender* renderer : renderers) {
        if (renderer != nullptr && releaseRenderer_) {
            releaseRenderer_(renderer);
        }
    }
}

int CTLORVPairList::GetPairCount() {
    CTLScopedLock guard(lock_);
    return static_cast<int>(voices_.size());
}
