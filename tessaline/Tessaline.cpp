#include "tessaline/Tessaline.h"

#include "platform/system/Clock.h"
#include "platform/system/Thread.h"
#include "tessaline/TL3DEngine.h"
#include "tessaline/TLBuffer.h"

#include <algorithm>
#include <limits>

namespace {
// The lists start with room for this many buffers and grow by doubling.
constexpr std::size_t kFirstListCapacity = 1024;
// How often Stop and StopFast look whether the worker has left Run.
constexpr std::uint32_t kStopPollMs = 10;
constexpr std::uint32_t kStopFastPollMs = 1;
// "No time limit" and "nothing due" in seconds.
constexpr double kNoTimeLeft = 1e10;
// The time left RenderDueBlocks keeps for a buffer that does not stream: never the least.
constexpr double kNotStreaming = std::numeric_limits<double>::infinity();
constexpr float kNoIdleLimit = 1e10f;

// GetMinTimeLeft's answer for the least time left: the seconds until it falls to the horizon.
float BeyondHorizon(double least, float horizonSeconds) {
    const double horizon = horizonSeconds;
    return least > horizon ? static_cast<float>(least - horizon) : 0.0f;
}
} // namespace

CTessaline::CTessaline()
    : CTLThread(platform::system::Thread::kPriorityHighest),
      activeLock_(std::make_unique<CTLSemaphore>(1)),
      pendingLock_(std::make_unique<CTLSemaphore>(1)) {
    // The thread is held until the creator's ReleaseStart: a derived output is not built yet.
    Start();
}

CTessaline::~CTessaline() {
    StopAndJoin(kStopPollMs);
    delete engine3D_.exchange(nullptr);
    // The lists' storage goes with the members; the buffers still listed are not deleted.
}

void CTessaline::StopAndJoin(std::uint32_t pollMs) {
    stop_.store(true, std::memory_order_release);
    while (IsRunning()) {
        platform::system::SleepMs(pollMs);
    }
    // Run has returned; wait for the thread itself, so that no engine code runs on it afterwards.
    Terminate();
}

void CTessaline::Stop() {
    StopAndJoin(kStopPollMs);
}

void CTessaline::StopFast() {
    StopAndJoin(kStopFastPollMs);
}

CTLBuffer* CTessaline::CreatePCM3DBuffer(std::uint32_t sizeBytes, int samplesPerSec, int channels,
                                         int bitsPerSample) {
    WAVEFORMATEX format{};
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<std::uint16_t>(channels);
    format.samplesPerSec = static_cast<std::uint32_t>(samplesPerSec);
    format.blockAlign = static_cast<std::uint16_t>((bitsPerSample / 8) * channels);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    format.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    format.cbSize = 18;
    return Create3DBuffer(sizeBytes, &format);
}

CTLBuffer* CTessaline::Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) {
    CTL3DEngine* engine3D = engine3D_.load(std::memory_order_acquire);
    if (engine3D == nullptr) {
        return nullptr;
    }
    CTLBuffer* buffer = engine3D->Create3DBuffer(sizeBytes, format);
    AddBuffer(buffer);
    return buffer;
}

CTL3DListener* CTessaline::CreateListener() {
    CTL3DEngine* engine3D = engine3D_.load(std::memory_order_acquire);
    if (engine3D == nullptr) {
        return nullptr;
    }
    CTLScopedLock guard(*activeLock_);
    return engine3D->CreateListener();
}

CTL3DListener* CTessaline::GetListener() {
    CTL3DEngine* engine3D = engine3D_.load(std::memory_order_acquire);
    return engine3D != nullptr ? engine3D->GetListener() : nullptr;
}

void CTessaline::DeleteListener() {
    CTL3DEngine* engine3D = engine3D_.load(std::memory_order_acquire);
    if (engine3D == nullptr) {
        return;
    }
    CTLScopedLock guard(*activeLock_);
    engine3D->DeleteListener();
}

