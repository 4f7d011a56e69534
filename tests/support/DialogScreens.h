#pragma once
// Helpers for tests that look at and drive real dialogs on a private X display: a copy of a
// window's pixels and a PNG of it, xdotool runs, and the close box as a window manager sends it.
// Xlib stays inside DialogScreens.cpp, as its macros clash with GoogleTest's names.

#include <string>
#include <vector>

namespace dialogtest {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// A copy of a window's pixels.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Rgb At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return {-1, -1, -1};
        }
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// The pixels of an X window; empty when it cannot be read.
Screen GrabWindow(unsigned long window);
bool SavePng(const Screen& screen, const std::string& path);
// Runs xdotool with the arguments and waits for it; answers its exit status.
int Xdotool(const std::vector<std::string>& args);
// Moves the pointer to the screen point and clicks the left button there.
int ClickAt(int x, int y);
// What a window manager sends when the user clicks a window's close box.
void SendCloseBox(unsigned long window);
std::string WindowName(unsigned long window);
// The first top-level window whose name begins with prefix, or 0.
unsigned long FindTopWindow(const std::string& prefix);
// Where the window's top-left corner lies on the screen; false when it cannot be told.
bool WindowOrigin(unsigned long window, int* x, int* y);

} // namespace dialogtest
