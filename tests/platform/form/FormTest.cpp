/*
 * Runs a form's event loop on a virtual clock and a display that records what it is given, so that
 * firing times can be checked to the millisecond. The fixture installs the clock, and AddTimer
 * registers timers that note the time before running a test's handler. Application.Run then drives
 * them until a handler or the window closes the form, after which the tests read the noted times,
 * drawings and message boxes.
 */
#include "platform/form/Form.h"

#include "platform/form/RecordingDisplay.h"
#include "platform/system/Clock.h"
#include "platform/system/VirtualClock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

namespace pf = platform::form;
namespace ps = platform::system;

class FormTest : public ::testing::Test {
protected:
    FormTest() : installed(clock) {
        form.clientWidth = 312;
        form.clientHeight = 238;
    }
    // A timer of the form that notes when it fired and runs `then` each time.
    pf::Timer& AddTimer(std::uint32_t intervalMs, std::vector<std::uint32_t>* firedMs,
                        std::function<void()> then = {}) {
        // Each timer is allocated on its own so its address stays the same as the vector grows;
        // the form and the tests hold on to it.
        timers.push_back(std::make_unique<pf::Timer>());
        pf::Timer& timer = *timers.back();
        timer.SetInterval(intervalMs);
        timer.onTimer = [firedMs, then] {
            // The time is noted before the handler runs, so a handler can tell from the list's
            // size which firing this is.
            firedMs->push_back(ps::NowMs());
            if (then) {
                then();
            }
        };
        timer.SetEnabled(true);
        form.AddTimer(&timer);
        return timer;
    }
    ps::VirtualClock clock;
    // Declared after the clock it refers to: members are built in this order and destroyed in
    // reverse.
    ps::ScopedClock installed;
    pf::Form form;
    pf::RecordingDisplay display;
    pf::Application application{display};
    std::vector<std::unique_ptr<pf::Timer>> timers;
};

TEST_F(FormTest, TimersFireEveryIntervalWhileEnabled) {
    std::vector<std::uint32_t> repeating, once, late, closer;
    AddTimer(300, &repeating);
    pf::Timer& lateTimer = AddTimer(200, &late);
    lateTimer.SetEnabled(false);
    // The handler is written before its timer exists, so it captures this pointer by reference and
    // finds it filled in when it runs.
    pf::Timer* self = nullptr;
    self = &AddTimer(500, &once, [&] {
        self->SetEnabled(false);
        lateTimer.SetEnabled(true); // counts from now, not from the form's start
    });
    AddTimer(2000, &closer, [&] { form.Close(); });

    ASSERT_TRUE(application.Run(form));
    // The next firing would be at 2100, after the form closes at 2000.
    EXPECT_EQ(repeating, (std::vector<std::uint32_t>{300, 600, 900, 1200, 1500, 1800}));
    EXPECT_EQ(once, (std::vector<std::uint32_t>{500}));
    // Enabled at 500 with an interval of 200, so the first firing is at 700.
    EXPECT_EQ(late, (std::vector<std::uint32_t>{700, 900, 1100, 1300, 1500, 1700, 1900}));
    EXPECT_EQ(closer, (std::vector<std::uint32_t>{2000}));
    // Closing ends the loop at once: no more time passes and the window goes.
    EXPECT_EQ(ps::NowMs(), 2000u);
    EXPECT_TRUE(display.Closed());
}

TEST_F(FormTest, TheWindowShowsTheVisibleLabelsAndIsDrawnAgainOnlyOnChange) {
    pf::Label label;
    label.caption = "shown first";
    form.AddLabel(&label);
    std::vector<std::uint32_t> fired;
    AddTimer(400, &fired, [&] {
        if (fired.size() == 1) {
            label.visible = false;
        } else {
            form.Close();
        }
    });

    ASSERT_TRUE(application.Run(form));
    EXPECT_EQ(display.WindowWidth(), 312);
    EXPECT_EQ(display.WindowHeight(), 238);
    // The loop runs on to the second firing at 800, yet only the start and the hiding of the label
    // at 400 cause a drawing.
    ASSERT_EQ(display.Drawings().size(), 2u);
    EXPECT_EQ(display.Drawings()[0].atMs, 0u);
    EXPECT_EQ(display.Drawings()[0].labels, std::vector<std::string>{"shown first"});
    EXPECT_EQ(display.Drawings()[1].atMs, 400u);
    EXPECT_TRUE(display.Drawings()[1].labels.empty());
}

TEST_F(FormTest, ClosingTheWindowEndsTheLoop) {
    std::vector<std::uint32_t> fired;
    AddTimer(1000, &fired);
    // Falls before the timer's first firing at 1000, so the handler must never run.
    display.CloseWindowAt(700);
    ASSERT_TRUE(application.Run(form));
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(form.Closing());
    EXPECT_LT(ps::NowMs(), 1000u);
}

TEST_F(FormTest, NoWindowMeansNoLoop) {
    std::vector<std::uint32_t> fired;
    AddTimer(10, &fired);
    display.FailOpen();
    // Run reports the failed open by its result, with no timer fired and no time passed.
    EXPECT_FALSE(application.Run(form));
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(ps::NowMs(), 0u);
}

TEST_F(FormTest, AnErrorOutOfAHandlerIsShownAndTheLoopGoesOn) {
    std::vector<std::uint32_t> failing, closer;
    pf::Timer* self = nullptr;
    self = &AddTimer(100, &failing, [&] {
        // Switched off before the throw, so the handler fails only once and exactly one box is
        // expected.
        self->SetEnabled(false);
        throw std::runtime_error("device not ready");
    });
    AddTimer(300, &closer, [&] { form.Close(); });
    ASSERT_TRUE(application.Run(form));
    ASSERT_EQ(display.Boxes().size(), 1u);
    EXPECT_EQ(display.Boxes()[0].first, "Application Error");
    EXPECT_EQ(display.Boxes()[0].second, "device not ready");
    // Firing at 300, after the error at 100, shows that the loop survived it.
    EXPECT_EQ(closer, (std::vector<std::uint32_t>{300}));
}

// Rectangles are left, top, width and height. {-5, -5, 10, 10} ends at 5, so 5 by 5 is left
// inside. One that starts at 400, beyond the width of 312, keeps its left but gets no size, and an
// area of zero width loses its height too.
TEST(FormRectTest, IntersectKeepsThePartInsideBoth) {
    const pf::Rect client{0, 0, 312, 238};
    struct {
        pf::Rect area;
        pf::Rect expected;
    } cases[] = {
        {{0, 0, 320, 240}, {0, 0, 312, 238}}, {{0, 0, 29, 240}, {0, 0, 29, 238}},
        {{10, 20, 30, 40}, {10, 20, 30, 40}}, {{-5, -5, 10, 10}, {0, 0, 5, 5}},
        {{400, 0, 10, 10}, {400, 0, 0, 0}},   {{0, 0, 0, 240}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pf::Intersect(c.area, client), c.expected)
            << c.area.left << "," << c.area.top << " " << c.area.width << "x" << c.area.height;
    }
}

} // namespace
