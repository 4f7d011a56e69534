#include "platform/system/VirtualClock.h"

#include <chrono>
#include <thread>

namespace platform::system {
namespace {
// A sleep on the virtual clock still gives the processor away for a moment of real time. A mere
// yield would not do: a thread at real-time priority (the engine's worker) that only yields keeps
// its processor from every thread of normal priority, so a thread polling in a sleep loop would
// starve the very threads it waits for.
constexpr auto kRealPause = std::chrono::microseconds(20);
} // namespace

void VirtualClock::SleepMs(std::uint32_t delayMs) {
    {
        std::lock_guard<std::mutex> guard(sleepsMutex_);
        sleepsMs_.push_back(delayMs);
    }
    nowMs_.fetch_add(delayMs, std::memory_order_acq_rel);
    std::this_thread::sleep_for(kRealPause);
}

std::vector<std::uint32_t> VirtualClock::TakeSleeps() {
    std::lock_guard<std::mutex> guard(sleepsMutex_);
    std::vector<std::uint32_t> taken;
    taken.swap(sleepsMs_);
    return taken;
}

} // namespace platform::system
