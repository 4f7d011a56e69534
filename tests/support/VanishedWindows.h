#pragma once
// Looking at other clients' windows without dying of it.
//
// A test that lists the top-level windows (XQueryTree) and then asks about each (XFetchName,
// XGetWindowAttributes, XGetImage) races the program under test: a window it destroys in between
// answers BadWindow or BadDrawable, and Xlib's default error handler ends the whole test program
// with "X Error of failed request". While a VanishedWindowsFail lives, those two errors only make
// the request fail (the call answers 0 or null, as the tests already expect of a missing window);
// any other error still goes to the handler installed before.
//
// Header only: every test program that includes it already links Xlib; include it after the test
// framework, as Xlib's macros break its headers. Thread safety: Xlib's error handler is one per
// process; make and end it on the thread that talks to X.

#include <X11/Xlib.h>

namespace testsupport {

class VanishedWindowsFail {
public:
    VanishedWindowsFail() { Previous() = XSetErrorHandler(&Handle); }
    ~VanishedWindowsFail() { XSetErrorHandler(Previous()); }
    VanishedWindowsFail(const VanishedWindowsFail&) = delete;
    VanishedWindowsFail& operator=(const VanishedWindowsFail&) = delete;

private:
    using Handler = int (*)(Display*, XErrorEvent*);

    // The handler installed before; one at a time, as Xlib has one handler per process.
    static Handler& Previous() {
        static Handler previous = nullptr;
        return previous;
    }
    static int Handle(Display* display, XErrorEvent* error) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable) {
            return 0;
        }
        const Handler previous = Previous();
        return previous != nullptr ? previous(display, error) : 0;
    }
};

} // namespace testsupport
