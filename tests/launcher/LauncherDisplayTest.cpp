// The launcher program on a private X display: its window shows the label, then the moving
// pictures of the video, then the game core (a stand-in) runs in the install folder and the
// launcher has gone. Real time: the launcher's own timers run on the real clock.

#include "platform/system/Shell.h"
#include "tests/platform/media/TestVideo.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Xlib's macros (None, Bool, Status) would break the test framework's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/Files.h"
#include "tests/support/VanishedWindows.h"

// The leak checker's list of the desktop libraries' own caches
// (DesktopLibrarySuppressions.cpp), which the launcher under the sanitizers is given too.
extern "C" const char* __lsan_default_suppressions();

namespace {

namespace fs = std::filesystem;
namespace ps = platform::system;
using Clock = std::chrono::steady_clock;

constexpr int kFormWidth = 312;
constexpr int kFormHeight = 238;

// The form's pixels as the X server holds them, packed RGB.
struct Shot {
    std::vector<std::uint8_t> rgb;
    int Bright(int left, int top, int width, int height) const {
        int count = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kFormWidth + x) * 3];
                count += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        }
        return count;
    }
    int Lit(int left, int top, int width, int height) const {
        int count = 0;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kFormWidth + x) * 3];
                count += p[0] + p[1] + p[2] > 60;
            }
        }
        return count;
    }
};

int Differing(const Shot& a, const Shot& b) {
    int count = 0;
    for (std::size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3) {
        count +=
            a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
    return count;
}

class LauncherDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The stand-in game core is the launcher's child; once the launcher has gone it becomes
        // this test's, so that the test can see it and end it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        install = root / "install";
        here = root / "here";
        fs::create_directories(install);
        fs::create_directories(here);
        fs::copy_file(UMV_LAUNCHER_PROGRAM, install / "Umbrivane");
        fs::copy_file(UMV_FAKE_CORE_PROGRAM, install / "umvcore");
        mediatest::VideoSpec spec;
        spec.width = 320;
        spec.height = 240;
        spec.seconds = 10;
        ASSERT_TRUE(mediatest::MakeVideo((here / "rwpwr.mpg").string(), spec));
        std::ofstream(root / "leaks.supp") << __lsan_default_suppressions();
        setenv("LSAN_OPTIONS", ("suppressions=" + (root / "leaks.supp").string()).c_str(), 1);
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        if (x != nullptr) {
            XCloseDisplay(x);
        }
        if (launcher > 0) {
            kill(launcher, SIGKILL);
            waitpid(launcher, nullptr, 0);
        }
        if (const std::optional<pid_t> core = CorePid()) {
            kill(*core, SIGTERM);
            waitpid(*core, nullptr, 0);
        }
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        unsetenv("LSAN_OPTIONS");
    }

    std::string Record() const { return testsupport::ReadFile(install / "umvcore.record"); }
    std::optional<pid_t> CorePid() const {
        const std::string record = Record();
        if (record.rfind("pid=", 0) != 0) {
            return std::nullopt;
        }
        return static_cast<pid_t>(std::atoi(record.c_str() + 4));
    }

    // The form's window: a shown top-level window of the form's size.
    std::optional<Shot> ShotOfForm() {
        // The launcher and the game core make and destroy windows while this looks at them.
        const testsupport::VanishedWindowsFail vanishedWindowsFail;
        Window rootWindow = DefaultRootWindow(x);
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, rootWindow, &rootWindow, &parent, &children, &count) == 0) {
            return std::nullopt;
        }
        std::optional<Shot> shot;
        for (unsigned i = 0; i < count && !shot; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(x, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable || attributes.width != kFormWidth ||
                attributes.height != kFormHeight) {
                continue;
            }
            XImage* image = XGetImage(x, rootWindow, attributes.x, attributes.y, kFormWidth,
                                      kFormHeight, AllPlanes, ZPixmap);
            if (image == nullptr) {
                continue;
            }
            shot = Shot{};
            for (int py = 0; py < kFormHeight; ++py) {
                for (int px = 0; px < kFormWidth; ++px) {
                    const unsigned long pixel = XGetPixel(image, px, py);
                    shot->rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
                    shot->rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
                    shot->rgb.push_back(static_cast<std::uint8_t>(pixel));
                }
            }
            XDestroyImage(image);
        }
        if (children != nullptr) {
            XFree(children);
        }
        return shot;
    }
    void SleepUntil(Clock::time_point when) { std::this_thread::sleep_until(when); }

    testsupport::XvfbDisplay& display = testsupport::XvfbDisplay::Shared();
    Display* x = nullptr;
    testsupport::TempFolder temp{"launcher-display"};
    const fs::path root = temp.Path();
    fs::path install;
    fs::path here;
    pid_t launcher = -1;
};

