#include "platform/system/Semaphore.h"

#include <cerrno>
#include <system_error>

namespace platform::system {

Semaphore::Semaphore(int initialCount) {
    // A negative count becomes a value above the system's maximum, which sem_init refuses.
    if (sem_init(&semaphore_, 0, static_cast<unsigned>(initialCount)) != 0) {
        throw std::system_error(errno, std::generic_category(), "sem_init");
    }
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
