/*
 * Runs a derived class's Run on a platform thread and tracks its progress in atomic flags, and
 * wraps a platform semaphore for use as a lock. Start makes the thread, ReleaseStart lets it go,
 * and StartRoutine leads through ThreadMain into Run. The flags are set on the new thread itself,
 * so IsRunning can still be false shortly after ReleaseStart.
 */
#include "tessaline/TLThread.h"

#include "platform/system/Clock.h"

namespace {
// How often the destructor looks whether Run has returned.
constexpr std::uint32_t kRunPollMs = 10;
} // namespace

CTLThread::CTLThread(int priority) : priority_(priority) {}

CTLThread::~CTLThread() {
    while (running_.load(std::memory_order_acquire)) {
        platform::system::SleepMs(kRunPollMs);
    }
    // The qualified name picks this class's version; the derived part of the object is already
    // gone in this destructor.
    CTLThread::Terminate();
}

void CTLThread::Terminate() {
    // The joined thread object stays, so that its exit code can still be read.
    if (thread_ != nullptr) {
        thread_->Join();
    }
    // Cleared after the join, so the thread can no longer set them again.
    running_.store(false, std::memory_order_release);
    suspended_.store(false, std::memory_order_release);
    spare_.store(false, std::memory_order_release);
    active_.store(false, std::memory_order_release);
}

void CTLThread::Start() {
    thread_ = std::make_unique<platform::system::Thread>(&CTLThread::StartRoutine, this);
    thread_->SetPriority(priority_);
}

void CTLThread::ReleaseStart() {
    if (thread_ != nullptr) {
        thread_->Resume();
    }
}

bool CTLThread::GetExitCode(std::uint32_t* exitCode) const {
    if (thread_ == nullptr) {
        return false;
    }
    // An empty result means there is no exit code to report; *exitCode is then left untouched.
    std::optional<std::uint32_t> code = thread_->GetExitCode();
    if (!code) {
        return false;
    }
    *exitCode = *code;
    return true;
}

void CTLThread::Suspend() {
    suspended_.store(true, std::memory_order_release);
    spare_.store(false, std::memory_order_release);
    active_.store(false, std::memory_order_release);
}

void CTLThread::Resume() {
    // A thread that has not entered ThreadMain, or has left it, must not be shown as active.
    if (!running_.load(std::memory_order_acquire)) {
        return;
    }
    active_.store(true, std::memory_order_release);
    suspended_.store(false, std::memory_order_release);
    spare_.store(false, std::memory_order_release);
}

void CTLThread::SetPriority(int priority) {
    // Stored even without a thread, so that a later Start applies it.
    priority_ = priority;
    if (thread_ != nullptr) {
        thread_->SetPriority(priority);
    }
}

int CTLThread::GetPriority() {
    return priority_;
}

bool CTLThread::IsRunning() {
    return running_.load(std::memory_order_acquire);
}

bool CTLThread::IsActive() {
    return active_.load(std::memory_order_acquire);
}

bool CTLThread::IsSuspended() {
    return suspended_.load(std::memory_order_acquire);
}

bool CTLThread::GetSpareFlag() {
    return spare_.load(std::memory_order_acquire);
}

void CTLThread::ThreadMain() {
    spare_.store(false, std::memory_order_release);
    suspended_.store(false, std::memory_order_release);
    running_.store(true, std::memory_order_release);
    active_.store(true, std::memory_order_release);
    // The flags frame this call: the destructor polls running_, which must stay true until Run has
    // returned.
    Run();
    running_.store(false, std::memory_order_release);
    suspended_.store(false, std::memory_order_release);
    spare_.store(false, std::memory_order_release);
    active_.store(false, std::memory_order_release);
}

std::uint32_t CTLThread::StartRoutine(void* object) {
    // The object pointer given to Start's thread comes back here; the virtual ThreadMain then
    // reaches the derived class.
    static_cast<CTLThread*>(object)->ThreadMain();
    return 0;
}

CTLSemaphore::CTLSemaphore(int initialCount) : semaphore_(initialCount) {}

CTLSemaphore::~CTLSemaphore() = default;

bool CTLSemaphore::Wait() {
    return semaphore_.Wait();
}

bool CTLSemaphore::Signal() {
    return semaphore_.Signal();
}
