/*
 * Feeds what happens to the test buffers into one BufferTracker, which tests query or wait on from
 * their own thread. A TestBuffer reports its creation, commits, rendered blocks and deletion by
 * id, and keeps the device operations it receives as text of its own. Time left and the playing
 * state are simulated from stored values, with no sound device behind them. The two engines at the
 * end pass their tracker on to the buffers they make.
 */
#include "tests/support/TestEngine.h"

#include "platform/system/Clock.h"

#include <cstdio>
#include <utility>

namespace tessaline_test {

WAVEFORMATEX PcmFormat(int samplesPerSec, int channels, int bitsPerSample) {
    WAVEFORMATEX format{};
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<std::uint16_t>(channels);
    format.samplesPerSec = static_cast<std::uint32_t>(samplesPerSec);
    // Bytes in one frame: 2 channels of 16 bits give 4. The next line multiplies by it, so this
    // must be set first; at 22050 Hz that makes 88200 bytes a second.
    format.blockAlign = static_cast<std::uint16_t>(channels * bitsPerSample / 8);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    format.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    format.cbSize = 18;
    return format;
}

void BufferTracker::OnCreated() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++created_;
}

// Runs on the thread that destroys the buffer, which is how the deleting threads become known.
void BufferTracker::OnDeleted(int id) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++deletedCount_;
        deleted_.push_back(id);
        deletedIds_.insert(id);
        deletingThreads_.insert(std::this_thread::get_id());
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    deletedChanged_.notify_all();
}

void BufferTracker::OnRendered(int id) {
    std::lock_guard<std::mutex> guard(mutex_);
    rendered_.push_back(id);
}

void BufferTracker::OnCommitted(int id) {
    std::lock_guard<std::mutex> guard(mutex_);
    committed_.push_back(id);
}

int BufferTracker::CreatedCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return created_;
}

int BufferTracker::DeletedCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return deletedCount_;
}

bool BufferTracker::WasDeleted(int id) {
    std::lock_guard<std::mutex> guard(mutex_);
    return deletedIds_.count(id) != 0;
}

// Clears the ordered list alone. The total and the id set stay, so DeletedCount, WasDeleted and
// WaitForDeleted still see the deletions taken here.
std::vector<int> BufferTracker::TakeDeleted() {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::exchange(deleted_, {});
}

std::vector<int> BufferTracker::TakeRendered() {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::exchange(rendered_, {});
}

std::vector<int> BufferTracker::TakeCommitted() {
    std::lock_guard<std::mutex> guard(mutex_);
    return std::exchange(committed_, {});
}

std::set<std::thread::id> BufferTracker::DeletingThreads() {
    std::lock_guard<std::mutex> guard(mutex_);
    return deletingThreads_;
}

// The count is the total since the tracker was made, not since this call: after 2 earlier
// deletions, waiting for 3 needs one more. The condition is tested before the first wait, so a
// total already reached returns at once.
bool BufferTracker::WaitForDeleted(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return deletedChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return deletedCount_ >= count; });
}

namespace {
// Shared by the whole process, so ids stay unique even across engines and trackers; a test should
// not expect its first buffer to have id 1.
std::atomic<int> gNextBufferId{1};
} // namespace

// The tracker may be null, and then nothing is reported. Otherwise it must outlive the buffer,
// whose destructor still calls it.
TestBuffer::TestBuffer(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes,
                       int flags, BufferTracker* tracker, TestBufferOptions options)
    : CTLBuffer(engine, format, sizeBytes, flags), id_(gNextBufferId.fetch_add(1)),
      tracker_(tracker), options_(options), createdMs_(platform::system::NowMs()),
      timeLeftSeconds_(options.timeLeftSeconds), samples_(sizeBytes) {
    if (tracker_ != nullptr) {
        tracker_->OnCreated();
    }
}

TestBuffer::~TestBuffer() {
    if (tracker_ != nullptr) {
        tracker_->OnDeleted(id_);
    }
}

std::vector<std::string> TestBuffer::TakeApplied() {
    std::lock_guard<std::mutex> guard(appliedMutex_);
    return std::exchange(applied_, {});
}

