#pragma once
// The game core's window as a player sees it, for the end-to-end tests and the play benchmark:
// the window found among the display's top-level windows by the titles the game gives it, its
// 640 x 480 client area read back through Xlib, a picture of the data set compared with it, keys
// sent to it through xdotool, and the title menu left with Enter once its prompt has ended.
//
// Header only, like VanishedWindows.h: a program that includes it links Xlib, the scene kit (for
// the PNG reader) and test_support (xdotool runs as a child process); include it after the test
// framework, as Xlib's macros break its headers. Thread safety: a GameWindow belongs to the thread
// that made it.

#include "platform/scene/Texture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/VanishedWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// What the game's window shows, as RGB bytes of its client area.
struct Screen {
    std::vector<std::uint8_t> rgb;
};

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

inline platform::scene::Image ReadPicture(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    platform::scene::Image image;
    platform::scene::DecodePng(bytes.data(), bytes.size(), &image);
    return image;
}

// The mean difference per channel between the screen and a picture stretched over it, taken on
// a grid of points inside the overlay's cells; 255 means nothing alike.
inline double Difference(const Screen& screen, const platform::scene::Image& picture) {
    if (screen.rgb.empty() || picture.width == 0) {
        return 255.0;
    }
    double sum = 0.0;
    int count = 0;
    for (int y = 12; y < kScreenHeight; y += 24) {
        for (int x = 16; x < kScreenWidth; x += 32) {
            const int px = x * picture.width / kScreenWidth;
            const int py = y * picture.height / kScreenHeight;
            const std::uint8_t* p =
                &picture.pixels[static_cast<std::size_t>((py * picture.width + px) * 4)];
            const std::uint8_t* s =
                &screen.rgb[static_cast<std::size_t>((y * kScreenWidth + x) * 3)];
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(static_cast<int>(p[c]) - static_cast<int>(s[c]));
                ++count;
            }
        }
    }
    return sum / count;
}

// A connection of its own to the display, looking at the game's window.
class GameWindow {
public:
    GameWindow() : display_(XOpenDisplay(nullptr)) {}
    ~GameWindow() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // The top-level window whose title starts as the game's do, or 0 while there is none.
    Window Find() {
        if (display_ == nullptr) {
            return 0;
        }
        // The game makes and destroys windows of its own while this looks at them.
        const VanishedWindowsFail vanishedWindowsFail;
        return FindBelow(DefaultRootWindow(display_));
    }

    // The client area of the game's window; nothing while there is none.
    std::optional<Screen> Grab() {
        const Window window = Find();
        if (window == 0) {
            return std::nullopt;
        }
        const VanishedWindowsFail vanishedWindowsFail;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.width < kScreenWidth ||
            attributes.height < kScreenHeight) {
            return std::nullopt;
        }
        XImage* image =
            XGetImage(display_, window, 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return std::nullopt;
        }
        Screen screen;
        screen.rgb.resize(kScreenWidth * kScreenHeight * 3);
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out =
                    &screen.rgb[static_cast<std::size_t>((y * kScreenWidth + x) * 3)];
                out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
                out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
                out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
            }
        }
        XDestroyImage(image);
        return screen;
    }

private:
    Window FindBelow(Window parent) {
        Window root = 0;
        Window parentOut = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, parent, &root, &parentOut, &children, &count) == 0) {
            return 0;
        }
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
                const std::string title(name);
                if (title.rfind("Loading", 0) == 0 || title.rfind("Material", 0) == 0) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    Display* display_;
};

// xdotool's commands that find the game's window and give it the focus; key commands follow.
inline std::vector<std::string> XdotoolAtGameWindow() {
    return {"xdotool",     "search", "--sync", "--limit", "1", "--name", "^(Loading|Material)",
            "windowfocus", "--sync", "%1"};
}

// Runs one of xdotool's key commands ("key", "keydown", "keyup") at the game's window, to its
// end; true when xdotool did it.
inline bool SendGameKey(const std::string& command, const std::string& key) {
    std::vector<std::string> arguments = XdotoolAtGameWindow();
    arguments.insert(arguments.end(), {command, "--clearmodifiers", key});
    return RunChild(arguments);
}

// Waits for the title picture and then presses Enter (pressKey("Return")) until the title has
// gone, which it does only once the title's prompt has ended; false when the game ends
// (gameEnded) or play does not begin within two minutes.
inline bool LeaveTitleMenu(const platform::scene::Image& title,
                           const std::function<bool()>& gameEnded,
                           const std::function<bool(const std::string&)>& pressKey) {
    using Clock = std::chrono::steady_clock;
    GameWindow window;
    const auto started = Clock::now();
    bool titleSeen = false;
    while (Clock::now() - started < std::chrono::seconds(120)) {
        if (gameEnded()) {
            return false;
        }
        std::optional<Screen> screen = window.Grab();
        if (screen && !titleSeen) {
            titleSeen = Difference(*screen, title) < 12.0;
        } else if (screen && titleSeen) {
            if (Difference(*screen, title) > 30.0) {
                return true;
            }
            pressKey("Return");
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

} // namespace testsupport
