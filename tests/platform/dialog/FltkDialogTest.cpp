#include "platform/dialog/Dialog.h"

#include "platform/dialog/FltkBackend.h"
#include "platform/window/Backend.h"
#include "tests/platform/dialog/AppWindow.h"
#include "tests/platform/dialog/StepRunner.h"
#include "tests/support/DialogScreens.h"
#include "tests/support/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Xlib's macros (None, Bool, Status) would break the test framework's headers: it comes last.
#include <X11/Xlib.h>

#include "tests/support/VanishedWindows.h"

namespace platform::dialog {
namespace {

using dialogtest::Step;
using dialogtest::StepRunner;

namespace window = platform::window;

// Boxes are x, y, width and height in dialog units. The drop-down's box runs from 72 to 132 and so
// overlaps the trackbar at 92: its height is not that of the visible field, and a click on it must
// give CentreY the field's height.
constexpr ControlTemplate kControls[] = {
    {kStaticControl, ControlKind::GroupBox, "Group", {4, 4, 110, 62}},
    {10, ControlKind::Label, "label", {8, 14, 40, 8}},
    {11, ControlKind::Edit, "", {8, 26, 40, 12}},
    {12, ControlKind::CheckBox, "check", {8, 44, 50, 10}},
    {13, ControlKind::RadioButton, "one", {60, 14, 40, 10}},
    {14, ControlKind::RadioButton, "two", {60, 28, 40, 10}},
    {16, ControlKind::DropDownList, "", {8, 72, 100, 60}},
    {17, ControlKind::Trackbar, "Slider1", {8, 92, 100, 15}, kTicksBothSides},
    {18, ControlKind::Button, "Apply", {8, 114, 40, 14}},
    {19, ControlKind::DefaultButton, "Close", {66, 114, 40, 14}},
};
constexpr DialogTemplate kDialog = {500, "Layer test", 120, 134, 8, "MS Sans Serif", kControls};

// One command as TestProc received it. The equality operator serves both the comparison of whole
// lists and the merging of repeats.
struct Heard {
    int control;
    int notification;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// Global because TestProc is a plain function and can capture nothing; SetUp empties it.
std::vector<Heard> gHeard;

std::intptr_t TestProc(DialogHandle dialog, DialogMessage message, std::uintptr_t wParam,
                       std::intptr_t) {
    if (message == DialogMessage::InitDialog) {
        AddComboItem(dialog, 16, "UMV\\Wave\\first.wav  ");
        // The ampersand and backslashes are characters FLTK menu labels can treat specially; the
        // text must still make one item, at index 1, for the list step to pass.
        AddComboItem(dialog, 16, "UMV\\Wave\\second & third.wav  ");
        SetComboSelection(dialog, 16, 0);
        // The trackbar step waits for a position above this 20.
        SetTrackbarPos(dialog, 17, 20);
        return 0;
    }
    // Edit changes are not recorded, so the typing step adds nothing to the expected list.
    if (CommandNotification(wParam) == kNotifyEditChange) {
        return 0;
    }
    gHeard.push_back({CommandControl(wParam), CommandNotification(wParam)});
    // Only Close ends the dialog, and 7 becomes the result of RunModalDialog. Cancel commands from
    // Esc and the close box are just recorded.
    if (CommandControl(wParam) == 19) {
        EndDialog(dialog, 7);
    }
    return 1;
}

int CentreX(const FltkBackend::Placement& p, const UnitBox& box) {
    return p.x + UnitsToPixelsX(box.x) + UnitsToPixelsX(box.width) / 2;
}
// A heightUnits of zero means the box's own height.
int CentreY(const FltkBackend::Placement& p, const UnitBox& box, int heightUnits = 0) {
    return p.y + UnitsToPixelsY(box.y) + UnitsToPixelsY(heightUnits ? heightUnits : box.height) / 2;
}
const UnitBox& BoxOf(int id) {
    for (const ControlTemplate& control : kControls) {
        if (control.id == id) {
            return control.box;
        }
    }
    // An id that is not in the template gives the group box, not an error.
    return kControls[0].box;
}

class FltkDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
        gHeard.clear();
        // The tick count and gHeard are globals, so both start afresh for each test.
        dialogtest::AppTicks = 0;
        window::SetBackend(nullptr);
        ASSERT_NE(window::RegisterWindowClass({"DialogTestApp", dialogtest::AppWindowProc}), 0);
        app = window::CreateWindow("DialogTestApp", "app", window::kStyleOverlapped, 0, 0, 64, 64);
        ASSERT_NE(app, nullptr);
        SetAppWindow(app);
        // SetBackend takes ownership, so the plain pointer is taken first; StepRunner needs it to
        // find the dialog that is showing.
        auto backend = std::make_unique<FltkBackend>();
        fltk = backend.get();
        SetBackend(std::move(backend));
    }
    void TearDown() override {
        // The callback refers to a runner local to the test body, which is gone by now, so it is
        // dropped before the windows are taken down.
        dialogtest::OnAppTick = nullptr;
        SetAppWindow(nullptr);
        SetBackend(nullptr);
        window::SetBackend(nullptr);
    }

