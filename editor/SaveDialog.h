#pragma once
// Saving and reloading a whole sound design: the Save dialog (resource 108) asks for a design
// name and writes the six design files of that name; the reload reads the current design (the
// one last saved or loaded in this run) back into the running scene.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"
#include "resources/EditorControls.h"

// The control numbers of dialog 108, as its template names them.
using enum resources::SaveDialogControls;

// Sets WavFolder to "UMV\Wave\" and WetWavFolder to "UMV\Wave\wet\" and runs dialog 108.
void OpenSaveDialog();
std::intptr_t SaveDialogProc(platform::dialog::DialogHandle dialog,
                             platform::dialog::DialogMessage message, std::uintptr_t wParam,
                             std::intptr_t lParam);
// Does nothing.
void InitSaveDialog(platform::dialog::DialogHandle dialog);

// Reads the current design (CurrentDesignName: the one last saved or loaded in this run,
// "ambe_2.umv" until then; reverb pairs, sectors, pickups, sound sources) into the live tables
// under the wait cursor, then lets the game update run from the next frame.
void LoadDefaultSoundDesign();
