#pragma once
// A private X display for the test programs that draw or drive a real window.
//
// How to use it:
//   1. Link the test program with test_support (umv_add_test(... LIBS ... test_support)) and
//      give it the label "display" (LABELS display), so that `ctest -L display` finds it.
//   2. In every test (or fixture SetUp) that needs the display, before SDL or anything else
//      opens a connection to X:
//
//          ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
//
// The first call starts one Xvfb for the whole test program, on a display number that the
// server picks itself (-displayfd), points DISPLAY at it and SDL at its X11 driver; every later
// call answers the same server, so that connections SDL keeps open stay valid from one fixture
// to the next. Never stop or restart it yourself.
//
// No Xvfb outlives its test program: the server's parent is a small watchdog process that holds
// one end of a pipe whose other end only the test program holds. When the program ends, at a
// normal exit or by a crash or a kill, the pipe closes; the watchdog then stops the server
// (SIGTERM, SIGKILL after two seconds), reaps it and ends. The server also dies with its
// watchdog (PR_SET_PDEATHSIG), should the watchdog itself be killed. At a normal exit the test
// program waits for the watchdog, so nothing is left behind, not even a zombie.
//
// Thread safety: call from the test's main thread.

#include <string>
#include <sys/types.h>

namespace testsupport {

class XvfbDisplay {
public:
    // The test program's display, started on the first call.
    static XvfbDisplay& Shared();

    // True when the server runs and accepts clients.
    bool Ready() const { return !name_.empty(); }
    // The display name, ":N"; empty when the server did not start.
    const std::string& Name() const { return name_; }

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

private:
    XvfbDisplay();
    ~XvfbDisplay();

    pid_t watchdog_ = -1;
    int lifeline_ = -1; // the write end of the watchdog's pipe
    std::string name_;
};

} // namespace testsupport
