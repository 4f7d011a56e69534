#pragma once
// An unnamed counting semaphore (POSIX sem_t).
//
// Thread safety: Wait and Signal are safe from any thread; the object must outlive every thread
// that may still wait on it. Not copyable.

#include <semaphore.h>

namespace platform::system {

class Semaphore {
public:
    // The highest count a semaphore holds; a Signal beyond it fails.
    static constexpr int kMaxCount = 0x7FFFFFFF;

    // initialCount must lie in 0 .. kMaxCount; a count outside, or a system that cannot make the
    // semaphore, throws std::system_error with the system's reason.
    explicit Semaphore(int initialCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits, for ever if need be, until the count is above zero and takes one. Answers true.
    bool Wait();
    // Takes one without waiting; false when the count is zero.
    bool TryWait();
    // Adds one to the count, waking one waiter. False when the count is already at kMaxCount.
    bool Signal();

private:
    sem_t semaphore_;
};

} // namespace platform::system