void CTessaline::Commit() {
    // Pending first, then active. The worker may move buffers from the pending to the active list
    // between the two walks; in this order such a buffer is committed in one walk or both (a
    // second commit changes nothing), whereas active-then-pending would miss it.
    {
        CTLScopedLock guard(*pendingLock_);
        for (CTLBuffer* buffer : pendingList_) {
            buffer->Commit();
        }
    }
    {
        CTLScopedLock guard(*activeLock_);
        for (CTLBuffer* buffer : activeList_) {
            buffer->Commit();
        }
    }
    CTL3DEngine* engine3D = engine3D_.load(std::memory_order_acquire);
    if (engine3D != nullptr) {
        engine3D->Update();
    }
}

void CTessaline::Set3DEngine(CTL3DEngine* engine3D) {
    engine3D_.store(engine3D, std::memory_order_release);
}

CTL3DEngine* CTessaline::Get3DEngine() {
    return engine3D_.load(std::memory_order_acquire);
}

void CTessaline::SetMirrorX(bool mirrorX) {
    mirrorX_.store(mirrorX, std::memory_order_release);
}

void CTessaline::AddBuffer(CTLBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    CTLScopedLock guard(*pendingLock_);
    if (pendingList_.capacity() == 0) {
        pendingList_.reserve(kFirstListCapacity);
    }
    pendingList_.push_back(buffer);
}

void CTessaline::DeleteBuffer(CTLBuffer* buffer) {
    if (buffer != nullptr) {
        buffer->MarkForDelete();
    }
}

void CTessaline::RenderDueBlocks(int maxBlocks, float horizonSeconds) {
    // Only the worker changes the active list, so walking it here needs no lock; each block is
    // rendered under the active lock so that the caller cannot free the listener meanwhile.
    // Every ring drains at the output's rate, so the order of the buffers not rendered does not
    // change within the call: the others' times left are taken once, and after a block only the
    // rendered buffer is asked again. The cost is one question per buffer, not one per buffer
    // and block.
    passTimesLeft_.resize(activeList_.size());
    for (std::size_t i = 0; i < activeList_.size(); ++i) {
        CTLBuffer* buffer = activeList_[i];
        passTimesLeft_[i] = buffer->IsStreaming() ? buffer->GetTimeLeft() : kNotStreaming;
    }
    for (int block = 0; block < maxBlocks; ++block) {
        double least = kNoTimeLeft;
        std::size_t best = activeList_.size();
        for (std::size_t i = 0; i < passTimesLeft_.size(); ++i) {
            if (passTimesLeft_[i] < least) {
                least = passTimesLeft_[i];
                best = i;
            }
        }
        if (best == activeList_.size() || least > static_cast<double>(horizonSeconds)) {
            break;
        }
        CTLBuffer* buffer = activeList_[best];
        {
            CTLScopedLock guard(*activeLock_);
            buffer->RenderBlock();
        }
        passTimesLeft_[best] = buffer->IsStreaming() ? buffer->GetTimeLeft() : kNotStreaming;
    }
    // The pace after the pass, from the same answers: the rendered buffers were asked again after
    // their blocks, and the others' times left have only run down by the pass's own time (well
    // under the 1 ms the sleep is counted in, unless the mixer took a chunk meanwhile, which makes
    // the sleep one chunk too long at most, with the ring still far from empty).
    double least = kNoTimeLeft;
    int streaming = 0;
    for (double timeLeft : passTimesLeft_) {
        if (timeLeft != kNotStreaming) {
            ++streaming;
            least = std::min(least, timeLeft);
        }
    }
    passStreamingCount_ = streaming;
    passMinTimeLeft_ = BeyondHorizon(least, horizonSeconds);
}

void CTessaline::Idle() {}

