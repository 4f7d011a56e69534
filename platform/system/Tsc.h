#pragma once
// The processor's time-stamp counter: a free-running count of clock cycles, for measuring how
// long a run took. On processors without one, nanoseconds of the monotonic clock stand in.
//
// Thread safety: any thread.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <time.h>
#endif

namespace platform::system {

inline std::uint64_t ReadTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
           static_cast<std::uint64_t>(now.tv_nsec);
#endif
}

} // namespace platform::system
