/*
 * Opens the editor's dialogs one after another on a virtual X display and works them with real
 * clicks and keystrokes, while a looped sound plays into a capture file. Each dialog is a row of
 * one table. RunCase puts a look step before the row's own steps, opens the dialog and lets the
 * application window's ticks advance the steps until the last one closes it. The rows share the
 * game's global tables and the current pick, so their order matters. At the end the sound engine
 * is stopped and the capture is searched for gaps.
 */
#include "editor/CarVolumeDialog.h"
#include "editor/EditorCommon.h"
#include "editor/EditorMode.h"
#include "editor/Picking.h"
#include "editor/PlayerSoundDialog.h"
#include "editor/ReverbPairDialog.h"
#include "editor/SaveDialog.h"
#include "editor/SectorDialog.h"
#include "editor/SourceDialog.h"
#include "game/ClumpName.h"
#include "game/DesignFiles.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/SoundPositions.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/dialog/FltkBackend.h"
#include "platform/window/Backend.h"
#include "platform/window/Window.h"
#include "resources/EditorDialogs.h"
#include "tests/editor/EditorFixture.h"
#include "tests/game/SoundTestSupport.h"
#include "tests/platform/dialog/AppWindow.h"
#include "tests/platform/dialog/StepRunner.h"
#include "tests/support/DialogScreens.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editortest {
namespace {

namespace fs = std::filesystem;
namespace ps = platform::scene;
namespace dialog = platform::dialog;
namespace window = platform::window;
using dialogtest::Step;
using Placement = dialog::FltkBackend::Placement;

// Frames the game runs behind each dialog before the user acts.
constexpr int kFramesPerLook = 10;

// Finds a control's box in its dialog template. The resource id must name an existing template,
// because the result is used unchecked.
const dialog::UnitBox& BoxOf(int resourceId, int control) {
    // Static, so that the reference returned for an unknown control stays valid after the call.
    static const dialog::UnitBox kNone;
    const dialog::DialogTemplate* found = resources::FindDialogTemplate(resourceId);
    for (const dialog::ControlTemplate& c : found->controls) {
        if (c.id == control) {
            return c.box;
        }
    }
    // A non-fatal failure: ASSERT macros return void and cannot be used in a function that returns
    // a value.
    ADD_FAILURE() << "no control " << control << " in " << resourceId;
    return kNone;
}

// A click at a fraction of the control's width, in the middle of its height (a drop-down list:
// of its closed field).
void Click(const Placement& p, int resourceId, int control, float across = 0.5f) {
    const dialog::UnitBox& box = BoxOf(resourceId, control);
    const dialog::PixelBox pixels = dialog::ToPixels(box);
    const dialog::ControlTemplate* kind = nullptr;
    for (const auto& c : resources::FindDialogTemplate(resourceId)->controls) {
        if (c.id == control) {
            kind = &c;
        }
    }
    // In a template, a drop-down list's box also covers the opened list, so the middle of the full
    // height could fall below the closed field.
    const int height = kind != nullptr && kind->kind == dialog::ControlKind::DropDownList
                           ? dialog::UnitsToPixelsY(dialog::kDropDownFieldUnits)
                           : pixels.height;
    // A check box is clicked 6 pixels in from its left edge, whatever across says. For other
    // controls across scales the width: 200 pixels at 0.9 gives 180 pixels in.
    const int x = kind != nullptr && kind->kind == dialog::ControlKind::CheckBox
                      ? pixels.x + 6
                      : pixels.x + static_cast<int>(pixels.width * across);
    // The control's pixels count from the dialog's corner, so the dialog's own position is added
    // to get a point on the screen.
    dialogtest::ClickAt(p.x + x, p.y + pixels.y + height / 2);
}

// The click gives the field the keyboard; selecting all and deleting then clears the old content,
// so that the text replaces it instead of being added to it.
void TypeInto(const Placement& p, int resourceId, int control, const std::string& text) {
    Click(p, resourceId, control);
    dialogtest::Xdotool({"key", "ctrl+a", "BackSpace"});
    dialogtest::Xdotool({"type", "--delay", "20", text});
}

// One dialog of the editor: how it is prepared and opened, and what the user does in it.
struct DialogCase {
    // Name of the picture saved for this dialog, also used as the trace label when a check fails.
    const char* file;
    int resourceId;
    // Must not return until the dialog has closed, since RunCase checks the results right after
    // it. A plain function pointer, so a lambda given here can capture nothing.
    void (*open)();
    // Called just before the dialog opens. It also sets up what the dialog needs, such as the
    // pick, so that this happens at the row's turn and not when the table is built.
    std::function<std::vector<Step>()> steps;
    // Checks the game's tables and files once the dialog has closed.
    std::function<void()> after;
};

class EditorDisplayTest : public ::testing::Test {
protected:
    // Fixed as an absolute path before SetUp creates the data folder, so it does not depend on a
    // later change of working folder.
    static void SetUpTestSuite() { artefacts = fs::current_path() / "artefacts" / "dialogs"; }
    void SetUp() override {
        ASSERT_TRUE(testsupport::XvfbDisplay::Shared().Ready()) << "Xvfb did not start";
        data = std::make_unique<soundtest::DataFolder>();
        data->WithBuiltInWaves();
        for (const char* name : {"UMV\\Wave\\EA\\dry.wav", "UMV\\Wave\\sector\\rain.wav"}) {
            AddWav(name, 1);
        }
        // The one stereo file among these; the footstep row uses it for the stereo WAVs and
        // dry.wav for the mono ones.
        AddWav("UMV\\Wave\\EA\\wet.wav", 2);
        audio = std::make_unique<soundtest::DummyAudio>(data->Root() / "capture.wav");
        window::SetBackend(nullptr);
        // The class has to be registered before a window can be created by its name.
        ASSERT_NE(window::RegisterWindowClass({"EditorTestApp", dialogtest::AppWindowProc}), 0);
        Platform.window = window::CreateWindow("EditorTestApp", "umvcore", window::kStyleOverlapped,
                                               0, 0, 64, 64);
        ASSERT_NE(Platform.window, nullptr);
        soundtest::RegisterSlotsOnce();
        // The offset stays set for the life of the process, so the plugin is registered by the
        // first test that needs it and not again.
        if (ClumpNameOffset <= 0) {
            ASSERT_GT(RegisterClumpNamePlugin(), 0);
        }
        ASSERT_EQ(StartSoundEngine(), kSlotDone);
        ResetEditorTables();
        scenebuilder::SceneBuilder builder;
        std::string error;
        ASSERT_TRUE(builder.Parse("world\nfloor -30 -30 30 30 0 1\n", &error)) << error;
        world = builder.MakeWorld();
        WalkWorld = world;
        auto backend = std::make_unique<dialog::FltkBackend>();
        // Ownership moves to the dialog module on the next line; this plain pointer is kept for
        // the step runner and is valid until TearDown replaces the backend.
        fltk = backend.get();
        dialog::SetBackend(std::move(backend));
    }
    void TearDown() override {
        // The callback refers to a runner on RunCase's stack, so none may be left once the test is
        // over.
        dialogtest::OnAppTick = nullptr;
        if (world != nullptr) {
            // Works on a copy of the list, because RemoveClump changes the world's own list during
            // the loop.
            const std::vector<ps::Clump*> clumps = world->GetClumps();
            for (ps::Clump* clump : clumps) {
                world->RemoveClump(clump);
                delete clump;
            }
        }
        ResetGameTables();
        StopSoundEngine();
        WalkWorld = nullptr;
        delete world;
        world = nullptr;
        PickedClump = nullptr;
        PickedAtomic = nullptr;
        dialog::SetBackend(nullptr);
        dialog::SetAppWindow(nullptr);
        window::SetBackend(nullptr);
        Platform.window = nullptr;
        // The capture file lies in the data folder, so the audio goes before the folder does.
        audio.reset();
        data.reset();
    }
    void AddWav(const std::string& gameName, int channels) {
        const fs::path path = data->Path(gameName);
        fs::create_directories(path.parent_path());
        // The sample count is frames times channels, so mono and stereo files last equally long.
        testsupport::WriteWav(path, channels,
                              testsupport::NonZeroNoise(soundtest::kWavFrames * channels, 4000, 3));
    }
    // The world holds the clump from here on, and TearDown removes and deletes it; callers must
    // not delete it. Replace sets the position outright instead of adding to the frame's present
    // one.
    ps::Clump* AddSpeaker(ps::Vector3 position) {
        ps::Clump* clump = LoadClumpFile(kSpeakerModelPath);
        clump->GetFrame()->Translate(position, ps::CombineOp::Replace);
        world->AddClump(clump);
        return clump;
    }
    // Runs the dialog with its steps; the first step looks at it and keeps its picture.
    void RunCase(const DialogCase& c) {
        SCOPED_TRACE(c.file);
        const dialog::DialogTemplate* found = resources::FindDialogTemplate(c.resourceId);
        // A failure here leaves RunCase but not the test: the next row still runs.
        ASSERT_NE(found, nullptr);
        dialogtest::Screen shot;
        std::string caption;
        int ticksAtLook = 0;
        // The locals captured by reference are filled while the dialog is open and checked after
        // it closes. If the look happens at tick 37, the step is done at tick 47.
        std::vector<Step> steps = {{"look, then let the game run ten frames",
                                    [&](const Placement& p) {
                                        shot = dialogtest::GrabWindow(p.xWindow);
                                        caption = dialogtest::WindowName(p.xWindow);
                                        ticksAtLook = dialogtest::AppTicks;
                                    },
                                    [&](dialog::DialogHandle) {
                                        return dialogtest::AppTicks >= ticksAtLook + kFramesPerLook;
                                    }}};
        for (Step& step : c.steps()) {
            steps.push_back(std::move(step));
        }
        // Counted before the move, which leaves the vector's contents unspecified.
        const std::size_t count = steps.size();
        dialogtest::StepRunner runner(*fltk, std::move(steps));
        // The game's main window, inactive behind the dialog, runs the frame's sound positions
        // and commit on its timer.
        dialogtest::OnAppTick = [&runner] {
            UpdateSoundPositions();
            runner.Tick();
        };
        // Stays here until the dialog closes; meanwhile the ticks run the steps.
        c.open();
        // Cleared before the runner it refers to goes out of scope.
        dialogtest::OnAppTick = nullptr;
        // The last step's condition is always false, so that step is never counted. The source
        // dialog has the look and three steps of its own: 4 in all, 3 finished.
        EXPECT_EQ(runner.Finished(), count - 1) << "the last step ends the dialog";
        EXPECT_EQ(caption, found->caption);
        EXPECT_EQ(shot.width, dialog::UnitsToPixelsX(found->width));
        EXPECT_EQ(shot.height, dialog::UnitsToPixelsY(found->height));
        EXPECT_TRUE(dialogtest::SavePng(shot, (artefacts / c.file).string()));
        // Every edit's white field lies in its box, where the template puts it (its text is
        // left-aligned, so the right end of the field is blank).
        for (const dialog::ControlTemplate& control : found->controls) {
            if (control.kind != dialog::ControlKind::Edit) {
                continue;
            }
            const dialog::PixelBox box = dialog::ToPixels(control.box);
            // Sampled 4 pixels in from the right edge at mid-height. The sum reaches 765 only when
            // red, green and blue are all 255, that is pure white.
            const dialogtest::Rgb field = shot.At(box.x + box.width - 4, box.y + box.height / 2);
            EXPECT_EQ(field.r + field.g + field.b, 3 * 255) << "edit " << control.id;
        }
        c.after();
    }

