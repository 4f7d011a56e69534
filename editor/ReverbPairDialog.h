#pragma once
// The reverb-pair dialog (resource 116): the two voices of the reverb pair whose speaker is the
// picked object, each a dry (3D) and a wet (2D) WAV with maximum levels, distances and diffuse
// ratio, plus the pair's zone distance and fades. OK builds (or rebuilds) the pair's buffer in
// slot 0 of its first speaker.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"

enum ReverbPairDialogControls : int {
    kPairWet1List = 1113,
    kPairDry1List = 1098,
    kPairWet2List = 1099,
    kPairDry2List = 1100,
    kPairName = 1111,
    kPairMax2D1 = 1010,
    kPairMax3D1 = 1011,
    kPairMax2D2 = 1013,
    kPairMax3D2 = 1020,
    kPairMax2D1Text = 1122,
    kPairMax3D1Text = 1123,
    kPairMax2D2Text = 1124,
    kPairMax3D2Text = 1125,
    kPairMin1 = 1014,
    kPairMax1 = 1015,
    kPairRollOff1 = 1016,
    kPairMin2 = 1024,
    kPairMax2 = 1025,
    kPairRollOff2 = 1026,
    kPairDiffuse1 = 1012,
    kPairDiffuse2 = 1021,
    kPairDiffuse1Text = 1126,
    kPairDiffuse2Text = 1127,
    kPairZoneDistance = 1019,
    kPairFadeIn = 1018,
    kPairFadeOut = 1017,
    kPairCancel = 1121,
    kPairOk = 1114,
};

inline constexpr char kPickedPairNotFoundText[] =
    "Picked source not found in memory, perhaps you picked the wrong type or none at all ?";

// Sets WavFolder to "UMV\Wave\EA\" and runs dialog 116.
void OpenReverbPairDialog();
std::intptr_t ReverbPairDialogProc(platform::dialog::DialogHandle dialog,
                                   platform::dialog::DialogMessage message, std::uintptr_t wParam,
                                   std::intptr_t lParam);
void InitReverbPairDialog(platform::dialog::DialogHandle dialog);
