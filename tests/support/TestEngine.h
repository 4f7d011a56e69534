#pragma once
// Stand-ins for the engine's output and buffers, for the engine's own tests and benchmarks.
//
// TestBuffer records what reaches its device operations and what the worker does with it into a
// BufferTracker shared by the test; TestTessaline is an output whose plain buffers are
// TestBuffers; Test3DEngine makes TestBuffers as 3D buffers and counts the listener calls.
//
// Thread safety: the tracker is safe from any thread; a TestBuffer follows the threads of
// CTLBuffer (setters on the caller, Apply and rendering on the worker), and its records are
// read through the tracker or once the worker is stopped.

#include "tessaline/TL3DEngine.h"
#include "tessaline/TLBuffer.h"
#include "tessaline/Tessaline.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tessaline_test {

// A PCM format record as the engine builds them.
WAVEFORMATEX PcmFormat(int samplesPerSec, int channels, int bitsPerSample);

// What happened to the test buffers, in order.
class BufferTracker {
public:
    void OnCreated();
    void OnDeleted(int id);
    void OnRendered(int id);
    void OnCommitted(int id);

    int CreatedCount();
    int DeletedCount();
    // Whether the buffer with this id has been deleted (kept for the whole run).
    bool WasDeleted(int id);
    // Ids in the order the events came; each call returns and clears its record.
    std::vector<int> TakeDeleted();
    std::vector<int> TakeRendered();
    std::vector<int> TakeCommitted();
    // The threads that deleted buffers.
    std::set<std::thread::id> DeletingThreads();
    // Waits until at least count buffers have been deleted; false after timeoutMs of real time
    // (a safeguard against a hang, not a timing check).
    bool WaitForDeleted(int count, int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable deletedChanged_;
    int created_ = 0;
    int deletedCount_ = 0;
    std::vector<int> deleted_;
    std::set<int> deletedIds_;
    std::vector<int> rendered_;
    std::vector<int> committed_;
    std::set<std::thread::id> deletingThreads_;
};

struct TestBufferOptions {
    bool streaming = false;
    // The time left that GetTimeLeft answers, in seconds.
    double timeLeftSeconds = 0.0;
    // Added to the time left by every rendered block.
    double renderStepSeconds = 0.0;
    // When set, the time left also runs down with the installed clock, like a playing ring.
    bool drainsWithClock = false;
    // When set, every rendered block reads the listener of the engine's Test3DEngine, as the
    // HRTF buffers do.
    bool readsListener = false;
    // When clear, the device operations keep no record (for benchmarks).
    bool recordsApplied = true;
};

class TestBuffer : public CTLBuffer {
public:
    TestBuffer(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes, int flags,
               BufferTracker* tracker, TestBufferOptions options = {});
    ~TestBuffer() override;

    int Id() const { return id_; }
    // The device operations received, oldest first ("pan 0.5", "play loop", "stop", ...).
    std::vector<std::string> TakeApplied();
    void SetTimeLeft(double seconds) { timeLeftSeconds_.store(seconds); }
    // How often GetTimeLeft was asked.
    int TimeLeftQuestions() const { return timeLeftQuestions_.load(); }

    std::uint32_t GetWriteCursor() override { return 0; }
    std::uint32_t GetPlayCursor() override { return 0; }
    void* Lock() override { return samples_.data(); }
    double GetTimeLeft() override;
    bool IsStreaming() override { return options_.streaming; }
    void* GetNativeBuffer() override { return nullptr; }
    // Playing once ApplyPlay came, or while a committed play request waits, as the outputs do.
    bool IsPlaying() override;
    void Commit() override;
    void RenderBlock() override;

    void ApplyPlay(bool loop) override;
    void ApplyCurrentPosition(int positionBytes) override;
    void ApplyFrequency(int samplesPerSec) override;
    void ApplyVolume(float gain) override;
    void ApplyPan(float pan) override;
    void ApplyStop() override;
    void ApplyFormat(const WAVEFORMATEX& format) override;

private:
    void Record(const char* call);
    void Record(const char* name, double value);

    const int id_;
    BufferTracker* tracker_;
    const TestBufferOptions options_;
    const std::uint32_t createdMs_;
    std::atomic<double> timeLeftSeconds_;
    std::atomic<int> timeLeftQuestions_{0};
    std::atomic<bool> playing_{false};
    long listenerSum_ = 0; // worker thread only
    std::vector<std::uint8_t> samples_;
    std::mutex appliedMutex_;
    std::vector<std::string> applied_;
};

// An output without a device: its plain buffers are TestBuffers.
class TestTessaline : public CTessaline {
public:
    explicit TestTessaline(BufferTracker* tracker) : tracker_(tracker) {}
    // Stops the worker first, as every output must.
    ~TestTessaline() override { Stop(); }

    CTLBuffer* GetPrimaryBuffer() override { return nullptr; }
    CTLBuffer* CreatePCMBuffer(std::uint32_t sizeBytes, int samplesPerSec, int bitsPerSample,
                               int channels) override;
    CTLBuffer* CreateBuffer(std::uint32_t sizeBytes, int flags,
                            const WAVEFORMATEX* format) override;
    void ReleasePrimaryBuffer() override {}
    void SetPrimaryFormat(int, int, int) override {}
    void CreatePrimaryBuffer(const WAVEFORMATEX*) override {}
    void* GetDirectSound() override { return nullptr; }
    const char* GetVersionText() override { return "[TL] test output"; }

private:
    BufferTracker* tracker_;
};

// A 3D engine whose 3D buffers are TestBuffers. Its "listener" is a heap value that rendering
// buffers read, so the sanitizers see a listener freed while the worker reads it; the listener
// operations answer null and are counted.
class Test3DEngine : public CTL3DEngine {
public:
    Test3DEngine(CTessaline* engine, BufferTracker* tracker, std::atomic<bool>* destroyed)
        : CTL3DEngine(engine), tracker_(tracker), destroyed_(destroyed) {}
    ~Test3DEngine() override { destroyed_->store(true); }

    CTLBuffer* Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) override;
    CTL3DListener* CreateListener() override;
    CTL3DListener* GetListener() override;
    void DeleteListener() override;
    void Update() override { ++updates; }
    // The listener's value, 0 without one. Worker thread, while rendering.
    int ReadListener() const { return fakeListener_ != nullptr ? *fakeListener_ : 0; }

    int updates = 0;
    int listenerCalls = 0;

private:
    BufferTracker* tracker_;
    std::atomic<bool>* destroyed_;
    std::unique_ptr<int> fakeListener_;
};

} // namespace tessaline_test