double TestBuffer::GetTimeLeft() {
    timeLeftQuestions_.fetch_add(1);
    double seconds = timeLeftSeconds_.load();
    if (options_.drainsWithClock) {
        // With 2.0 s stored and the clock 500 ms past creation the answer is 1.5. It goes below
        // zero once the stored time has run out.
        seconds -= (platform::system::NowMs() - createdMs_) / 1000.0;
    }
    return seconds;
}

bool TestBuffer::IsPlaying() {
    if (playing_.load()) {
        return true;
    }
    // Covers the gap between Commit and ApplyPlay, when playing_ is still false. A committed stop
    // has no such effect: the buffer counts as playing until ApplyStop.
    TLBufferParams committed = ReadCommitted();
    return committed.playChanged && committed.play;
}

void TestBuffer::Commit() {
    if (tracker_ != nullptr) {
        // Noted before the base call, so the id is on record by the time the commit takes effect.
        tracker_->OnCommitted(id_);
    }
    CTLBuffer::Commit();
}

void TestBuffer::RenderBlock() {
    if (options_.readsListener) {
        // The cast is unchecked: readsListener may be set only where the engine's 3D engine is a
        // Test3DEngine.
        auto* engine3D = static_cast<Test3DEngine*>(GetEngine()->Get3DEngine());
        listenerSum_ += engine3D->ReadListener();
    }
    timeLeftSeconds_.store(timeLeftSeconds_.load() + options_.renderStepSeconds);
    if (tracker_ != nullptr) {
        tracker_->OnRendered(id_);
    }
}

void TestBuffer::Record(const char* call) {
    if (!options_.recordsApplied) {
        return;
    }
    std::lock_guard<std::mutex> guard(appliedMutex_);
    applied_.emplace_back(call);
}

void TestBuffer::Record(const char* name, double value) {
    // Tested here as well as in the other overload, to spare the formatting when no record is
    // kept.
    if (!options_.recordsApplied) {
        return;
    }
    char text[64];
    // Integers arrive as doubles: 22050 prints in full, but from a million on %g turns to
    // exponents, so 1000000 reads "1e+06".
    std::snprintf(text, sizeof text, "%s %g", name, value);
    Record(text);
}

void TestBuffer::ApplyPlay(bool loop) {
    // Set even when recording is off, since IsPlaying depends on it.
    playing_.store(true);
    Record(loop ? "play loop" : "play once");
}

void TestBuffer::ApplyCurrentPosition(int positionBytes) {
    Record("position", positionBytes);
}

void TestBuffer::ApplyFrequency(int samplesPerSec) {
    Record("frequency", samplesPerSec);
}

void TestBuffer::ApplyVolume(float gain) {
    Record("volume", gain);
}

void TestBuffer::ApplyPan(float pan) {
    Record("pan", pan);
}

void TestBuffer::ApplyStop() {
    playing_.store(false);
    Record("stop");
}

void TestBuffer::ApplyFormat(const WAVEFORMATEX& format) {
    Record("format channels", format.channels);
}

CTLBuffer* TestTessaline::CreatePCMBuffer(std::uint32_t sizeBytes, int samplesPerSec,
                                          int bitsPerSample, int channels) {
    WAVEFORMATEX format = PcmFormat(samplesPerSec, channels, bitsPerSample);
    return CreateBuffer(sizeBytes, -1, &format);
}

CTLBuffer* TestTessaline::CreateBuffer(std::uint32_t sizeBytes, int flags,
                                       const WAVEFORMATEX* format) {
    auto* buffer = new TestBuffer(this, format, sizeBytes, flags, tracker_);
    AddBuffer(buffer);
    return buffer;
}

// Unlike CreateBuffer, this does not call AddBuffer; the new buffer goes back to the caller
// unregistered.
CTLBuffer* Test3DEngine::Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) {
    return new TestBuffer(GetEngine(), format, sizeBytes, 11, tracker_);
}

CTL3DListener* Test3DEngine::CreateListener() {
    ++listenerCalls;
    // Frees the former value and stores the running call count, which GetListener and
    // DeleteListener raise too: create, get, create leaves 3 for ReadListener.
    fakeListener_ = std::make_unique<int>(listenerCalls);
    return nullptr;
}

CTL3DListener* Test3DEngine::GetListener() {
    ++listenerCalls;
    return nullptr;
}

void Test3DEngine::DeleteListener() {
    ++listenerCalls;
    fakeListener_.reset();
}

} // namespace tessaline_test
