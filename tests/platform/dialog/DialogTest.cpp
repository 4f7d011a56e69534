/*
 * Checks modal dialogs against scripted backends, so no real window or user is needed. A test
 * queues user actions on the script, RunModalDialog plays them in order, and RecordingProc notes
 * the messages it gets in gHeard; the test then compares those, the final control states or the
 * backend's records with what it expects. Actions must be queued before the run, and one of them
 * has to lead to EndDialog, or the run ends with -1. The procedure and the tests share globals,
 * which SetUp resets before each fixture test.
 */
#include "platform/dialog/Dialog.h"

#include "platform/dialog/ScriptedBackend.h"
#include "platform/window/ScriptedBackend.h"
#include "tests/platform/dialog/AppWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::dialog {
namespace {

namespace window = platform::window;

// A small dialog with one control of every kind, and a run of three radio buttons.
constexpr ControlTemplate kControls[] = {
    {kStaticControl, ControlKind::GroupBox, "Group", {4, 4, 100, 60}},
    {10, ControlKind::Label, "label", {8, 14, 40, 8}},
    {11, ControlKind::Edit, "", {8, 24, 40, 12}},
    {12, ControlKind::CheckBox, "check", {8, 40, 40, 10}},
    {13, ControlKind::RadioButton, "one", {60, 14, 40, 10}},
    {14, ControlKind::RadioButton, "two", {60, 26, 40, 10}},
    {15, ControlKind::RadioButton, "three", {60, 38, 40, 10}},
    {16, ControlKind::DropDownList, "", {8, 70, 80, 60}},
    {17, ControlKind::Trackbar, "Slider1", {8, 90, 100, 15}, kTicksBothSides},
    {18, ControlKind::Button, "Apply", {8, 110, 40, 14}},
    {19, ControlKind::DefaultButton, "Close", {60, 110, 40, 14}},
};
constexpr DialogTemplate kDialog = {500, "Test", 120, 130, 8, "MS Sans Serif", kControls};
// The span takes the first 10 of the 11 controls and so leaves out Close. Enter then finds no
// default button, and no click can reach the control that RecordingProc ends on.
constexpr DialogTemplate kNoDefault = {
    501, "Plain", 120, 130, 8, "MS Sans Serif", std::span(kControls, 10)};

// One recorded message with wParam already split into control and notification. The defaulted
// comparison lets EXPECT_EQ compare whole vectors of them.
struct Heard {
    DialogMessage message;
    int control;
    int notification;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// Global because the dialog procedure is a plain function and has no other way here to reach the
// test's data.
std::vector<Heard> gHeard;
bool gEndAtInit = false;

// Records every message after InitDialog; Close ends the dialog with 7.
std::intptr_t RecordingProc(DialogHandle dialog, DialogMessage message, std::uintptr_t wParam,
                            std::intptr_t) {
    // Each run starts with the same three items at indices 0 to 2, which the list tests rely on.
    // The early return keeps InitDialog out of gHeard, so an untouched dialog closed with Close
    // records exactly one message.
    if (message == DialogMessage::InitDialog) {
        AddComboItem(dialog, 16, "Alpha.wav");
        AddComboItem(dialog, 16, "beta.wav");
        AddComboItem(dialog, 16, "alpha2.wav");
        if (gEndAtInit) {
            EndDialog(dialog, 3);
        }
        return 0;
    }
    gHeard.push_back({message, CommandControl(wParam), CommandNotification(wParam)});
    if (message == DialogMessage::Command && CommandControl(wParam) == 19) {
        EndDialog(dialog, 7);
        // The second call must have no effect: tests that expect 7 would see 8 if a later result
        // replaced the first.
        EndDialog(dialog, 8);
    }
    return 1;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHeard.clear();
        gEndAtInit = false;
        dialogtest::AppTicks = 0;
        windows = &window::UseScriptedBackend();
        script = &UseScriptedBackend();
    }
    void TearDown() override {
        // The app window was created on this test's window backend, so its handle must not stay
        // set for the next test.
        SetAppWindow(nullptr);
        SetBackend(nullptr);
        window::SetBackend(nullptr);
    }

    // Runs the dialog with the queued script, then Close; answers the dialog's result.
    int RunThenClose(const DialogTemplate& dialog = kDialog) {
        // Queued last, so whatever the test has put in the script plays first and Close adds the
        // final entry to gHeard.
        script->Click(19);
        return RunModalDialog(dialog, RecordingProc);
    }
    const ControlState& AtEnd(int control) {
        // Looks at the latest run only; in a test with several runs it must be called before the
        // next one starts.
        const ControlState* state = ScriptedBackend::Find(script->Runs().back().atEnd, control);
        EXPECT_NE(state, nullptr);
        return *state;
    }

