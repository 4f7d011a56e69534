#include "platform/system/Clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform::system {
namespace {

std::uint64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
}

// Read on first use; the namespace-scope reading below makes that first use program start.
std::uint64_t ProgramStartNs() {
    static const std::uint64_t startNs = MonotonicNs();
    return startNs;
}
[[maybe_unused]] const std::uint64_t kStartAtLoad = ProgramStartNs();

class MonotonicClock final : public Clock {
public:
    std::uint32_t NowMs() override {
        // Truncating to 32 bits is the wrap-around the callers expect.
        return static_cast<std::uint32_t>((MonotonicNs() - ProgramStartNs()) / 1000000u);
    }

    void SleepMs(std::uint32_t delayMs) override {
        timespec left{static_cast<time_t>(delayMs / 1000u),
                      static_cast<long>(delayMs % 1000u) * 1000000L};
        // A signal cuts a sleep short; sleep the rest.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }
};

std::atomic<Clock*> gInstalled{nullptr};

Clock& Installed() {
    Clock* clock = gInstalled.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : RealClock();
}

} // namespace

Clock& RealClock() {
    static MonotonicClock clock;
    return clock;
}

std::uint32_t NowMs() {
    return Installed().NowMs();
}

void SleepMs(std::uint32_t delayMs) {
    Installed().SleepMs(delayMs);
}

Clock* SetClock(Clock* clock) {
    return gInstalled.exchange(clock, std::memory_order_acq_rel);
}

} // namespace platform::system
