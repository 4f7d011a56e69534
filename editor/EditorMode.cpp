/*
 * Connects the game to the editor through function-pointer hooks and decides whether the editor's
 * keys, drawing and title take effect. A key going down reaches HandleEditorKey, which looks it up
 * in kEditorKeys and runs the entry's command. IsEditorMode settles the mode at its first call and
 * keeps it in EditorMode, while the pick and drag hooks are installed without regard to it.
 */
#include "editor/EditorMode.h"

#include "editor/CarVolumeDialog.h"
#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "editor/PlayerSoundDialog.h"
#include "editor/ReverbPairDialog.h"
#include "editor/SaveDialog.h"
#include "editor/SectorDialog.h"
#include "editor/SourceDialog.h"
#include "game/GameEvents.h"
#include "game/GameFrame.h"
#include "game/SceneAssets.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/dialog/Dialog.h"
#include "platform/system/Settings.h"
#include "resources/EditorControls.h"

#include <cstdlib>
#include <cstring>
#include <string>

int EditorMode = -1;

namespace dialog = platform::dialog;

const EditorKey kEditorKeys[9] = {
    {KeyF1 + 4, "F5", "OpenSourceDialog", OpenSourceDialog},
    {KeyF1 + 5, "F6", "OpenSectorDialog", OpenSectorDialog},
    {KeyF1 + 6, "F7", "OpenReverbPairDialog", OpenReverbPairDialog},
    {KeyF1 + 7, "F8", "OpenPlayerSoundDialog", OpenPlayerSoundDialog},
    {KeyF1 + 8, "F9", "OpenStepVolumeDialog", OpenStepVolumeDialog},
    {KeyF10, "F10", "OpenCarVolumeDialog", OpenCarVolumeDialog},
    {KeyF11, "F11", "OpenSaveDialog", OpenSaveDialog},
    {KeyF12, "F12", "LoadDefaultSoundDesign", LoadDefaultSoundDesign},
    {KeyDelete, "Delete", "ClearAllSoundSources", ConfirmClearAllSoundSources},
};

namespace {

bool ReadEditorMode() {
    // An empty value or "0" does not switch the mode off; it falls through to the setting, which
    // can still switch it on.
    if (const char* value = std::getenv(kEditorModeVariable)) {
        if (value[0] != '\0' && std::strcmp(value, "0") != 0) {
            return true;
        }
    }
    const auto setting =
        platform::system::Settings().ReadValue(kEditorSettingsKey, kEditorModeValue);
    return setting.has_value() && platform::system::ParseSettingNumber(*setting) == 1u;
}

// Ends with 1 for Yes and 0 for No or Cancel, the result that RunEditorDialog hands to
// ConfirmClearAllSoundSources. At InitDialog wParam is not read as a command.
std::intptr_t ClearConfirmProc(dialog::DialogHandle d, dialog::DialogMessage message,
                               std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog ||
        dialog::CommandNotification(wParam) != dialog::kNotifyClicked) {
        return 0;
    }
    switch (dialog::CommandControl(wParam)) {
    case resources::kClearConfirmYes:
        dialog::EndDialog(d, 1);
        return 1;
    case resources::kClearConfirmNo:
    case dialog::kIdCancel:
        dialog::EndDialog(d, 0);
        return 1;
    default:
        return 0;
    }
}

} // namespace

bool IsEditorMode() {
    if (EditorMode < 0) {
        EditorMode = ReadEditorMode() ? 1 : 0;
    }
    return EditorMode == 1;
}

bool HandleEditorKey(int keyCode) {
    // A second dialog could overwrite the WavList and EditedRecordIndex that the open one still
    // uses, so keys are refused while one runs.
    if (dialog::IsDialogRunning() || !IsEditorMode()) {
        return false;
    }
    for (const EditorKey& key : kEditorKeys) {
        if (key.keyCode == keyCode) {
            key.command();
            return true;
        }
    }
    return false;
}

void DrawEditorScene() {
    if (IsEditorMode()) {
        DrawPickedBounds();
    }
}

const char* EditorTitle() {
    // Static so that the pointer outlives the call; it holds until the next call rebuilds the
    // text.
    static std::string title;
    title = IsEditorMode() ? std::string(" Design ") + CurrentDesignName : std::string();
    return title.c_str();
}

void ConfirmClearAllSoundSources() {
    // The test is for 1 exactly, since a dialog that cannot run answers -1 and must not clear.
    if (RunEditorDialog(resources::kClearConfirmDialog, ClearConfirmProc) == 1) {
        ClearAllSoundSources();
    }
}

void InstallEditorHooks() {
    EditorKeyHook = HandleEditorKey;
    EditorMouseHook = HandlePickMouse;
    EditorStepHook = ApplyPickDrag;
    EditorDrawHook = DrawEditorScene;
    EditorTitleHook = EditorTitle;
    EditorForgetClumpHook = ForgetPickedClump;
}
