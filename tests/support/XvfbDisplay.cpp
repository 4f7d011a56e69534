#include "tests/support/XvfbDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

// How long the server may take to say its display number, and how long it has to end after
// SIGTERM before it gets SIGKILL.
constexpr int kStartTimeoutMs = 15000;
constexpr int kStopGraceMs = 2000;

// Runs in the watchdog (a fork of a possibly threaded test program, so only calls that are
// safe after fork): starts Xvfb, waits until the lifeline closes, stops and reaps the server.
[[noreturn]] void RunWatchdog(int lifeline, int displayWrite, char* const* argv) {
    prctl(PR_SET_NAME, "xvfb-watchdog", 0, 0, 0);
    // Keep no output pipe of the test's runner open past the test.
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
    }
    const pid_t watchdog = getpid();
    const pid_t server = fork();
    if (server == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (getppid() != watchdog) {
            _exit(127);
        }
        close(lifeline);
        execvp(argv[0], argv);
        _exit(127);
    }
    close(displayWrite);
    if (server < 0) {
        _exit(1);
    }
    // Wait for the end of the test program (end of file on the lifeline) or of the server.
    bool serverGone = false;
    for (;;) {
        pollfd fd{lifeline, POLLIN, 0};
        const int ready = poll(&fd, 1, 200);
        if (waitpid(server, nullptr, WNOHANG) == server) {
            serverGone = true;
        }
        if (ready > 0) {
            char byte;
            if (read(lifeline, &byte, 1) <= 0) {
                break;
            }
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
    }
    if (!serverGone) {
        kill(server, SIGTERM);
        for (int waitedMs = 0; waitpid(server, nullptr, WNOHANG) != server; waitedMs += 20) {
            if (waitedMs >= kStopGraceMs) {
                kill(server, SIGKILL);
                waitpid(server, nullptr, 0);
                break;
            }
            usleep(20 * 1000);
        }
    }
    _exit(0);
}

// Reads the display number that Xvfb writes, followed by a newline, once it accepts clients.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    for (int waitedMs = 0; waitedMs < kStartTimeoutMs;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            waitedMs += 100;
            continue;
        }
        char c = 0;
        if (ready < 0 || read(fd, &c, 1) != 1) {
            return {};
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
    return {};
}

} // namespace

XvfbDisplay& XvfbDisplay::Shared() {
    static XvfbDisplay display;
    return display;
}

XvfbDisplay::XvfbDisplay() {
    int lifeline[2];
    int display[2];
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        return;
    }
    if (pipe(display) != 0) {
        close(lifeline[0]);
        close(lifeline[1]);
        return;
    }
    // Everything the children need is made before the fork.
    std::string fd = std::to_string(display[1]);
    const char* argv[] = {"Xvfb",      "-displayfd", fd.c_str(),   "-screen", "0",    "1024x768x24",
                          "-nolisten", "tcp",        "+extension", "GLX",     nullptr};
    watchdog_ = fork();
    if (watchdog_ == 0) {
        close(lifeline[1]);
        close(display[0]);
        // The lifeline's read end must survive nothing but this process; the display pipe's
        // write end is handed to the server.
        RunWatchdog(lifeline[0], display[1], const_cast<char* const*>(argv));
    }
    close(lifeline[0]);
    close(display[1]);
    if (watchdog_ < 0) {
        close(lifeline[1]);
        close(display[0]);
        return;
    }
    lifeline_ = lifeline[1];
    const std::string number = ReadDisplayNumber(display[0]);
    close(display[0]);
    if (number.empty()) {
        return;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

XvfbDisplay::~XvfbDisplay() {
    if (lifeline_ >= 0) {
        close(lifeline_);
    }
    // A forked child of the test program (a death test) is not the watchdog's parent and has
    // nothing to wait for.
    if (watchdog_ > 0) {
        waitpid(watchdog_, nullptr, 0);
    }
}

} // namespace testsupport
