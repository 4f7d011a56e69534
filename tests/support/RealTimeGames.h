#pragma once
// Whether this build can play the game against the real clock.
//
// The end-to-end games time what they hear and see against the wall clock. Under ThreadSanitizer
// the game runs many times slower than real time and the software renderer's own threads trip
// the checker, so those tests skip there; the engine's and the game's threads are checked under
// ThreadSanitizer by the unit and soak tests instead.

namespace testsupport {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kRealTimeGamesRun = false;
#else
inline constexpr bool kRealTimeGamesRun = true;
#endif

inline constexpr const char* kRealTimeGamesSkipped =
    "the game is not timed against the real clock under ThreadSanitizer";

} // namespace testsupport