void CTessaline::UpdateLists() {
    // The new buffers stay in the pending list until they are in the active list, so that a
    // Commit on the caller's thread always finds them in one list or both (a second commit of a
    // buffer changes nothing). Taken out first, they would be in neither for a moment, and a
    // Commit in that moment would miss them.
    std::vector<CTLBuffer*> batch;
    {
        CTLScopedLock guard(*pendingLock_);
        batch = pendingList_;
    }
    if (!batch.empty()) {
        {
            CTLScopedLock guard(*activeLock_);
            if (activeList_.capacity() == 0) {
                activeList_.reserve(std::max(kFirstListCapacity, batch.size()));
            }
            // Each new buffer goes to the front in turn: the batch A, B, C ends up as C, B, A.
            activeList_.insert(activeList_.begin(), batch.rbegin(), batch.rend());
        }
        CTLScopedLock guard(*pendingLock_);
        // Only the worker removes from the pending list and the caller only appends, so the
        // batch is still its front.
        pendingList_.erase(pendingList_.begin(),
                           pendingList_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
        if (pendingList_.empty()) {
            // The storage goes back; the next AddBuffer allocates again.
            std::vector<CTLBuffer*>().swap(pendingList_);
        }
    }
    CTLScopedLock guard(*activeLock_);
    for (CTLBuffer* buffer : activeList_) {
        buffer->Apply();
    }
    auto kept = activeList_.begin();
    for (CTLBuffer* buffer : activeList_) {
        if (buffer->IsMarkedForDelete()) {
            delete buffer;
        } else {
            *kept++ = buffer;
        }
    }
    activeList_.erase(kept, activeList_.end());
}

float CTessaline::GetMinTimeLeft(float horizonSeconds) {
    double least = kNoTimeLeft;
    {
        CTLScopedLock guard(*activeLock_);
        for (CTLBuffer* buffer : activeList_) {
            if (buffer->IsStreaming()) {
                least = std::min(least, buffer->GetTimeLeft());
            }
        }
    }
    return BeyondHorizon(least, horizonSeconds);
}

float CTessaline::GetIdleTimeLimit(float /*horizonSeconds*/) {
    return kNoIdleLimit;
}

void CTessaline::Pace() {
    const int streaming = CountStreamingBuffers();
    SleepUntilDue(streaming, streaming == 0 ? 0.0f : GetMinTimeLeft(kRenderHorizonSeconds));
}

void CTessaline::SleepUntilDue(int streamingCount, float minTimeLeft) {
    if (streamingCount == 0) {
        platform::system::SleepMs(kIdleSleepMs);
        return;
    }
    float waitSeconds =
        std::min({minTimeLeft, GetIdleTimeLimit(kRenderHorizonSeconds), kPaceCapSeconds});
    // The product in double: 0.02f lies just below 0.02, and only a double product keeps
    // that, so the cap gives 19 ms; a float product would round it up to 20.
    int waitMs = static_cast<int>(static_cast<double>(waitSeconds) * 1000.0);
    if (waitMs >= 1) {
        platform::system::SleepMs(static_cast<std::uint32_t>(waitMs));
    }
}

int CTessaline::CountStreamingBuffers() {
    CTLScopedLock guard(*activeLock_);
    return static_cast<int>(std::count_if(activeList_.begin(), activeList_.end(),
                                          [](CTLBuffer* buffer) { return buffer->IsStreaming(); }));
}

void CTessaline::Run() {
    std::uint32_t lastUpdateMs = platform::system::NowMs();
    while (!stop_.load(std::memory_order_acquire)) {
        std::uint32_t nowMs = platform::system::NowMs();
        // Unsigned difference: right across the clock's wrap-around.
        if (nowMs - lastUpdateMs >= kListUpdateMs) {
            UpdateLists();
            lastUpdateMs = nowMs;
        }
        RenderDueBlocks(kMaxBlocksPerPass, kRenderHorizonSeconds);
        SleepUntilDue(passStreamingCount_, passMinTimeLeft_);
    }
}