    window::ScriptedBackend* windows = nullptr;
    ScriptedBackend* script = nullptr;
};

TEST_F(DialogTest, EndsOnlyThroughEndDialogWithTheFirstResult) {
    // Cancel only sends its command, and RecordingProc does not end on it, so the dialog is still
    // there for Enter. With nothing focused, Enter presses Close, which gives the result 7.
    script->Cancel();
    script->Enter();
    EXPECT_EQ(RunModalDialog(kDialog, RecordingProc), 7);
    const std::vector<Heard> expected = {{DialogMessage::Command, kIdCancel, kNotifyClicked},
                                         {DialogMessage::Command, 19, kNotifyClicked}};
    EXPECT_EQ(gHeard, expected);
    EXPECT_TRUE(script->Runs().back().shown);
    EXPECT_FALSE(script->Runs().back().exhausted);
}

TEST_F(DialogTest, ADialogEndedAtInitIsNeverShown) {
    gEndAtInit = true;
    EXPECT_EQ(RunModalDialog(kDialog, RecordingProc), 3);
    EXPECT_FALSE(script->Runs().back().shown);
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(DialogTest, AScriptThatRunsOutEndsTheDialogWithMinusOne) {
    // RecordingProc does not end the dialog on Apply, so the script is empty while the dialog
    // still runs.
    script->Click(18);
    EXPECT_EQ(RunModalDialog(kDialog, RecordingProc), -1);
    EXPECT_TRUE(script->Runs().back().exhausted);
}

TEST_F(DialogTest, EnterPressesTheFocusedPushButtonElseTheDefaultElseSendsOk) {
    script->Enter(); // no focus: the default button, Close
    EXPECT_EQ(RunModalDialog(kDialog, RecordingProc), 7);
    EXPECT_EQ(gHeard.back(), (Heard{DialogMessage::Command, 19, kNotifyClicked}));

    gHeard.clear();
    script->Click(18);
    script->Enter(); // Apply has the focus now
    RunThenClose();
    // Entry 0 is the click on Apply, entry 1 the Enter that pressed it again through the focus,
    // and the last is Close. Had Enter gone to the default button, entry 1 would name control 19.
    EXPECT_EQ(gHeard[1], (Heard{DialogMessage::Command, 18, kNotifyClicked}));

    gHeard.clear();
    script->Enter();
    // kIdOk does not end the dialog either, so this run is expected to run out of script and
    // answer -1.
    EXPECT_EQ(RunModalDialog(kNoDefault, RecordingProc), -1);
    EXPECT_EQ(gHeard, (std::vector<Heard>{{DialogMessage::Command, kIdOk, kNotifyClicked}}));
}

// Each user action's effect on its control and the message it sends.
TEST_F(DialogTest, UserActionsChangeTheirControlAndNotify) {
    // act queues the actions, heard lists the messages expected before Close, and check looks at
    // the control's state at the end of the run. The functions are plain pointers, so the lambdas
    // cannot capture anything.
    struct Case {
        const char* name;
        void (*act)(ScriptedBackend&);
        std::vector<Heard> heard;
        void (*check)(const ControlState& state);
        int control;
    } cases[] = {
        {"check box toggles",
         [](ScriptedBackend& s) {
             // Three clicks go on, off, on. The odd number leaves the box checked, while each
             // click sends its own message.
             s.Click(12);
             s.Click(12);
             s.Click(12);
         },
         {{DialogMessage::Command, 12, 0},
          {DialogMessage::Command, 12, 0},
          {DialogMessage::Command, 12, 0}},
         [](const ControlState& c) { EXPECT_TRUE(c.checked); },
         12},
        {"edit text",
         [](ScriptedBackend& s) { s.Type(11, "12.5"); },
         {{DialogMessage::Command, 11, kNotifyEditChange}},
         [](const ControlState& c) { EXPECT_EQ(c.text, "12.5"); },
         11},
        {"selection notifies only when it changes",
         [](ScriptedBackend& s) {
             // The first call moves the selection from -1 to 1, the second repeats it, and 5 lies
             // beyond the three items. Only the first sends a message, and the selection stays at
             // 1.
             s.Select(16, 1);
             s.Select(16, 1);
             s.Select(16, 5);
         },
         {{DialogMessage::Command, 16, kNotifySelectionChange}},
         [](const ControlState& c) { EXPECT_EQ(c.selection, 1); },
         16},
        {"trackbar clamps to 0..100",
         [](ScriptedBackend& s) {
             s.Slide(17, 35);
             // A position past the end still notifies but is stored as 100.
             s.Slide(17, 140);
         },
         {{DialogMessage::Scroll, 17, kNotifyScroll}, {DialogMessage::Scroll, 17, kNotifyScroll}},
         [](const ControlState& c) { EXPECT_EQ(c.position, 100); },
         17},
        {"labels and group boxes send nothing",
         [](ScriptedBackend& s) {
             s.Click(10);
             s.Type(10, "x");
         },
         {},
         [](const ControlState& c) { EXPECT_EQ(c.text, "label"); },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gHeard.clear();
        c.act(*script);
        RunThenClose();
        // Must be an ASSERT: it leaves the test when the count is wrong, so pop_back never meets
        // an empty vector.
        ASSERT_EQ(gHeard.size(), c.heard.size() + 1) << "Close comes last";
        gHeard.pop_back();
        EXPECT_EQ(gHeard, c.heard);
        c.check(AtEnd(c.control));
    }
}

TEST_F(DialogTest, ARadioButtonChecksItselfAndUnchecksItsRun) {
    // Inspect queues a callback that runs inside the open dialog at its place in the script. Here
    // it checks the first button, so the click on 15 has something to uncheck; the second click
    // shows that a radio button does not toggle off.
    script->Inspect([](DialogHandle d) { CheckDlgButton(d, 13, true); });
    script->Click(15);
    script->Click(15);
    RunThenClose();
    EXPECT_FALSE(AtEnd(13).checked);
    EXPECT_FALSE(AtEnd(14).checked);
    EXPECT_TRUE(AtEnd(15).checked);
    EXPECT_FALSE(AtEnd(12).checked) << "the check box is not part of the run";
}

TEST_F(DialogTest, DisabledControlsIgnoreTheUser) {
    // Runs before the queued click and typing, so both meet disabled controls. Focus is refused
    // there too, which SetDlgFocus reports with false.
    script->Inspect([](DialogHandle d) {
        EnableDlgItem(d, 12, false);
        EnableDlgItem(d, 11, false);
        EXPECT_FALSE(SetDlgFocus(d, 12));
    });
    script->Click(12);
    script->Type(11, "typed");
    RunThenClose();
    EXPECT_EQ(gHeard.size(), 1u) << "only Close is heard";
    EXPECT_FALSE(AtEnd(12).checked);
    EXPECT_FALSE(AtEnd(12).enabled);
}

TEST_F(DialogTest, SettingAnEditsTextSendsItsChangeLikeTyping) {
    script->Inspect([](DialogHandle d) {
        SetDlgItemText(d, 11, "5 ");
        SetDlgItemText(d, 10, "label two");
    });
    RunThenClose();
    EXPECT_EQ(gHeard.front(), (Heard{DialogMessage::Command, 11, kNotifyEditChange}));
    // The edit's change and Close make two; setting the label's text sends nothing.
    EXPECT_EQ(gHeard.size(), 2u);
}

TEST_F(DialogTest, TextReadsAreCutToTheBuffer) {
    struct Case {
        const char* text;
        int bufferSize;
        const char* expected;
        int count;
    } cases[] = {
        {"12.5", 4, "12.", 3},
        {"12.5", 50, "12.5", 4},
        {"", 10, "", 0},
        {"abc", 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        script->Type(11, c.text);
        script->Inspect([&](DialogHandle d) {
            // Starts with other text, so an empty result shows that the terminator was really
            // written.
            char buffer[64] = "junk";
            EXPECT_EQ(GetDlgItemText(d, 11, buffer, c.bufferSize), c.count);
            EXPECT_STREQ(buffer, c.expected);
        });
        RunThenClose();
    }
}

TEST_F(DialogTest, PrefixSearchIgnoresCaseAndWrapsAround) {
    struct Case {
        int after;
        const char* prefix;
        int expected;
    } cases[] = {
        {-1, "alpha", 0},   {0, "alpha", 2},         {2, "ALPHA", 0},
        {0, "beta.wav", 1}, {0, "gamma", -1},        {1, "b", 1},
        {9, "a", 0},        {0, "alpha2.wav  ", -1}, {-1, "Alpha.wav", 0},
    };
    script->Inspect([&](DialogHandle d) {
        for (const Case& c : cases) {
            EXPECT_EQ(FindComboPrefix(d, 16, c.after, c.prefix), c.expected)
                << c.after << " " << c.prefix;
        }
        EXPECT_EQ(FindComboPrefix(d, 11, -1, "a"), -1) << "not a list";
    });
    RunThenClose();
}

TEST_F(DialogTest, ListOperationsKeepOrderDataAndSelection) {
    script->Inspect([](DialogHandle d) {
        EXPECT_EQ(GetComboCount(d, 16), 3);
        EXPECT_TRUE(SetComboItemData(d, 16, 2, 42));
        // Index 3 is one past the last item and is refused, here and for the selection below,
        // where the earlier choice of 2 stays. An index of -1 is valid for the selection and
        // clears it.
        EXPECT_FALSE(SetComboItemData(d, 16, 3, 1));
        EXPECT_EQ(GetComboItemData(d, 16, 2), 42);
        EXPECT_EQ(GetComboItemText(d, 16, 1), "beta.wav");
        EXPECT_EQ(GetComboSelection(d, 16), -1);
        EXPECT_TRUE(SetComboSelection(d, 16, 2));
        EXPECT_FALSE(SetComboSelection(d, 16, 3));
        EXPECT_EQ(GetComboSelection(d, 16), 2);
        EXPECT_TRUE(SetComboSelection(d, 16, -1));
        EXPECT_EQ(GetComboSelection(d, 16), -1);
        EXPECT_FALSE(SetTrackbarPos(d, 16, 5)) << "a list is no trackbar";
        EXPECT_FALSE(CheckDlgButton(d, 18, true)) << "a push button has no check";
        EXPECT_FALSE(SetDlgItemText(d, 99, "x"));
    });
    RunThenClose();
    EXPECT_EQ(gHeard.size(), 1u) << "setting a selection sends nothing";
}

TEST_F(DialogTest, TheRecordsHoldEveryChangeTheProcedureMade) {
    script->Inspect([](DialogHandle d) {
        SetDlgItemText(d, 10, "shown");
        SetTrackbarPos(d, 17, 45);
        CheckDlgButton(d, 12, true);
    });
    RunThenClose();
    using Change = Backend::Change;
    std::vector<std::pair<int, Change>> seen;
    for (const auto& record : script->Records()) {
        seen.push_back({record.control, record.change});
    }
    const std::vector<std::pair<int, Change>> expected = {
        {16, Change::Items}, {16, Change::Items},    {16, Change::Items},
        {10, Change::Text},  {17, Change::Position}, {12, Change::Check},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(script->Records()[3].text, "shown");
    EXPECT_EQ(script->Records()[4].value, 45);
}

TEST_F(DialogTest, TheAppWindowRunsItsTimerWhileTheDialogIsOpen) {
    // The class must be registered before a window of it is created, and the window must be set as
    // the app window before the run, as the dialog's start and end are what switch its timer on
    // and off.
    ASSERT_NE(window::RegisterWindowClass({"AppClass", dialogtest::AppWindowProc}), 0);
    window::WindowHandle app =
        window::CreateWindow("AppClass", "app", window::kStyleOverlapped, 0, 0, 64, 64);
    ASSERT_NE(app, nullptr);
    SetAppWindow(app);
    script->Idle(5);
    script->Inspect([](DialogHandle) { EXPECT_TRUE(IsDialogRunning()); });
    RunThenClose();
    EXPECT_EQ(dialogtest::AppTicks, 5);
    EXPECT_FALSE(IsDialogRunning());
    // The timer is gone once the dialog has given the window its activation back.
    script->Idle(3);
    RunThenClose();
    // AppTicks is not reset between the runs, so 5 + 3 = 8 shows that the second run started the
    // timer again and that no extra tick was counted.
    EXPECT_EQ(dialogtest::AppTicks, 8);
}

TEST_F(DialogTest, AQuitRequestedDuringTheDialogWaitsUntilItEnds) {
    script->Inspect([](DialogHandle) { window::PostQuitMessage(4); });
    script->Click(18);
    RunThenClose();
    // The two messages are the click on Apply and Close. The quit request stays in the window
    // queue, where PeekMessage finds it after the run with its exit code in wParam.
    EXPECT_EQ(gHeard.size(), 2u) << "the dialog went on after the quit request";
    window::Message message;
    ASSERT_TRUE(window::PeekMessage(&message));
    EXPECT_EQ(message.type, window::MessageType::Quit);
    EXPECT_EQ(message.wParam, 4u);
}

// Needs no backend, as it tests arithmetic alone. Across, 4 units make 6 pixels, and down, 8 units
// make 13, rounded to the nearest with halves going up: 243 * 6 / 4 = 364.5 gives 365, and 255 *
// 13 / 8 = 414.375 gives 414.
TEST(DialogUnitsTest, UnitsBecomePixelsOfEightPointText) {
    struct Case {
        UnitBox units;
        PixelBox pixels;
    } cases[] = {
        {{0, 0, 4, 8}, {0, 0, 6, 13}},
        {{243, 255, 243, 255}, {365, 414, 365, 414}},
        {{7, 3, 231, 8}, {11, 5, 347, 13}},
        {{1, 1, 1, 1}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        const PixelBox p = ToPixels(c.units);
        EXPECT_EQ(p.x, c.pixels.x);
        EXPECT_EQ(p.y, c.pixels.y);
        EXPECT_EQ(p.width, c.pixels.width);
        EXPECT_EQ(p.height, c.pixels.height);
    }
}

} // namespace
} // namespace platform::dialog
