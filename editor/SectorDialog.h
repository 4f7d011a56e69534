#pragma once
// The sector dialog (resource 113): the name of one sector, the four ambience channels of its
// sector speaker (WAV, volume, fades) and its two ban lists, edited in the live records; sector
// number n edits SectorSettings record n - 1.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"
#include "resources/EditorControls.h"

// The control numbers of dialog 113, as its template names them.
using enum resources::SectorDialogControls;
using resources::kSectorPairBanBoxes;
using resources::kSectorShownPairBans;
using resources::kSectorShownSourceBans;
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
