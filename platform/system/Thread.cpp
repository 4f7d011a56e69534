#include "platform/system/Thread.h"

#include <sched.h>

#include <algorithm>

namespace platform::system {

Thread::Thread(Routine routine, void* context) : routine_(routine), context_(context) {
    created_ = pthread_create(&handle_, nullptr, &Thread::Entry, this) == 0;
}

Thread::~Thread() {
    if (!created_ || joined_) {
        return;
    }
    if (IsCurrent()) {
        // The routine is destroying its own thread object: nobody is left to join it.
        pthread_detach(handle_);
        return;
    }
    Join();
}

void* Thread::Entry(void* self) {
    auto* thread = static_cast<Thread*>(self);
    {
        std::unique_lock<std::mutex> lock(thread->gateMutex_);
        thread->gateChanged_.wait(lock, [thread] { return thread->gate_ != Gate::Held; });
        if (thread->gate_ == Gate::Discarded) {
            return nullptr;
        }
    }
    thread->exitCode_.store(thread->routine_(thread->context_), std::memory_order_relaxed);
    thread->finished_.store(true, std::memory_order_release);
    return nullptr;
}

bool Thread::Resume() {
    if (!created_) {
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(gateMutex_);
        if (gate_ != Gate::Held) {
            return false;
        }
        gate_ = Gate::Released;
    }
    gateChanged_.notify_one();
    return true;
}

bool Thread::SetPriority(int win32Priority) {
    if (!created_) {
        return false;
    }
    sched_param param{};
    if (win32Priority <= kPriorityNormal) {
        return pthread_setschedparam(handle_, SCHED_OTHER, &param) == 0;
    }
    // Real-time priorities 1..99 under round-robin; the Win32 range above normal maps onto the
    // low end of it so that the engine never crowds out the system's own real-time threads.
    int lowest = sched_get_priority_min(SCHED_RR);
    int highest = sched_get_priority_max(SCHED_RR);
    param.sched_priority = std::clamp(lowest + win32Priority, lowest, highest);
    // EPERM for an unprivileged user: the thread stays at normal priority, as documented.
    return pthread_setschedparam(handle_, SCHED_RR, &param) == 0;
}

bool Thread::Join() {
    if (!created_ || IsCurrent()) {
        return false;
    }
    if (joined_) {
        return true;
    }
    {
        std::lock_guard<std::mutex> guard(gateMutex_);
        if (gate_ == Gate::Held) {
            gate_ = Gate::Discarded;
        }
    }
    gateChanged_.notify_one();
    pthread_join(handle_, nullptr);
    joined_ = true;
    return true;
}

std::optional<std::uint32_t> Thread::GetExitCode() const {
    if (!finished_.load(std::memory_order_acquire)) {
        return std::nullopt;
    }
    return exitCode_.load(std::memory_order_relaxed);
}

bool Thread::IsCurrent() const {
    return created_ && pthread_equal(handle_, pthread_self()) != 0;
}

} // namespace platform::system
