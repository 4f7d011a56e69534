/*
 * Tests how editor mode is decided and what it lets through: keys that open dialogs, mouse drags,
 * the clear question, the outline of the pick and the window title. The tests set the global
 * EditorMode directly, except the one that checks where the mode comes from. Dialog answers are
 * queued on the scripted backend before the key is sent, because the dialog runs inside the key
 * handler. Keys, mouse events and frames also go through the game's own entry points, to show that
 * the hooks connect them to the editor.
 */
#include "editor/EditorMode.h"

#include "editor/CarVolumeDialog.h"
#include "editor/Picking.h"
#include "game/Camera.h"
#include "game/GameEvents.h"
#include "game/GameFrame.h"
#include "game/SceneAssets.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/dialog/Dialog.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Render.h"
#include "platform/system/Settings.h"
#include "resources/EditorDialogs.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace editortest {
namespace {

// Keeps the tests apart from the real environment and settings: the variable is unset and the
// settings live in memory. EditorMode goes back to -1, the undecided value, on both sides of a
// test, so no answer carries over.
class EditorModeTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        unsetenv(kEditorModeVariable);
        settings = &platform::system::UseMemorySettings();
        EditorMode = -1;
    }
    void TearDown() override {
        unsetenv(kEditorModeVariable);
        platform::system::SetSettingsBackend(nullptr);
        EditorMode = -1;
        EditorTest::TearDown();
    }
    // The dialog a key opened, or 0 when none ran.
    int DialogOfKey(int keyCode) {
        // Comparing the run count before and after keeps an earlier test step's dialog from being
        // taken for this key's.
        const std::size_t before = script->Runs().size();
        HandleEditorKey(keyCode);
        return script->Runs().size() == before ? 0 : script->Runs().back().dialog;
    }

    platform::system::MemorySettings* settings = nullptr;
};

// Either source can switch the mode on, and neither can veto the other: variable "0" with setting
// "1" is on. They read text differently: the variable accepts "yes", while the setting "on" counts
// as off.
TEST_F(EditorModeTest, TheModeComesFromTheVariableOrTheSetting) {
    struct Case {
        const char* variable; // null: unset
        const char* setting;  // null: missing
        bool on;
    } cases[] = {
        {nullptr, nullptr, false}, {"1", nullptr, true},   {"yes", nullptr, true},
        {"0", nullptr, false},     {"", nullptr, false},   {nullptr, "1", true},
        {nullptr, "0", false},     {nullptr, "on", false}, {"0", "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable ? c.variable : "-") + " " +
                     (c.setting ? c.setting : "-"));
        // A fresh store for each case, so a value set by an earlier case can't leak into one that
        // expects it missing.
        settings = &platform::system::UseMemorySettings();
        if (c.variable != nullptr) {
            setenv(kEditorModeVariable, c.variable, 1);
        } else {
            unsetenv(kEditorModeVariable);
        }
        if (c.setting != nullptr) {
            settings->Set(kEditorSettingsKey, kEditorModeValue, c.setting);
        }
        // Back to undecided, or IsEditorMode would repeat the previous case's answer.
        EditorMode = -1;
        EXPECT_EQ(IsEditorMode(), c.on);
    }
}

// No answers are queued, so this checks only which dialog starts, not what it does.
TEST_F(EditorModeTest, InEditorModeEachKeyOpensItsEntryPoint) {
    EditorMode = 1;
    Cars[0].targetVolume = 0.5f;
    struct Case {
        int keyCode;
        int dialog;
    } cases[] = {
        {KeyF1 + 4, resources::kSourceDialog},     {KeyF1 + 5, resources::kSectorDialog},
        {KeyF1 + 6, resources::kReverbPairDialog}, {KeyF1 + 7, resources::kPlayerSoundDialog},
        {KeyF1 + 8, resources::kStepVolumeDialog}, {KeyF10, resources::kCarVolumeDialog},
        {KeyF11, resources::kSaveDialog},          {KeyDelete, resources::kClearConfirmDialog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyCode);
        EXPECT_EQ(DialogOfKey(c.keyCode), c.dialog);
    }
    soundtest::TakeBoxes(); // the picking dialogs found no pick
    EXPECT_EQ(DialogOfKey(KeyF1), 0) << "the game's own keys stay the game's";
    EXPECT_FALSE(HandleEditorKey(KeyF1 + 1));
}

