/*
 * Carries car volumes between the Cars records and the dialog's trackbars. Opening fills each
 * trackbar and label from targetVolume; a trackbar command then writes the new value straight back
 * to its record, so OK only closes the dialog and has nothing left to store.
 */
#include "editor/CarVolumeDialog.h"

#include "editor/EditorCommon.h"
#include "game/records.h"
#include "resources/EditorControls.h"

namespace dialog = platform::dialog;

void OpenCarVolumeDialog() {
    RunEditorDialog(resources::kCarVolumeDialog, CarVolumeDialogProc);
}

void InitCarVolumeDialog(dialog::DialogHandle d) {
    for (int k = 0; k < kEditedCars; ++k) {
        SetSliderAndLabel(d, kCarVolume0 + k, kCarVolumeText0 + k,
                          ValueToPosition(Cars[k].targetVolume));
    }
}

std::intptr_t CarVolumeDialogProc(dialog::DialogHandle d, dialog::DialogMessage message,
                                  std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog) {
        InitCarVolumeDialog(d);
        return 0;
    }
    if (dialog::CommandNotification(wParam) != 0) {
        return 0;
    }
    const int control = dialog::CommandControl(wParam);
    // Trackbar and label numbers must each run consecutively in record order: control kCarVolume0
    // + 2 gives k = 2, hence label kCarVolumeText0 + 2 and Cars[2].
    if (control >= kCarVolume0 && control < kCarVolume0 + kEditedCars) {
        const int k = control - kCarVolume0;
        const int position = dialog::GetTrackbarPos(d, control);
        dialog::SetDlgItemText(d, kCarVolumeText0 + k, FormatPosition(position));
        Cars[k].targetVolume = PositionToValue(position);
        // Clears the flag of the moved car alone; the other cars keep theirs.
        DesignKeptOnDisk.carVolumes[k] = false;
        return 1;
    }
    if (control == kCarVolumeOk) {
        dialog::EndDialog(d, 0);
        return 1;
    }
    return 0;
}
