#pragma once
// CTLORV3DEngine: the 3D engine that renders every 3D buffer binaurally with HRTF filtering, and
// the base of the paired-reverb engine. It holds the rendering parameters its buffers share
// (output ring size, block size, sample rate), counts the HRTF sources that exist against its
// limit, hands out renderers from its renderer pool and owns the one listener.
//
// Contents: construction and defaults; the CTL3DEngine operations; the engine's own table
// (slots 7 to 17, which the paired-reverb engine continues); ownership hooks for the factory;
// renderer hand-out for the buffers.
//
// Threads: buffer creation, the listener operations and the setters run on the caller's thread;
// AddSource runs there too (a buffer's constructor), RemoveSource on the worker (a buffer's
// destructor), so the count is atomic. The rendering parameters are read from both threads and
// do not change once buffers exist. The output engine forwards CreateListener and DeleteListener
// under its active lock, so the worker never renders with a listener being replaced or freed.
//
// Ownership: the output engine owns this engine. This engine owns its listener (and listeners a
// later CreateListener replaced, kept until the engine goes so that no pointer a caller kept
// dangles), and whatever the factory hands it with AdoptRendererPool and AdoptFallbackEngine.
// A pool or fallback set only through SetRendererPool or SetFallbackEngine is not owned.

#include "hrtf_engine/TLORVBufferHost.h"
#include "tessaline/TL3DEngine.h"

#include <atomic>
#include <memory>
#include <vector>

class COrvRender;
class COrvRenderPool;
class CTLBuffer;
class CTL3DListener;

class CTLORV3DEngine : public CTL3DEngine, public CTLORVBufferHost {
public:
    static constexpr int kDefaultOutputBufferBytes = 65536; // 16 blocks of 1024 stereo frames
    static constexpr int kDefaultBlockSize = 1024;          // frames per rendered block
    static constexpr int kDefaultMaxSources = 12;
    static constexpr int kDefaultSampleRate = 22050; // Hz
    // The creation flags of every HRTF buffer: frequency, pan and volume control.
    static constexpr int kBufferFlags = 11;

    // The CTL3DEngine base (owner, no listener), then the defaults. No pool, no folder.
    explicit CTLORV3DEngine(CTessaline* engine);
    // Frees the listeners and what was adopted; the worker must be stopped (the output engine
    // deletes its 3D engine only after joining its worker).
    ~CTLORV3DEngine() override;

    // A new HRTF buffer of sizeBytes sample memory in format, not yet registered; or, while the
    // source count is at or above the limit and a fallback engine is set, the fallback's buffer.
    // Null when the format or size cannot be played, no pool is bound, the pool made no
    // renderer or memory ran out. A database the pool cannot make throws COrvRenderException;
    // nothing is counted then. Caller's thread.
    CTLBuffer* Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) override;
    // A new CTLORVListener, now the engine's listener; null when memory ran out.
    CTL3DListener* CreateListener() override;
    CTL3DListener* GetListener() override;
    // The owner engine (the output engine the buffers' rings belong to).
    CTessaline* GetEngine() override { return CTL3DEngine::GetEngine(); }
    // Frees the listener; GetListener answers null afterwards.
    void DeleteListener() override;

    // --- Slots 7 to 17.
    // Stores the pool (not owned) and the HRTF folder (null or "" for the built-in set).
    virtual void SetRendererPool(COrvRenderPool* pool, const char* folder);
    // Stores the engine that makes 3D buffers while the limit is reached (not owned).
    virtual void SetFallbackEngine(CTL3DEngine* fallback);
    // Source count plus or minus one, unbounded; HRTF and paired-reverb buffers call them from
    // their constructor (caller's thread) and destructor (worker). Atomic.
    void AddSource() override;
    void RemoveSource() override;
    virtual void SetMaxSources(int maxSources);
    virtual int GetMaxSources();
    // Stores the four values unchecked. The ring must hold whole blocks (outputBytes a multiple
    // of blockSize × 4); call before any buffer exists.
    virtual void SetParameters(int outputBytes, int blockSize, int maxSources, int sampleRate);
    int GetBlockSize() override;
    int GetOutputBufferSize() override;
    int GetSampleRate() override;
    // Ring 65536 bytes, blocks of 1024, 12 sources, 22050 Hz, no fallback, count 0. The pool
    // and the folder stay.
    virtual void SetDefaults();

    // --- Ownership hooks for the factory (not in the table).
    // Binds the pool with SetRendererPool and keeps it for the engine's life.
    void AdoptRendererPool(std::unique_ptr<COrvRenderPool> pool, const char* folder);
    // Binds the fallback with SetFallbackEngine and keeps it for the engine's life.
    void AdoptFallbackEngine(std::unique_ptr<CTL3DEngine> fallback);

    // --- For the buffers and voices of this engine.
    // The HRTF sources that exist. Either thread.
    int GetSourceCount() const { return sourceCount_.load(std::memory_order_acquire); }
    COrvRenderPool* GetRendererPool() const { return pool_; }
    const char* GetHRTFFolder() const { return folder_; }
    // A new renderer from the pool for this engine's rate and folder, or null when the pool
    // made none (its -1). Database failures pass as COrvRenderException. Caller's thread.
    COrvRender* TakeRenderer() override;
    // Gives a renderer back to the pool (its slot is freed and the renderer destroyed); a
    // renderer the pool does not hold is ignored. The renderer must no longer be in use. Either
    // thread.
    void GiveBackRenderer(COrvRender* renderer) override;

private:
    int outputBufferBytes_ = kDefaultOutputBufferBytes;
    int blockSize_ = kDefaultBlockSize;
    int maxSources_ = kDefaultMaxSources;
    int sampleRate_ = kDefaultSampleRate;
    CTL3DEngine* fallback_ = nullptr; // not owned unless adopted
    std::atomic<int> sourceCount_{0};
    COrvRenderPool* pool_ = nullptr; // not owned unless adopted
    const char* folder_ = nullptr;   // not owned

    std::unique_ptr<COrvRenderPool> ownedPool_;
    std::unique_ptr<CTL3DEngine> ownedFallback_;
    std::vector<std::unique_ptr<CTL3DListener>> replacedListeners_; // caller's thread
};
