#pragma once
// The car-volume dialog (resource 115): three trackbars that set the target volumes of the cars
// of Car records 0, 1 and 2 at once.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"

enum CarVolumeDialogControls : int {
    kCarVolume0 = 1010,     // 1010 to 1012: cars 0 to 2
    kCarVolumeText0 = 1104, // 1104 to 1106
    kCarVolumeOk = 1103,
};
constexpr int kEditedCars = 3;

void OpenCarVolumeDialog();
std::intptr_t CarVolumeDialogProc(platform::dialog::DialogHandle dialog,
                                  platform::dialog::DialogMessage message, std::uintptr_t wParam,
                                  std::intptr_t lParam);
void InitCarVolumeDialog(platform::dialog::DialogHandle dialog);
