#pragma once
// The footstep dialogs: the player-sound dialog (resource 112) sets up the footstep sound set
// whose speaker is the picked object and builds its two pair buffers (left step slot 0, right
// step slot 1); the step-volume dialog (resource 120) sets the four step volumes of the first
// set, which every footstep uses.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"
#include "resources/EditorControls.h"

// The control numbers of dialogs 112 and 120, as their templates name them.
using enum resources::PlayerSoundDialogControls;
using enum resources::StepVolumeDialogControls;

inline constexpr char kWavsNotChosenText[] = "Some filenames was not choosen correctly!";

// Sets WavFolder to "UMV\Wave\EA\" and WetWavFolder to "UMV\Wave\wet\EA\" and runs dialog 112.
void OpenPlayerSoundDialog();
std::intptr_t PlayerSoundDialogProc(platform::dialog::DialogHandle dialog,
                                    platform::dialog::DialogMessage message, std::uintptr_t wParam,
                                    std::intptr_t lParam);
void InitPlayerSoundDialog(platform::dialog::DialogHandle dialog);

// Runs dialog 120.
void OpenStepVolumeDialog();
std::intptr_t StepVolumeDialogProc(platform::dialog::DialogHandle dialog,
                                   platform::dialog::DialogMessage message, std::uintptr_t wParam,
                                   std::intptr_t lParam);
void InitStepVolumeDialog(platform::dialog::DialogHandle dialog);