TEST_F(LauncherDisplayTest, LabelThenMovingPicturesThenTheGameCoreRunsAndTheLauncherEnds) {
    const Clock::time_point start = Clock::now();
    launcher = ps::SpawnShell().Start({(install / "Umbrivane").string(), {}, here.string()});
    ASSERT_GT(launcher, 0);

    SleepUntil(start + std::chrono::milliseconds(2000));
    const std::optional<Shot> label = ShotOfForm();
    ASSERT_TRUE(label) << "the form's window is shown";
    // White letters on black in the label's place, nothing elsewhere.
    EXPECT_GT(label->Bright(19, 96, 276, 24), 300);
    EXPECT_EQ(label->Lit(0, 0, kFormWidth, 90), 0);
    EXPECT_EQ(label->Lit(0, 130, kFormWidth, kFormHeight - 130), 0);

    SleepUntil(start + std::chrono::milliseconds(6000));
    const std::optional<Shot> first = ShotOfForm();
    ASSERT_TRUE(first);
    // The video fills the window, and its pictures move: a later shot, while the video still
    // plays, differs. Shots are taken until one does, as a loaded machine may hold the launcher
    // back for a moment.
    EXPECT_GT(first->Lit(0, 0, kFormWidth, kFormHeight), kFormWidth * kFormHeight / 2);
    int mostDiffering = 0;
    for (int shotMs = 7000; shotMs <= 10000 && mostDiffering <= 1000; shotMs += 500) {
        SleepUntil(start + std::chrono::milliseconds(shotMs));
        if (const std::optional<Shot> later = ShotOfForm()) {
            mostDiffering = std::max(mostDiffering, Differing(*first, *later));
        }
    }
    EXPECT_GT(mostDiffering, 1000);

    int status = -1;
    while (Clock::now() < start + std::chrono::seconds(25)) {
        if (waitpid(launcher, &status, WNOHANG) == launcher) {
            launcher = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(launcher, -1) << "the launcher has ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(11900));

    while (!CorePid() && Clock::now() < start + std::chrono::seconds(30)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::optional<pid_t> core = CorePid();
    ASSERT_TRUE(core) << "the game core did not start";
    EXPECT_EQ(kill(*core, 0), 0) << "the game core runs";
    EXPECT_EQ(Record(), "pid=" + std::to_string(*core) + "\nfolder=" + install.string() +
                            "\nargument=umbra\n");
    EXPECT_FALSE(ShotOfForm()) << "the launcher's window has gone";
}

// A launcher that cannot be seen, or whose video is a FIFO, fails at once with its reason on
// stderr and a status that says so, and starts no game core: it never runs on unseen, nor
// leaves a game core behind that nobody can see or quit.
TEST_F(LauncherDisplayTest, AStartThatCannotBeSeenOrPlayedFailsAtOnce) {
    const struct {
        const char* what;
        bool fifo;
        const char* said;
    } cases[] = {
        {"no display", false, "form: no display to show a window on"},
        {"the video is a FIFO", true, "Application Error: Cannot open \"rwpwr.mpg\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fifo) {
            ASSERT_TRUE(hostile::MakeFifo(here / "rwpwr.mpg"));
        }
        launcher = testsupport::SpawnChild({{(install / "Umbrivane").string()},
                                            here.string(),
                                            {},
                                            {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
                                            (root / "said.txt").string()});
        ASSERT_GT(launcher, 0);
        const int status = testsupport::WaitOrKill(
            launcher, std::chrono::duration_cast<std::chrono::milliseconds>(hostile::kHangLimit));
        launcher = -1;
        EXPECT_EQ(status, 1) << "-1: still running at the limit, 0: ended as if it had run";
        const std::string text = testsupport::ReadFile(root / "said.txt");
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        EXPECT_FALSE(CorePid()) << "a game core was started";
    }
}

} // namespace
