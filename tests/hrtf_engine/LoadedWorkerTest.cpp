// The real worker on a loaded machine: busy threads at the worker's priority (or its normal
// priority when the system refuses real-time scheduling) compete with it for a few seconds of
// audio time, while the device plays at about a sound card's pace. Whatever the load does, the
// output is the source in order with at most silent gaps: never a replay of the ring's older
// audio, never a source that jumps back, and never a source left a ring behind. Kept to a few
// seconds so that the suite stays quick; run under ThreadSanitizer too.

#include "HrtfTestSupport.h"
#include "SlipTestSupport.h"
#include "tests/support/Signals.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using slip_testing::HeardInOrderWithGaps;
using slip_testing::Left;

constexpr int kAudioMs = 4000;
constexpr int kBusyThreads = 4;

// Threads that spin until told to stop, asking for the worker's scheduling (best effort).
class CpuLoad {
public:
    explicit CpuLoad(int threads) {
        for (int i = 0; i < threads; ++i) {
            threads_.emplace_back([this] {
                sched_param param{};
                param.sched_priority =
                    sched_get_priority_min(SCHED_RR) + platform::system::Thread::kPriorityHighest;
                pthread_setschedparam(pthread_self(), SCHED_RR, &param); // EPERM: stays normal
                std::uint64_t spin = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    spin = spin * 6364136223846793005u + 1;
                }
                sink_.fetch_add(spin, std::memory_order_relaxed);
            });
        }
    }
    ~CpuLoad() {
        stop_.store(true);
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

class LoadedWorkerTest : public hrtf_testing::HrtfEngineTest {};

TEST_F(LoadedWorkerTest, ALoadedWorkerNeverReplaysOldAudioNorFallsARingBehind) {
    const std::vector<std::int16_t> source =
        testsupport::NonZeroNoise(22050 * (kAudioMs / 1000 + 2), 8000, 11);
    CTLORV3DBuffer* buffer = MakeMono(source);
    buffer->Play(true);
    output_->Commit();
    std::vector<std::int16_t> out;
    {
        output_->ReleaseStart();
        CpuLoad load(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), kBusyThreads,
                                2 * kBusyThreads));
        for (int ms = 0; ms < kAudioMs; ms += 5) {
            const std::vector<std::int16_t> mixed = device_->Pump(110);
            out.insert(out.end(), mixed.begin(), mixed.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        output_->Stop();
    }
    int gaps = 0;
    EXPECT_TRUE(HeardInOrderWithGaps(Left(out), source, &gaps));
    // The worker is joined: the rendered audio ahead is the scheduler's margin, not a lap.
    EXPECT_LT(buffer->GetTimeLeft(), 0.25);
    RecordProperty("gaps", gaps);
    RecordProperty("underruns", buffer->GetRing().GetUnderrunCount());
}

} // namespace
