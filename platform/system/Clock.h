#pragma once
// The millisecond clock and sleep of the system layer.
//
// Time is a count of milliseconds since program start, held in 32 bits: it wraps after about
// 49.7 days, and the unsigned difference of two readings (later - earlier) is the elapsed time
// across the wrap as long as less than 2^32 ms lie between them.
//
// Code reads the clock and sleeps through the free functions NowMs and SleepMs, which go to the
// installed clock: the real, monotonic one unless a test has installed a VirtualClock with
// ScopedClock. Thread safety: NowMs and SleepMs are safe from any thread; SetClock is meant for a
// test's set-up and tear-down, while no thread that may read the clock is running.

#include <cstdint>

namespace platform::system {

// A source of time. Implementations must be safe to call from several threads at once.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the clock's start; wraps at 2^32.
    virtual std::uint32_t NowMs() = 0;
    // Blocks the calling thread for delayMs milliseconds (or, for a virtual clock, advances time).
    virtual void SleepMs(std::uint32_t delayMs) = 0;
};

// The real clock: CLOCK_MONOTONIC, counted from program start; sleeps for real.
Clock& RealClock();

// Milliseconds since program start on the installed clock.
std::uint32_t NowMs();
// Sleeps delayMs milliseconds on the installed clock; 0 returns at once.
void SleepMs(std::uint32_t delayMs);

// Installs clock as the one that NowMs and SleepMs use (null reinstalls the real clock) and
// answers the one installed before. The clock must outlive every use while it is installed.
Clock* SetClock(Clock* clock);

// Installs a clock for the lifetime of the guard, then puts the previous one back.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : previous_(SetClock(&clock)) {}
    ~ScopedClock() { SetClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

} // namespace platform::system
