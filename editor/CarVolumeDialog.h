#pragma once
// The car-volume dialog (resource 115): three trackbars that set the target volumes of the cars
// of Car records 0, 1 and 2 at once.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"
#include "resources/EditorControls.h"

// The control numbers of dialog 115, as its template names them.
using enum resources::CarVolumeDialogControls;
using resources::kEditedCars;

void OpenCarVolumeDialog();
std::intptr_t CarVolumeDialogProc(platform::dialog::DialogHandle dialog,
                                  platform::dialog::DialogMessage message, std::uintptr_t wParam,
                                  std::intptr_t lParam);
void InitCarVolumeDialog(platform::dialog::DialogHandle dialog);