TEST_F(EditorModeTest, OutsideEditorModeNoKeyReachesTheEditor) {
    EditorMode = 0;
    // Walks the editor's own key table, so a key added there is covered here without a change.
    for (const EditorKey& key : kEditorKeys) {
        EXPECT_FALSE(HandleEditorKey(key.keyCode)) << key.keyName;
    }
    EXPECT_TRUE(script->Runs().empty());
}

TEST_F(EditorModeTest, TheGamesKeyHandlerOffersKeysToTheHook) {
    EditorMode = 1;
    EditorKeyHook = HandleEditorKey;
    KeyEventData key;
    key.keyCode = KeyF10;
    // Queued first, because HandleKey doesn't return until the dialog has closed.
    script->Click(kCarVolumeOk);
    EXPECT_EQ(HandleKey(AppKeyDown, &key), kEventHandled);
    EXPECT_EQ(script->Runs().back().dialog, resources::kCarVolumeDialog);
    EditorKeyHook = nullptr;
}

// Sends events through HandleAppEvent and DestroySceneClump, not the editor's functions, so it
// passes only with the hooks that the fixture's setup installed.
TEST_F(EditorModeTest, TheGamesMouseAndItsSceneReachThePickThroughTheHooks) {
    platform::scene::Clump* speaker = AddSpeaker({0.0f, 0.0f, 3.0f});
    PickedClump = speaker;
    PickedAtomic = speaker->GetAtomics().front().get();
    DragMode = kDragMove;
    MouseEventData mouse;
    mouse.deltaX = 4.0f;
    mouse.deltaY = -2.0f;
    EXPECT_EQ(HandleAppEvent(AppMouseMove, &mouse), kEventHandled);
    EXPECT_EQ(MouseDelta[0], 4.0f);
    EXPECT_EQ(MouseDelta[1], -2.0f);
    EXPECT_EQ(HandleAppEvent(AppLeftButtonUp, nullptr), kEventHandled);
    EXPECT_EQ(DragMode, kDragNone) << "the release ends the drag";
    // The release has just ended the drag, so a new one is started to show that losing the clump
    // ends it as well.
    DragMode = kDragMove;
    DestroySceneClump(speaker);
    EXPECT_EQ(PickedClump, nullptr) << "a clump that leaves the scene is no longer picked";
    EXPECT_EQ(PickedAtomic, nullptr);
    EXPECT_EQ(DragMode, kDragNone);
}

