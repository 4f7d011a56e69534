#include "platform/system/Semaphore.h"

#include <cassert>
#include <cerrno>

namespace platform::system {

Semaphore::Semaphore(int initialCount) {
    assert(initialCount >= 0 && "Semaphore: negative initial count");
    [[maybe_unused]] int result = sem_init(&semaphore_, 0, static_cast<unsigned>(initialCount));
    assert(result == 0 && "Semaphore: sem_init failed");
}

Semaphore::~Semaphore() {
    sem_destroy(&semaphore_);
}

bool Semaphore::Wait() {
    // A signal handler interrupts the wait; wait again.
    while (sem_wait(&semaphore_) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool Semaphore::TryWait() {
    while (sem_trywait(&semaphore_) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool Semaphore::Signal() {
    return sem_post(&semaphore_) == 0;
}

} // namespace platform::system
