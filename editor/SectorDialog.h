#pragma once
// The sector dialog (resource 113): the name of one sector, the four ambience channels of its
// sector speaker (WAV, volume, fades) and its two ban lists, edited in the live records; sector
// number n edits SectorSettings record n - 1.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"

enum SectorDialogControls : int {
    kSectorList = 1041,
    kSectorName = 1014,
    kSectorWavList = 1097,
    kSectorVolume = 1010,
    kSectorVolumeText = 1101,
    kSectorFadeIn = 1016,
    kSectorFadeOut = 1015,
    kSectorChannel0 = 1044, // 1044 to 1047: channels 0 to 3
    kSectorApplyBuffer = 1102,
    kSectorSourceBan0 = 1049, // 1049 to 1088: sources 0 to 39
    kSectorOk = 1099,
    kSectorApplyBans = 1100,
};
constexpr int kSectorShownSourceBans = 40;
constexpr int kSectorShownPairBans = 12;
// The pair ban boxes of entries 0 to 11.
constexpr int kSectorPairBanBoxes[kSectorShownPairBans] = {1089, 1090, 1091, 1092, 1093, 1094,
                                                           1095, 1096, 1098, 1103, 1104, 1105};
constexpr int kSectorListedSectors = 49;

inline constexpr char kNoChannelCheckedText[] = "ERROR! save all work and repport this!.";

// Sets WavFolder to "UMV\Wave\sector\" and runs dialog 113.
void OpenSectorDialog();
std::intptr_t SectorDialogProc(platform::dialog::DialogHandle dialog,
                               platform::dialog::DialogMessage message, std::uintptr_t wParam,
                               std::intptr_t lParam);
void InitSectorDialog(platform::dialog::DialogHandle dialog);
// Shows the record of the selected sector with channel 0 selected; nothing without a selection.
void FillSectorDialog(platform::dialog::DialogHandle dialog);
