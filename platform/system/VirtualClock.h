#pragma once
// Test backend of the clock: time that moves only when someone sleeps or advances it.
//
// A sleep of n ms adds n ms to the time and returns at once (after a pause of a few microseconds
// of real time, so that a thread polling in a sleep loop lets the others run), so code that
// paces itself with SleepMs
// runs through virtual time as fast as it can, and a test sees exactly when things happened.
// Every sleep is recorded, in order, for tests that check how long code asked to sleep.
//
// Thread safety: every operation is safe from any thread. When several threads sleep on one
// virtual clock, each sleep advances the one shared time.

#include "platform/system/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform::system {

class VirtualClock final : public Clock {
public:
    // startMs lets a test begin just before the 32-bit wrap.
    explicit VirtualClock(std::uint32_t startMs = 0) : nowMs_(startMs) {}

    std::uint32_t NowMs() override { return nowMs_.load(std::memory_order_acquire); }
    // Records the sleep, advances time by delayMs, pauses a few microseconds.
    void SleepMs(std::uint32_t delayMs) override;

    // Advances time without recording a sleep.
    void Advance(std::uint32_t deltaMs) { nowMs_.fetch_add(deltaMs, std::memory_order_acq_rel); }
    // The sleeps recorded since the last call, oldest first; clears the record.
    std::vector<std::uint32_t> TakeSleeps();

private:
    std::atomic<std::uint32_t> nowMs_;
    std::mutex sleepsMutex_;
    std::vector<std::uint32_t> sleepsMs_; // guarded by sleepsMutex_
};

} // namespace platform::system
