#include "platform/window/VideoDriver.h"

#include "tests/platform/system/ScopedEnvironment.h"

#include <SDL2/SDL.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

namespace pw = platform::window;
using system_testing::ScopedEnvironment;

TEST(VideoDriverTest, OnlyDriversThatShowWindowsCount) {
    for (const char* name : {"x11", "wayland", "KMSDRM"}) {
        EXPECT_TRUE(pw::IsShownVideoDriver(name)) << name;
    }
    for (const char* name : {"offscreen", "dummy", "evdev", "Offscreen"}) {
        EXPECT_FALSE(pw::IsShownVideoDriver(name)) << name;
    }
    EXPECT_FALSE(pw::IsShownVideoDriver(nullptr));
}

// Without a display SDL falls back to its offscreen driver; the programs that must be seen
// refuse it (and the dummy one), say why, and leave SDL's video stopped.
TEST(VideoDriverTest, WithoutADisplayVideoDoesNotStart) {
    ScopedEnvironment display("DISPLAY", nullptr);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    const struct {
        const char* driver;
        const char* named;
    } cases[] = {
        {nullptr, "no display to show a window on"},
        {"offscreen", "\"offscreen\""},
        {"dummy", "\"dummy\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver != nullptr ? c.driver : "SDL's own choice");
        ScopedEnvironment driver("SDL_VIDEODRIVER", c.driver);
        std::string reason;
        EXPECT_FALSE(pw::StartShownVideo(&reason));
        EXPECT_THAT(reason, ::testing::HasSubstr(c.named));
        EXPECT_THAT(reason, ::testing::HasSubstr("DISPLAY"));
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
}

} // namespace
