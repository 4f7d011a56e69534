#pragma once
// The reverb-pair dialog (resource 116): the two voices of the reverb pair whose speaker is the
// picked object, each a dry (3D) and a wet (2D) WAV with maximum levels, distances and diffuse
// ratio, plus the pair's zone distance and fades. OK builds (or rebuilds) the pair's buffer in
// slot 0 of its first speaker.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"
#include "resources/EditorControls.h"

// The control numbers of dialog 116, as its template names them.
using enum resources::ReverbPairDialogControls;

inline constexpr char kPickedPairNotFoundText[] =
    "Picked source not found in memory, perhaps you picked the wrong type or none at all ?";

// Sets WavFolder to "UMV\Wave\EA\" and runs dialog 116.
void OpenReverbPairDialog();
std::intptr_t ReverbPairDialogProc(platform::dialog::DialogHandle dialog,
                                   platform::dialog::DialogMessage message, std::uintptr_t wParam,
                                   std::intptr_t lParam);
void InitReverbPairDialog(platform::dialog::DialogHandle dialog);