    window::WindowHandle app = nullptr;
    FltkBackend* fltk = nullptr;
};

TEST_F(FltkDialogTest, ShowsItsTemplateAndReactsToRealInputWhileTheAppTimerRuns) {
    dialogtest::Screen shot;
    std::string caption;
    int ticksAtLook = 0;
    std::vector<Step> steps = {
        {"look, then let the timer run for 10 ticks",
         [&](const FltkBackend::Placement& p) {
             shot = dialogtest::GrabWindow(p.xWindow);
             caption = dialogtest::WindowName(p.xWindow);
             ticksAtLook = dialogtest::AppTicks;
         },
         [&](DialogHandle) { return dialogtest::AppTicks >= ticksAtLook + 10; }},
        {"click the check box",
         [](const FltkBackend::Placement& p) {
             // Aims 6 pixels in from the left edge rather than at the middle of the 50-unit box.
             dialogtest::ClickAt(p.x + UnitsToPixelsX(BoxOf(12).x) + 6, CentreY(p, BoxOf(12)));
         },
         [](DialogHandle d) { return IsDlgButtonChecked(d, 12); }},
        {"type into the edit",
         [](const FltkBackend::Placement& p) {
             // The click gives the edit the focus; without it the keys would go to another
             // control.
             dialogtest::ClickAt(CentreX(p, BoxOf(11)), CentreY(p, BoxOf(11)));
             dialogtest::Xdotool({"type", "--delay", "20", "12.5"});
         },
         [](DialogHandle d) { return GetDlgItemString(d, 11) == "12.5"; }},
        {"Esc does not end the dialog",
         [](const FltkBackend::Placement&) {
             dialogtest::Xdotool({"key", "Escape"});
         },
         [](DialogHandle) { return !gHeard.empty() && gHeard.back().control == kIdCancel; }},
        {"nor does the close box",
         [](const FltkBackend::Placement& p) { dialogtest::SendCloseBox(p.xWindow); },
         [](DialogHandle) { return gHeard.size() >= 2 && gHeard.back().control == kIdCancel; }},
        {"choose the second list item",
         [](const FltkBackend::Placement& p) {
             dialogtest::ClickAt(CentreX(p, BoxOf(16)), CentreY(p, BoxOf(16), kDropDownFieldUnits));
             // The pause lets the list open before Down moves to the second item and Return takes
             // it.
             dialogtest::Xdotool({"sleep", "0.3", "key", "Down", "key", "Return"});
         },
         [](DialogHandle d) { return GetComboSelection(d, 16) == 1; }},
        {"click the right part of the trackbar",
         [](const FltkBackend::Placement& p) {
             const UnitBox& box = BoxOf(17);
             // Nine tenths along the trackbar: 8 + 100 * 9 / 10 = 98 units from the dialog's left
             // edge.
             dialogtest::ClickAt(p.x + UnitsToPixelsX(box.x + box.width * 9 / 10), CentreY(p, box));
         },
         [](DialogHandle d) { return GetTrackbarPos(d, 17) > 20; }},
        {"Enter presses Close",
         [](const FltkBackend::Placement&) {
             // Return presses the default button, control 19, and TestProc ends the dialog. The
             // step's condition is never true, so the runner counts 7 finished steps out of 8.
             dialogtest::Xdotool({"key", "Return"});
         },
         [](DialogHandle) { return false; }},
    };
    StepRunner runner(*fltk, std::move(steps));
    // Must be set before RunModalDialog, which does not return until the dialog ends.
    dialogtest::OnAppTick = [&] { runner.Tick(); };
    EXPECT_EQ(RunModalDialog(kDialog, TestProc), 7);
    EXPECT_EQ(runner.Finished(), 7u);
    // The first step waits 10 ticks, and each of the 7 finished steps takes at least one tick to
    // act and a later one to be seen done.
    EXPECT_GT(dialogtest::AppTicks, 10 + 2 * 7)
        << "the app window's timer stopped while the dialog was open";

    EXPECT_EQ(caption, "Layer test");
    // These sizes are asserted, not merely expected, because the pixel reads below rely on them.
    ASSERT_EQ(shot.width, UnitsToPixelsX(kDialog.width));
    ASSERT_EQ(shot.height, UnitsToPixelsY(kDialog.height));
    EXPECT_TRUE(dialogtest::SavePng(shot, "artefacts/dialogs/layer-test.png"));
    // The edit's white field lies inside the edit's box, where the template puts it.
    const PixelBox edit = ToPixels(BoxOf(11));
    const dialogtest::Rgb inside = shot.At(edit.x + edit.width / 2, edit.y + edit.height / 2);
    EXPECT_EQ(inside.r + inside.g + inside.b, 3 * 255);
    const dialogtest::Rgb outside = shot.At(edit.x + edit.width / 2, edit.y + edit.height + 3);
    EXPECT_LT(outside.r + outside.g + outside.b, 3 * 255);

    const std::vector<Heard> expected = {{12, kNotifyClicked}, {kIdCancel, 0},
                                         {kIdCancel, 0},       {16, kNotifySelectionChange},
                                         {17, kNotifyScroll},  {19, kNotifyClicked}};
    std::vector<Heard> heard;
    for (const Heard& h : gHeard) {
        // One drag or click may report the same notification several times, so repeats in a row
        // count once. Cancel is exempt: Esc and the close box give two equal entries, and both
        // must be there.
        if (heard.empty() || !(h == heard.back()) || h.control == kIdCancel) {
            heard.push_back(h);
        }
    }
    EXPECT_EQ(heard, expected);
}

// The screen helpers list other windows and then ask about each; one that went in between must
// make the request fail, not end the test program in Xlib's default error handler.
TEST(VanishedWindowsTest, AskingAboutAGoneWindowFailsOnlyThatRequest) {
    ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    // Waits until the server has handled the destroy, so the id no longer names a window.
    XSync(display, False);
    {
        // Each request in this block waits for the server's reply, so its error arrives while the
        // guard is still in place.
        const testsupport::VanishedWindowsFail vanishedWindowsFail;
        char* name = nullptr;
        EXPECT_EQ(XFetchName(display, gone, &name), 0);
        XWindowAttributes attributes;
        EXPECT_EQ(XGetWindowAttributes(display, gone, &attributes), 0);
        EXPECT_EQ(XGetImage(display, gone, 0, 0, 1, 1, AllPlanes, ZPixmap), nullptr);
    }
    XCloseDisplay(display);
}

} // namespace
} // namespace platform::dialog