    static fs::path artefacts;
    std::unique_ptr<soundtest::DataFolder> data;
    std::unique_ptr<soundtest::DummyAudio> audio;
    // Owned by the fixture and deleted in TearDown after its clumps.
    ps::World* world = nullptr;
    dialog::FltkBackend* fltk = nullptr;
};
fs::path EditorDisplayTest::artefacts;

auto Done = [](dialog::DialogHandle) { return false; }; // the step ends the dialog

TEST_F(EditorDisplayTest,
       EveryDialogLooksLikeItsTemplateAndAnswersClicksAndTypingWhileTheSoundPlays) {
    // A looped source plays from before the first dialog to after the last.
    ps::Clump* playing = AddSpeaker({0.0f, 0.0f, 2.0f});
    ASSERT_EQ(LoadSlotSound(playing, 0, soundtest::kMonoWav), kSlotDone);
    SetSlotDistance(playing, 0, 1.0f, 25.0f, 0.5f);
    StartSlotSound(playing, 0, 1);
    UpdateSoundPositions();
    // The loop takes entry 1 because the rows below change the name, WAV and ban of entry 0; its
    // sound must go on undisturbed.
    SoundSources[1].clump = playing;
    ps::Clump* speaker = AddSpeaker({3.0f, 0.0f, 0.0f});
    SoundSources[0].clump = speaker;
    ps::Clump* second = AddSpeaker({6.0f, 0.0f, 0.0f});
    Sectors[0].clump = AddSpeaker({0.0f, 0.0f, -3.0f});
    // The sector row expects its ban in Sectors[0] while this is 1, so the number is one above the
    // index.
    CurrentSector = 1;
    // Starting values chosen far from the later clicks, so that a click must move them: 0.2 has to
    // rise on a click at 0.9 of the trackbar, and the 0.7 below has to fall on one at 0.1.
    Cars[0].targetVolume = 0.2f;
    PlayerSounds[0].stepVolumeLeft2D = 0.7f;

    // Being constexpr, these can be used inside the step lambdas without a capture.
    constexpr int kSource = resources::kSourceDialog;
    constexpr int kSector = resources::kSectorDialog;
    constexpr int kPair = resources::kReverbPairDialog;
    constexpr int kSteps = resources::kPlayerSoundDialog;
    constexpr int kVolumes = resources::kStepVolumeDialog;
    constexpr int kCars = resources::kCarVolumeDialog;
    constexpr int kSave = resources::kSaveDialog;
    constexpr int kClear = resources::kClearConfirmDialog;
    // Later rows build on earlier ones: the step-volume row sets no pick of its own and runs with
    // the footstep speaker and the set that the player-sound row left.
    const DialogCase cases[] = {
        {"106-sound-source.png", kSource, [] { OpenSourceDialog(); },
         [&] {
             PickedClump = speaker;
             return std::vector<Step>{
                 {"choose the second WAV with the keyboard",
                  [](const Placement& p) {
                      // The click brings the keyboard to the list, and the pause gives it time to
                      // react before the keys arrive. The step then waits on the source's record,
                      // which shows that the choice got past the list itself.
                      Click(p, kSource, kSourceWavList);
                      dialogtest::Xdotool({"sleep", "0.3", "key", "Down", "key", "Return"});
                  },
                  [](dialog::DialogHandle) { return SoundSources[0].maxDistance == 25.5f; }},
                 {"type a name",
                  [](const Placement& p) { TypeInto(p, kSource, kSourceName, "Organ"); },
                  [](dialog::DialogHandle d) {
                      // Waits for the dialog's own text; whether the name reached the table is
                      // checked after Close.
                      return dialog::GetDlgItemString(d, kSourceName) == "Organ";
                  }},
                 {"Close", [](const Placement& p) { Click(p, kSource, kSourceClose); }, Done}};
         },
         [&] {
             EXPECT_STREQ(SoundSources[0].name, "Organ");
             EXPECT_STREQ(GetClumpName(speaker), "UMV\\Wave\\bil2.wav");
         }},
        {"113-sector.png", kSector, [] { OpenSectorDialog(); },
         [] {
             return std::vector<Step>{
                 {"ban the first source and apply",
                  [](const Placement& p) {
                      // Ticking the box and applying form one step, as the condition looks at the
                      // table and not at the box.
                      Click(p, kSector, kSectorSourceBan0);
                      Click(p, kSector, kSectorApplyBans);
                  },
                  [](dialog::DialogHandle) { return Sectors[0].sourceBans[0] == 1; }},
                 {"OK", [](const Placement& p) { Click(p, kSector, kSectorOk); }, Done}};
         },
         [] { EXPECT_EQ(Sectors[0].sourceBans[1], 0); }},
        {"116-reverb-pair.png", kPair, [] { OpenReverbPairDialog(); },
         [&] {
             // Cancel has to clear the pair: the clump set here must be null once the dialog has
             // closed.
             ReverbPairs[0].firstClump = second;
             ReverbPairs[0].secondClump = second;
             ReverbPairs[0].voice1Max2D = -1.0f;
             PickedClump = second;
             return std::vector<Step>{
                 {"Cancle", [](const Placement& p) { Click(p, kPair, kPairCancel); }, Done}};
         },
         [] { EXPECT_EQ(ReverbPairs[0].firstClump, nullptr); }},
        {"112-player-sound.png", kSteps, [] { OpenPlayerSoundDialog(); },
         [&] {
             ps::Clump* step = AddSpeaker({0.0f, 0.0f, 4.0f});
             PlayerSound& set = PlayerSounds[0];
             set.speakers[0].clump = step;
             std::snprintf(set.leftMonoWav, sizeof set.leftMonoWav, "UMV\\Wave\\EA\\dry.wav");
             std::snprintf(set.rightMonoWav, sizeof set.rightMonoWav, "UMV\\Wave\\EA\\dry.wav");
             std::snprintf(set.leftStereoWav, sizeof set.leftStereoWav, "UMV\\Wave\\EA\\wet.wav");
             std::snprintf(set.rightStereoWav, sizeof set.rightStereoWav, "UMV\\Wave\\EA\\wet.wav");
             PickedClump = step;
             return std::vector<Step>{
                 {"type a name",
                  [](const Placement& p) { TypeInto(p, kSteps, kStepSetName, "Tiles"); },
                  [](dialog::DialogHandle d) {
                      return dialog::GetDlgItemString(d, kStepSetName) == "Tiles";
                  }},
                 {"OK", [](const Placement& p) { Click(p, kSteps, kStepOk); }, Done}};
         },
         [] {
             EXPECT_STREQ(PlayerSounds[0].name, "Tiles");
             // A buffer in the pair shows that OK made sounds from the WAV paths, beyond storing
             // the name.
             EXPECT_NE(GetSlotPairBuffer(PlayerSounds[0].speakers[0].clump, 1), nullptr);
         }},
        {"120-step-volume.png", kVolumes, [] { OpenStepVolumeDialog(); },
         [] {
             return std::vector<Step>{
                 {"click the left end of the first trackbar",
                  [](const Placement& p) { Click(p, kVolumes, kVolumeLeft2D, 0.1f); },
                  [](dialog::DialogHandle) { return PlayerSounds[0].stepVolumeLeft2D < 0.7f; }},
                 {"Enter presses OK",
                  [](const Placement&) {
                      dialogtest::Xdotool({"key", "Return"});
                  },
                  Done}};
         },
         [] {}},
        {"115-car-volume.png", kCars, [] { OpenCarVolumeDialog(); },
         [] {
             return std::vector<Step>{
                 {"click the right end of the first trackbar",
                  [](const Placement& p) { Click(p, kCars, kCarVolume0, 0.9f); },
                  [](dialog::DialogHandle) { return Cars[0].targetVolume > 0.2f; }},
                 {"Esc does nothing, Enter presses OK",
                  [](const Placement&) {
                      // The pause lets the dialog deal with Escape before Enter arrives.
                      dialogtest::Xdotool({"key", "Escape", "sleep", "0.2", "key", "Return"});
                  },
                  Done}};
         },
         [] {}},
        {"108-save.png", kSave, [] { OpenSaveDialog(); },
         [] {
             return std::vector<Step>{{"type a name and press Enter",
                                       [](const Placement& p) {
                                           TypeInto(p, kSave, kSaveName, "xdo.umv");
                                           dialogtest::Xdotool({"key", "Return"});
                                       },
                                       Done}};
         },
         [this] {
             EXPECT_STREQ(DesignName, "xdo.umv");
             // One save writes two files: the design under the typed name and the sector settings
             // under the same name with _s_ in front.
             EXPECT_TRUE(fs::exists(data->Root() / "UMV/Wave/xdo.umv"));
             EXPECT_TRUE(fs::exists(data->Root() / "UMV/sectorsettings/_s_xdo.umv"));
         }},
        {"200-clear-confirm.png", kClear, [] { ConfirmClearAllSoundSources(); },
         [] {
             return std::vector<Step>{
                 {"Cancel",
                  [](const Placement& p) { Click(p, kClear, resources::kClearConfirmNo); }, Done}};
         },
         [this] { EXPECT_FALSE(world->GetClumps().empty()); }},
    };
    const int ticksBefore = dialogtest::AppTicks;
    for (const DialogCase& c : cases) {
        RunCase(c);
    }
    // Each look waits 10 ticks, so the 8 rows need at least 80.
    EXPECT_GE(dialogtest::AppTicks - ticksBefore,
              kFramesPerLook * static_cast<int>(std::size(cases)))
        << "the game's timer ran while the dialogs were open";
    // Stopped before the capture is read. TearDown stops it again, so a second stop has to be
    // harmless.
    StopSoundEngine();

    // The looped source was heard all through: from its first sound on, no silence of 100 ms
    // or more in the capture.
    const std::vector<std::int16_t> samples =
        testsupport::ReadWav(data->Root() / "capture.wav").samples;
    constexpr std::size_t kRate = 22050;
    // The samples alternate left and right, so half their number is the number of frames; two
    // seconds are 44100 frames or 88200 samples.
    ASSERT_GT(samples.size() / 2, kRate * 2) << "at least two seconds were captured";
    std::size_t first = 0;
    // Skips the quiet lead-in. The bound is tested first, so a fully silent capture does not read
    // past the end.
    while (first < samples.size() / 2 && samples[first * 2] == 0 && samples[first * 2 + 1] == 0) {
        ++first;
    }
    std::size_t longestSilence = 0;
    std::size_t silence = 0;
    for (std::size_t frame = first; frame < samples.size() / 2; ++frame) {
        // A frame counts as silent when both channels are zero; one sounding channel starts the
        // count anew.
        silence = samples[frame * 2] == 0 && samples[frame * 2 + 1] == 0 ? silence + 1 : 0;
        longestSilence = std::max(longestSilence, silence);
    }
    // A tenth of the rate is 2205 frames, which is 100 ms.
    EXPECT_LT(longestSilence, kRate / 10);
}

} // namespace
} // namespace editortest
