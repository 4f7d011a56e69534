/*
 * Checks how the render device is chosen at engine start, using a kit opened without a display.
 * ChooseRenderDevice runs with absent and present settings and with failing kit calls, and its
 * outcome is read from the global Device, the settings and the trace of kit calls. The dialog
 * procedure is then driven directly with hand-built messages. Device and the dialog counter are
 * globals that outlive a call, so the tests reset them or compare against a starting value.
 */
#include "game/win.h"

#include "tests/game/GameFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace gametest {
namespace {

using ::testing::Contains;
using ::testing::Not;

constexpr const char* kKey = "Software\\Criterion\\RenderWare";

// The kit opened without a display, as the device step of the engine start finds it.
class DeviceChoiceTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        ASSERT_TRUE(platform::scene::EngineInit(nullptr, 0x7FFFFFFF));
        ASSERT_TRUE(platform::scene::EngineOpen(nullptr));
        // The counter is a running total that is not zeroed here, so DialogRuns() reports the
        // difference from this mark.
        runsBefore = DeviceDialogRuns;
        game.trace.clear();
    }
    int DialogRuns() const { return DeviceDialogRuns - runsBefore; }
    int runsBefore = 0;
};

TEST_F(DeviceChoiceTest, WithoutSettingsTheDialogRunsAndNoBenchmarkIsCounted) {
    EXPECT_TRUE(ChooseRenderDevice());
    EXPECT_EQ(DialogRuns(), 1);
    EXPECT_TRUE(settings->HasKey(kKey)) << "the key is created when missing";
    EXPECT_EQ(Device.subsystemCount, 1);
    EXPECT_EQ(Device.descriptions[0], "Headless");
    EXPECT_EQ(Device.chosenSubsystem, 0);
    EXPECT_EQ(Device.chosenVideoMode, 0);
    EXPECT_EQ(Device.benchmarkFrameCount, 0);
    EXPECT_EQ(Device.displayClocks, 0);
    EXPECT_NE(Device.benchmarkStart, 0u);
    EXPECT_EQ(Platform.fullScreen, 0);
    EXPECT_EQ(App.windowWidth, 640) << "a windowed mode keeps the window size";
}

TEST_F(DeviceChoiceTest, SettingsSkipTheDialogAndSetTheBenchmark) {
    // AutoRenderer is read as a number: any nonzero value such as 7 skips the dialog, while "yes"
    // reads as 0 and shows it. 4294967296 is 2 to the power 32, whose low 32 bits are zero, so it
    // counts as 0 too. FrameCount also takes a hexadecimal prefix: "0x10" gives 16. A null entry
    // leaves the value out of the settings.
    struct {
        const char* autoRenderer;
        const char* displayClocks;
        const char* frameCount;
        int dialogRuns;
        int expectedClocks;
        int expectedFrames;
    } cases[] = {
        {"1", "1", "25", 0, 1, 25},
        {"0", "0", "0", 1, 0, 0},
        {"7", nullptr, "0x10", 0, 0, 16},
        {"yes", "on", "many", 1, 0, 0},
        {"4294967296", nullptr, nullptr, 1, 0, 0},
    };
    for (const auto& c : cases) {
        settings = &platform::system::UseMemorySettings();
        // Without a blank Device, the 25 frames of the first row could pass for a value read in a
        // later one.
        Device = DeviceChoice{};
        runsBefore = DeviceDialogRuns;
        settings->Set(kKey, "AutoRenderer", c.autoRenderer);
        if (c.displayClocks != nullptr) {
            settings->Set(kKey, "DisplayClocks", c.displayClocks);
        }
        if (c.frameCount != nullptr) {
            settings->Set(kKey, "FrameCount", c.frameCount);
        }
        EXPECT_TRUE(ChooseRenderDevice()) << c.autoRenderer;
        EXPECT_EQ(DialogRuns(), c.dialogRuns) << c.autoRenderer;
        EXPECT_EQ(Device.displayClocks, c.expectedClocks) << c.autoRenderer;
        EXPECT_EQ(Device.benchmarkFrameCount, c.expectedFrames) << c.autoRenderer;
    }
}

