#pragma once
// The engine's thread and lock classes.
//
// CTLThread owns one platform thread and runs the derived class's Run on it. The thread is made
// by Start but held until ReleaseStart: a class that starts its thread from a base constructor
// (the engine does) releases it only once the most-derived object is complete, so the thread
// never runs an object that is still being built. An object destroyed without ReleaseStart
// discards its thread: Run never runs.
//
// CTLSemaphore is the counting semaphore that the engine uses as a lock with a count of one: Wait
// takes it, Signal gives it back; take it through CTLScopedLock. It is not re-entrant.
//
// Thread safety: the state flags are atomic and may be read from any thread. Start,
// ReleaseStart, Terminate, SetPriority and the destructor belong to the owner's thread.

#include "platform/system/Semaphore.h"
#include "platform/system/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CTLThread {
public:
    // Stores the Win32-style priority (2 = highest); starts nothing.
    explicit CTLThread(int priority);
    CTLThread(const CTLThread&) = delete;
    CTLThread& operator=(const CTLThread&) = delete;

    // The thread's body, supplied by the derived class. Runs on the thread.
    virtual void Run() = 0;
    // Ends the thread and clears the four flags. POSIX threads cannot be killed safely, so a
    // thread whose Run is under way is waited for (the derived class makes Run return first); a
    // held thread is discarded. Owner's thread.
    virtual void Terminate();
    // Makes the thread, held until ReleaseStart, and applies the stored priority. Sets no flag.
    virtual void Start();
    // Marks the thread suspended and not active. POSIX has no way to stop a running thread from
    // outside, so only the flags change; nothing in the engine suspends its worker.
    virtual void Suspend();
    // Only while running: marks the thread active again and not suspended.
    virtual void Resume();
    // Stores the priority and applies it to a thread that exists (best effort).
    virtual void SetPriority(int priority);
    virtual int GetPriority();
    // True while the thread executes ThreadMain.
    virtual bool IsRunning();
    // True while running and not suspended.
    virtual bool IsActive();
    virtual bool IsSuspended();
    // Always false: nothing sets it.
    virtual bool GetSpareFlag();
    // Sets the flags, calls Run, clears the flags. Runs on the thread.
    virtual void ThreadMain();
    // Waits while Run is under way (10 ms polls), then Terminate.
    virtual ~CTLThread();

    // Lets the thread made by Start enter ThreadMain. Whoever builds the object calls it once the
    // most-derived object is complete. A second call, or a call before Start, does nothing.
    void ReleaseStart();
    // The thread's exit code once its routine has returned (0 after a normal return of Run);
    // false while it runs, before it started, or when it was discarded.
    bool GetExitCode(std::uint32_t* exitCode) const;

private:
    static std::uint32_t StartRoutine(void* object);

    std::atomic<bool> spare_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> active_{false};
    std::atomic<bool> suspended_{false};
    int priority_;
    std::unique_ptr<platform::system::Thread> thread_; // owner's thread only
};

class CTLSemaphore {
public:
    // An unnamed semaphore with the given count and a maximum of 0x7FFFFFFF.
    explicit CTLSemaphore(int initialCount);
    virtual ~CTLSemaphore();
    CTLSemaphore(const CTLSemaphore&) = delete;
    CTLSemaphore& operator=(const CTLSemaphore&) = delete;

    // Waits for ever until it can take one. True when taken.
    virtual bool Wait();
    // Gives one back. True on success.
    virtual bool Signal();

private:
    platform::system::Semaphore semaphore_;
};

// Holds a CTLSemaphore used as a lock for the guard's scope.
class CTLScopedLock {
public:
    explicit CTLScopedLock(CTLSemaphore& lock) : lock_(lock) { lock_.Wait(); }
    ~CTLScopedLock() { lock_.Signal(); }
    CTLScopedLock(const CTLScopedLock&) = delete;
    CTLScopedLock& operator=(const CTLScopedLock&) = delete;

private:
    CTLSemaphore& lock_;
};