// Only the explicit Clear button empties the world; Enter, Esc and Cancel keep it. Enter lands on
// Cancel, so pressing Delete and then Enter by habit loses nothing.
TEST_F(EditorModeTest, ClearingAsksFirst) {
    EditorMode = 1;
    struct Case {
        const char* name;
        void (*answer)(platform::dialog::ScriptedBackend&);
        bool cleared;
    } cases[] = {
        {"Cancel",
         [](platform::dialog::ScriptedBackend& s) { s.Click(resources::kClearConfirmNo); }, false},
        {"Enter presses Cancel", [](platform::dialog::ScriptedBackend& s) { s.Enter(); }, false},
        {"Esc", [](platform::dialog::ScriptedBackend& s) { s.Cancel(); }, false},
        {"Clear",
         [](platform::dialog::ScriptedBackend& s) { s.Click(resources::kClearConfirmYes); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that kept the world leaves its speaker for the next one, so a new speaker is
        // added only when the world is empty.
        if (world->GetClumps().empty()) {
            AddSpeaker({0.0f, 0.0f, 0.0f});
        }
        c.answer(*script);
        EXPECT_TRUE(HandleEditorKey(KeyDelete));
        EXPECT_EQ(world->GetClumps().empty(), c.cleared);
        // Not exhausted means the queued answer itself closed the dialog, and not the script
        // running out.
        EXPECT_FALSE(LastRun().exhausted);
    }
}

// Renders real frames with a draw recorder in place and counts the line draws. Mode 1 must give
// one outline per frame and the design's name in the title; mode 0 must give neither, with the
// same atomic still picked.
TEST_F(EditorModeTest, InEditorModeEachFrameOutlinesThePickAndTheTitleNamesTheDesign) {
    namespace ps = platform::scene;
    ASSERT_TRUE(ps::EngineInit(nullptr, 0) && ps::EngineOpen(nullptr) && ps::EngineStart());
    std::vector<ps::DrawCall> calls;
    // The recorder holds a reference to the local vector, so it has to be removed before the test
    // returns.
    ps::SetDrawRecorder([&calls](const ps::DrawCall& call) { calls.push_back(call); });
    ps::Frame frame;
    std::unique_ptr<ps::Raster> raster(ps::Raster::Create(64, 48, ps::RasterType::Camera));
    ps::Camera camera;
    camera.SetFrame(&frame);
    camera.SetRaster(raster.get());
    GameState[kGameTitleRequested] = 0;
    GameState[kGameWipeState] = kWipeStill;
    PickedAtomic = AddSpeaker({0.0f, 0.0f, 3.0f})->GetAtomics().front().get();
    // The outline is drawn from PickedBounds, so the box has to be filled along with the pick.
    GetAtomicBounds(PickedAtomic, &PickedBounds);
    EditorDrawHook = DrawEditorScene;
    struct Case {
        int mode;
        std::size_t lines;
        const char* title;
    } cases[] = {{1, 1, " Design other.umv"}, {0, 0, ""}};
    std::snprintf(CurrentDesignName, sizeof CurrentDesignName, "%s", "other.umv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EditorMode = c.mode;
        // Two frames, so that an outline drawn only once, or one that piles up from frame to
        // frame, would show in the count.
        for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
            calls.clear();
            RenderFrame(world, &camera);
            std::vector<std::size_t> outlines;
            for (const ps::DrawCall& call : calls) {
                if (call.kind == ps::DrawCall::Kind::Im3DLines) {
                    // Twelve edges with two end points each make 24 indices.
                    EXPECT_EQ(call.indices.size(), 24u) << "the twelve edges of the box";
                    EXPECT_EQ(call.vertices3D.front().argb, 0xFFFF0000u) << "in red";
                    outlines.push_back(call.indices.size());
                }
            }
            EXPECT_EQ(outlines.size(), c.lines) << "frame " << frameNumber;
        }
        EXPECT_STREQ(EditorTitle(), c.title);
    }
    EditorDrawHook = nullptr;
    ps::SetDrawRecorder(nullptr);
    // The camera is a local of this test, so the global must not keep pointing at it.
    MainCamera = nullptr;
    ps::EngineStop();
    ps::EngineClose();
    ps::EngineTerm();
}

// The inspection runs while the car dialog is open and sends F10 again. The handler must refuse
// it, and the single run at the end shows that no second dialog was nested in the first.
TEST_F(EditorModeTest, KeysWhileADialogIsOpenAreNotTaken) {
    EditorMode = 1;
    script->Inspect([](platform::dialog::DialogHandle) { EXPECT_FALSE(HandleEditorKey(KeyF10)); });
    script->Click(kCarVolumeOk);
    HandleEditorKey(KeyF10);
    EXPECT_EQ(script->Runs().size(), 1u);
}

} // namespace
} // namespace editortest
