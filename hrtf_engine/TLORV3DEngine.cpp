/*
 * Makes HRTF buffers from pooled renderers and keeps the listener and rendering parameters those
 * buffers read back through the host interface. A creation request first passes the source limit,
 * then takes a renderer, then builds the buffer, and each failure after that hands the renderer
 * back. The count checked against the limit is moved by the buffers themselves, through AddSource
 * and RemoveSource. A pool must be bound before a buffer can be made here.
 */
#include "hrtf_engine/TLORV3DEngine.h"

#include "hrtf_engine/TLORV3DBuffer.h"
#include "hrtf_engine/TLORVListener.h"
#include "orv_util/OrvRender.h"

#include <new>

CTLORV3DEngine::CTLORV3DEngine(CTessaline* engine) : CTL3DEngine(engine) {
    CTLORV3DEngine::SetDefaults();
}

CTLORV3DEngine::~CTLORV3DEngine() {
    delete listener_;
    listener_ = nullptr;
}

CTLBuffer* CTLORV3DEngine::Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) {
    // The fallback's buffers are not counted here.
    if (GetSourceCount() >= maxSources_ && fallback_ != nullptr) {
        // With the default limit of 12, the request made while 12 sources exist goes here. Without
        // a fallback the limit does not hold and another HRTF buffer is made. The arguments pass
        // on before the checks below.
        return fallback_->Create3DBuffer(sizeBytes, format);
    }
    // Without sample memory or a format there is nothing to read from; FetchSourceBytes would
    // take its positions modulo zero.
    if (format == nullptr || sizeBytes == 0) {
        return nullptr;
    }
    COrvRender* renderer = TakeRenderer();
    if (renderer == nullptr) {
        return nullptr;
    }
    CTLORV3DBuffer* buffer = nullptr;
    try {
        buffer = new CTLORV3DBuffer(this, renderer, format, sizeBytes, kBufferFlags);
    } catch (const std::bad_alloc&) {
        // No buffer exists whose destructor could return the renderer, so it goes back here.
        GiveBackRenderer(renderer);
        return nullptr;
    }
    if (!buffer->HasOutput()) {
        // The device refused the output ring; the buffer's destructor gives the renderer back
        // and uncounts it.
        delete buffer;
        return nullptr;
    }
    return buffer;
}

CTL3DListener* CTLORV3DEngine::CreateListener() {
    auto* listener = new (std::nothrow) CTLORVListener(this);
    if (listener == nullptr) {
        return nullptr;
    }
    if (listener_ != nullptr) {
        // The old listener is retired only once the new one exists, so a failed allocation leaves
        // the current listener in place.
        replacedListeners_.emplace_back(listener_);
    }
    listener_ = listener;
    return listener;
}

CTL3DListener* CTLORV3DEngine::GetListener() {
    return listener_;
}

void CTLORV3DEngine::DeleteListener() {
    // Listeners already moved to replacedListeners_ are not touched.
    delete listener_;
    listener_ = nullptr;
}

void CTLORV3DEngine::SetRendererPool(COrvRenderPool* pool, const char* folder) {
    pool_ = pool;
    folder_ = folder;
}

void CTLORV3DEngine::SetFallbackEngine(CTL3DEngine* fallback) {
    fallback_ = fallback;
}

void CTLORV3DEngine::AddSource() {
    sourceCount_.fetch_add(1, std::memory_order_acq_rel);
}

void CTLORV3DEngine::RemoveSource() {
    sourceCount_.fetch_sub(1, std::memory_order_acq_rel);
}

void CTLORV3DEngine::SetMaxSources(int maxSources) {
    maxSources_ = maxSources;
}

int CTLORV3DEngine::GetMaxSources() {
    return maxSources_;
}

void CTLORV3DEngine::SetParameters(int outputBytes, int blockSize, int maxSources, int sampleRate) {
    outputBufferBytes_ = outputBytes;
    blockSize_ = blockSize;
    maxSources_ = maxSources;
    sampleRate_ = sampleRate;
}

int CTLORV3DEngine::GetBlockSize() {
    return blockSize_;
}

int CTLORV3DEngine::GetOutputBufferSize() {
    return outputBufferBytes_;
}

int CTLORV3DEngine::GetSampleRate() {
    return sampleRate_;
}

void CTLORV3DEngine::SetDefaults() {
    outputBufferBytes_ = kDefaultOutputBufferBytes;
    blockSize_ = kDefaultBlockSize;
    maxSources_ = kDefaultMaxSources;
    sampleRate_ = kDefaultSampleRate;
    fallback_ = nullptr;
    // The count restarts whatever buffers exist, so calling this with live buffers would let their
    // later RemoveSource calls take it below zero.
    sourceCount_.store(0, std::memory_order_release);
}

void CTLORV3DEngine::AdoptRendererPool(std::unique_ptr<COrvRenderPool> pool, const char* folder) {
    // The raw pointer is bound before the move empties pool. On a second adoption, pool_ therefore
    // already names the new pool when the assignment destroys the old one.
    SetRendererPool(pool.get(), folder);
    ownedPool_ = std::move(pool);
}

void CTLORV3DEngine::AdoptFallbackEngine(std::unique_ptr<CTL3DEngine> fallback) {
    SetFallbackEngine(fallback.get());
    ownedFallback_ = std::move(fallback);
}

COrvRender* CTLORV3DEngine::TakeRenderer() {
    if (pool_ == nullptr) {
        return nullptr;
    }
    // -1 names no slot; GetRendererAt answers null for it rather than reading the list.
    return pool_->GetRendererAt(pool_->GetRenderer(GetSampleRate(), folder_));
}

void CTLORV3DEngine::GiveBackRenderer(COrvRender* renderer) {
    if (pool_ == nullptr || renderer == nullptr) {
        return;
    }
    // Only the renderer's own holder frees its slot, so the slot cannot change between the
    // search and the release.
    const int slots = pool_->GetSlotCount();
    // The pool releases by slot index while buffers hold only a pointer, hence the search.
    for (int index = 0; index < slots; ++index) {
        if (pool_->GetRendererAt(index) == renderer) {
            pool_->ReleaseRenderer(index);
            return;
        }
    }
}