TEST_F(DeviceChoiceTest, FailsWithoutSubsystemsOrWhenTheKitRefusesTheChoice) {
    // One kit call fails per round, and each refusal alone must make the whole choice fail.
    for (const char* failing : {"GetNumSubSystems", "SetSubSystem", "SetVideoMode"}) {
        game.failingKitCalls = {failing};
        EXPECT_FALSE(ChooseRenderDevice()) << failing;
    }
    game.failingKitCalls = {"GetNumSubSystems"};
    game.trace.clear();
    EXPECT_FALSE(ChooseRenderDevice());
    // With no subsystem count there is nothing to pick from, so the function has to return before
    // it selects one.
    EXPECT_THAT(game.trace, Not(Contains("kit SetSubSystem")));
}

TEST_F(DeviceChoiceTest, TheDialogEndsWithOkAtOnceAndItsButtonsEndIt) {
    DeviceDialog dialog;
    DeviceDialogProc(&dialog, DialogMessage::InitDialog, 0, 0);
    EXPECT_TRUE(dialog.ended);
    EXPECT_EQ(dialog.result, 1);

    struct {
        int control;
        int notification;
        bool ends;
        int result;
    } cases[] = {
        {kDialogOk, kNotifyClicked, true, 1},
        {kDeviceExitButton, kNotifyClicked, true, 0},
        {kDialogOk, kNotifySelectionChange, false, 0},
        {1005, kNotifyClicked, false, 0},
    };
    for (const auto& c : cases) {
        DeviceDialog fresh;
        // A command message packs the control id into the low 16 bits and the notification into
        // the high 16. The same OK button therefore ends the dialog on a click but not on a
        // selection change, and 1005, which is neither button, leaves it open.
        DeviceDialogProc(&fresh, DialogMessage::Command,
                         static_cast<std::uintptr_t>(c.control | (c.notification << 16)), 0);
        EXPECT_EQ(fresh.ended, c.ends) << c.control;
        EXPECT_EQ(fresh.result, c.result) << c.control;
    }
}

TEST_F(DeviceChoiceTest, TheComboBoxesChooseTheSubsystemAndTheVideoMode) {
    DeviceDialog dialog;
    FillVideoModeList(&dialog.videoModes);
    ASSERT_EQ(dialog.videoModes.items.size(), 1u);
    EXPECT_EQ(dialog.videoModes.items[0].text, "640 x 480 x 32 ");
    EXPECT_EQ(dialog.videoModes.items[0].data, 0);

    // The entry sits at index 1 but carries data 5, so the check below tells the stored mode
    // number from the list position.
    dialog.videoModes.items.push_back({"second", 5});
    dialog.videoModes.selected = 1;
    DeviceDialogProc(&dialog, DialogMessage::Command,
                     kVideoModeCombo | (kNotifySelectionChange << 16), 0);
    EXPECT_EQ(Device.chosenVideoMode, 5);

    // Choosing the subsystem already chosen changes nothing.
    Device.chosenSubsystem = 0;
    dialog.subsystems.items = {{"Headless", 0}};
    dialog.subsystems.selected = 0;
    game.trace.clear();
    DeviceDialogProc(&dialog, DialogMessage::Command,
                     kSubsystemCombo | (kNotifySelectionChange << 16), 0);
    EXPECT_TRUE(game.trace.empty());
    // The hand-added entry is still there, which proves that the list was not refilled.
    EXPECT_EQ(dialog.videoModes.items.size(), 2u);

    // Another one is selected and the mode list refilled.
    Device.chosenSubsystem = 3;
    DeviceDialogProc(&dialog, DialogMessage::Command,
                     kSubsystemCombo | (kNotifySelectionChange << 16), 0);
    EXPECT_EQ(Device.chosenSubsystem, 0);
    EXPECT_THAT(game.trace, Contains("kit SetSubSystem"));
    // Refilling cleared the list first: the added entry is gone and the selection is back on the
    // first mode.
    EXPECT_EQ(dialog.videoModes.items.size(), 1u);
    EXPECT_EQ(dialog.videoModes.selected, 0);
}

} // namespace
} // namespace gametest
