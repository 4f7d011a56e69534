/*
 * Saves the whole sound design under a typed name, and reloads the current one into the running
 * scene; both entry points first set the two WAV folders to the same defaults.
 */
#include "editor/SaveDialog.h"

#include "editor/EditorCommon.h"
#include "game/DesignFiles.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "resources/EditorControls.h"

#include <string>

namespace dialog = platform::dialog;

namespace {

constexpr int kNameChars = 49;

void SetDefaultFolders() {
    CopyField(WavFolder, kWavFolderChars, "UMV\\Wave\\");
    CopyField(WetWavFolder, kWetWavFolderChars, "UMV\\Wave\\wet\\");
}

} // namespace

void OpenSaveDialog() {
    SetDefaultFolders();
    RunEditorDialog(resources::kSaveDialog, SaveDialogProc);
}

void InitSaveDialog(dialog::DialogHandle d) {
    (void)d;
}

std::intptr_t SaveDialogProc(dialog::DialogHandle d, dialog::DialogMessage message,
                             std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog) {
        InitSaveDialog(d);
        return 0;
    }
    // Only commands with notification code 0 get through.
    if (dialog::CommandNotification(wParam) != 0) {
        return 0;
    }
    switch (dialog::CommandControl(wParam)) {
    case kSaveSave:
        // SaveSoundDesign takes no argument, so the name must be in DesignName before the call.
        // Cancel leaves DesignName untouched.
        ReadText(d, kSaveName, kNameChars, DesignName, kDesignNameChars);
        SaveSoundDesign();
        dialog::EndDialog(d, 0);
        return 1;
    case kSaveCancel:
        dialog::EndDialog(d, 0);
        return 1;
    default:
        return 0;
    }
}

void LoadDefaultSoundDesign() {
    SetDefaultFolders();
    dialog::ShowWaitCursor(true);
    // The design last saved or loaded in this run, which the reader may rename no further.
    char design[kDesignNameChars];
    // The title and the load both work from this copy, so they agree on the name even if
    // CurrentDesignName changes during the load.
    CopyField(design, kDesignNameChars, CurrentDesignName);
    // The reload holds the game for a while; the title says what it reads meanwhile.
    const std::string title = std::string("Loading the design ") + design + " ...";
    SetAppWindowTitle(title.c_str());
    LoadSoundDesign(design);
    dialog::ShowWaitCursor(false);
    // Raised last, after LoadSoundDesign has returned.
    GameState[kGamePlayStarted] = 1;
}
