#pragma once
// The footstep dialogs: the player-sound dialog (resource 112) sets up the footstep sound set
// whose speaker is the picked object and builds its two pair buffers (left step slot 0, right
// step slot 1); the step-volume dialog (resource 120) sets the four step volumes of the first
// set, which every footstep uses.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"

enum PlayerSoundDialogControls : int {
    kStepLeftMonoList = 1040,
    kStepLeftStereoList = 1002,
    kStepRightMonoList = 1001,
    kStepRightStereoList = 1003,
    kStepMinDistance = 1015,
    kStepMaxDistance = 1014,
    kStepRollOff = 1016,
    kStepLeft2D = 1010,
    kStepLeft3D = 1011,
    kStepRight2D = 1012,
    kStepRight3D = 1013,
    kStepSetName = 1032,
    kStepUnused = 1043,
    kStepOk = 1042,
};

enum StepVolumeDialogControls : int {
    kVolumeLeft2D = 1010,
    kVolumeLeft3D = 1129,
    kVolumeRight2D = 1130,
    kVolumeRight3D = 1131,
    kVolumeLeft2DText = 1133,
    kVolumeLeft3DText = 1134,
    kVolumeRight2DText = 1135,
    kVolumeRight3DText = 1136,
    kVolumeOk = 1132,
};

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
