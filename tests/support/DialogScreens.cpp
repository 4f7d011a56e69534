/*
 * Lets a test watch and operate windows on an X display from the outside. Each function that uses
 * Xlib opens its own connection and closes it again, so they share nothing and a window passes
 * between them as a plain id. Pointer input goes through the xdotool program instead. Without a
 * display the answer is an empty screen or name, 0 or false, and SendCloseBox does nothing.
 */
#include "tests/support/DialogScreens.h"

#include "tests/support/VanishedWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

extern char** environ;

namespace dialogtest {

// Pixels are stored row by row from the top, left to right. When the window cannot be read the
// screen stays empty, which SavePng refuses.
Screen GrabWindow(unsigned long window) {
    Screen screen;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return screen;
    }
    XSync(display, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        // The window must be viewable and lie within the screen, or XGetImage raises a BadMatch
        // error, which ends the process under Xlib's default handler.
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image != nullptr) {
            screen.width = attributes.width;
            screen.height = attributes.height;
            for (int y = 0; y < screen.height; ++y) {
                for (int x = 0; x < screen.width; ++x) {
                    // The shifts expect a visual with 8 bits each of red, green and blue, red
                    // highest: 0x3366CC becomes 51, 102, 204.
                    const unsigned long p = XGetPixel(image, x, y);
                    screen.pixels.push_back({static_cast<int>((p >> 16) & 0xFF),
                                             static_cast<int>((p >> 8) & 0xFF),
                                             static_cast<int>(p & 0xFF)});
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(display);
    return screen;
}

bool SavePng(const Screen& screen, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || screen.pixels.empty()) {
        if (file != nullptr) {
            std::fclose(file);
        }
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error in the calls below by jumping back here with a value other than 0,
    // so this branch releases the file and the structures for all of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(screen.width),
                 static_cast<png_uint_32>(screen.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row at three bytes a pixel, used again for each line: a width of 320 takes 960 bytes,
    // and the pixel at x = 2 starts at byte 6.
    std::vector<png_byte> row(static_cast<std::size_t>(screen.width) * 3);
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const Rgb p = screen.At(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(p.r);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(p.g);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(p.b);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// Waits for xdotool to end, so its requests have been made when this returns. Answers its exit
// code, or -1 when it could not start or was ended by a signal.
int Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ClickAt(int x, int y) {
    // With --sync the click waits until the pointer has arrived; otherwise it could land at the
    // old place.
    return Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

// Sends the message a window manager sends for the close box. It is a request: the program may ask
// the user first or stay open, so a caller has to watch for the result.
void SendCloseBox(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
}

std::string WindowName(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return {};
    }
    std::string name;
    XTextProperty property;
    if (XGetWMName(display, window, &property) != 0 && property.value != nullptr) {
        // The length comes from nitems, and the bytes are taken as they are, without converting
        // the property's encoding.
        name.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    XCloseDisplay(display);
    return name;
}

// Looks only at direct children of the root window, so a window that a window manager has put
// inside a frame is not found by its own name. Answers 0, which is no window's id, when nothing
// fits.
unsigned long FindTopWindow(const std::string& prefix) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    // Other top-level windows may go while they are looked at.
    const testsupport::VanishedWindowsFail vanishedWindowsFail;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        // XQueryTree lists windows from the bottom of the stack to the top, so the lowest of
        // several matches wins.
        for (unsigned i = 0; i < count && found == 0; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                XWindowAttributes attributes;
                // Searching backwards from position 0 can match only at the start, so this tests
                // for a prefix. A window that fits by name but is not mapped is passed over.
                if (std::string(name).rfind(prefix, 0) == 0 &&
                    XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                    attributes.map_state == IsViewable) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    XCloseDisplay(display);
    return found;
}

// Gives the place of the window's top left corner on the root window, to turn a point in the
// window into one for ClickAt: with an origin of (100, 50), the point (20, 10) is clicked at (120,
// 60). Without a display x and y are left as they were.
bool WindowOrigin(unsigned long window, int* x, int* y) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    Window child = 0;
    const bool known =
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child) != 0;
    XCloseDisplay(display);
    return known;
}

} // namespace dialogtest
