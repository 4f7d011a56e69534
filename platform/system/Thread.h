#pragma once
// One operating-system thread (POSIX threads) that is created held at a start gate.
//
// A held thread runs nothing until Resume, so its owner can finish building everything the
// routine uses first. A thread that is never resumed is discarded when it is joined or destroyed:
// its routine never runs. Priorities take Win32-style values (0 normal, 2 highest, 15 time
// critical); a positive value asks for real-time round-robin scheduling, and when the system
// refuses that (an unprivileged user) the thread keeps normal scheduling without complaint.
//
// Thread safety: Resume, SetPriority, Join, GetExitCode and IsFinished are safe from any thread
// but the thread itself (a thread cannot join itself: Join answers false there). The destructor
// joins, so destroy the object only once the routine has returned or is about to.

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace platform::system {

class Thread {
public:
    // The thread's body; its result is the thread's exit code.
    using Routine = std::uint32_t (*)(void* context);

    // Win32-style priority values the engine uses.
    static constexpr int kPriorityNormal = 0;
    static constexpr int kPriorityHighest = 2;
    static constexpr int kPriorityTimeCritical = 15;

    // Creates the thread, held. IsValid answers whether the system made it.
    Thread(Routine routine, void* context);
    // Discards a held routine and joins.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Whether the system created the thread.
    bool IsValid() const { return created_; }
    // Opens the start gate so that the routine runs. False when the thread is invalid, already
    // resumed or discarded.
    bool Resume();
    // Applies a priority (best effort). True when the system accepted it.
    bool SetPriority(int win32Priority);
    // Waits until the routine has returned (a held routine is discarded first). False when called
    // on the thread itself or when the thread is invalid.
    bool Join();
    // The routine's result once it has returned; empty while it runs, while it is held, or when it
    // was discarded.
    std::optional<std::uint32_t> GetExitCode() const;
    // Whether the calling thread is this thread.
    bool IsCurrent() const;

private:
    enum class Gate { Held, Released, Discarded };

    static void* Entry(void* self);

    Routine routine_;
    void* context_;
    pthread_t handle_{};
    bool created_ = false;
    bool joined_ = false; // touched only by the owner's thread
    std::mutex gateMutex_;
    std::condition_variable gateChanged_;
    Gate gate_ = Gate::Held; // guarded by gateMutex_
    std::atomic<bool> finished_{false};
    std::atomic<std::uint32_t> exitCode_{0};
};

} // namespace platform::system
