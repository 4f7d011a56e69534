#pragma once
// Hostile stand-ins for the files a program reads from outside: a FIFO that no writer ever opens,
// and a check that a reader handed one comes back on its own instead of waiting for a writer.
//
// Header only, so that any test program can use it. Thread safety: call from the test's thread;
// ReturnsWithoutAWriter runs the reader on a thread of its own and joins it before it returns.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

namespace hostile {

// How long a reader may take before it counts as waiting for a writer: far beyond what opening
// and refusing a file takes on the busiest machine.
inline constexpr std::chrono::seconds kHangLimit{20};

// Makes a FIFO at path, replacing a file there; false when it cannot be made.
inline bool MakeFifo(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return mkfifo(path.c_str(), 0600) == 0;
}

// Runs read on a thread while nothing writes to the FIFO. True when it returned by itself within
// kHangLimit. Otherwise the FIFO is opened for writing and closed again, as often as needed, which
// lets a reader stuck in its open see an empty file; false once read has returned.
inline bool ReturnsWithoutAWriter(const std::filesystem::path& fifo,
                                  const std::function<void()>& read) {
    std::atomic<bool> done{false};
    std::thread reader([&] {
        read();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool returned = done;
    while (!done) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    return returned;
}

} // namespace hostile
