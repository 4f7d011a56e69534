#pragma once
// The sound-source dialog (resource 106): the WAV of slot 0 of the picked object, its volume,
// its 3D distances, its active distance and fades, looping, a name and the pickup fields. Every
// change but the name and the pickup fields acts on the running scene at once. Also the
// clear-all command, which removes every clump of the walk world.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"
#include "platform/scene/Clump.h"
#include "resources/EditorControls.h"

// The control numbers of dialog 106, as its template names them.
using enum resources::SourceDialogControls;

inline constexpr char kPickedSourceNotFoundText[] =
    "Picked source not found in memory, perhaps you picked the wrong type ?";

// Sets WavFolder to "UMV\Wave\" and WetWavFolder to "UMV\Wave\wet\" and runs dialog 106.
void OpenSourceDialog();
std::intptr_t SourceDialogProc(platform::dialog::DialogHandle dialog,
                               platform::dialog::DialogMessage message, std::uintptr_t wParam,
                               std::intptr_t lParam);
void InitSourceDialog(platform::dialog::DialogHandle dialog);

// Clears the pick and takes every clump of the walk world out of the scene (DestroySceneClump:
// its sounds stopped and released, the records that used it emptied of it).
void ClearAllSoundSources();
// The per-clump step of ClearAllSoundSources; answers the clump.
platform::scene::Clump* RemoveSoundSourceClump(platform::scene::Clump* clump, void* data);
