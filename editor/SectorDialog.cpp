/*
 * Edits the live SectorSettings records: the position in the sector list picks the record, and the
 * checked radio button picks one of its channels, whose number is also the speaker's slot number.
 * Choosing a WAV loads and starts it at once, and the volume trackbar writes straight to the
 * record. Fades, the sector name and the bans are stored only by their buttons. Changing the
 * sector or channel refills the controls from the record.
 */
#include "editor/SectorDialog.h"

#include "editor/EditorCommon.h"
#include "game/DesignFiles.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "resources/EditorControls.h"

#include <cstdio>

namespace dialog = platform::dialog;

namespace {

constexpr int kNameChars = 63;
// The fades are read as three characters: one decimal only below 10 s.
constexpr int kFadeChars = 3;

// The list position is the record index: the first entry, shown as 1, gives Sectors[0]. With no
// selection the result is null, which callers must test.
SectorSettings* SelectedSector(dialog::DialogHandle d) {
    const int item = dialog::GetComboSelection(d, kSectorList);
    return item < 0 || item >= kSectorCount ? nullptr : &Sectors[item];
}

// The channel of the checked radio button, or -1.
int SelectedChannel(dialog::DialogHandle d) {
    // Relies on the radio buttons having consecutive control numbers from kSectorChannel0 upwards.
    for (int c = 0; c < kSectorChannels; ++c) {
        if (dialog::IsDlgButtonChecked(d, kSectorChannel0 + c)) {
            return c;
        }
    }
    return -1;
}

// A fade of exactly 0 is shown as 4 s.
std::string FormatFade(float seconds) {
    // This changes more than the display: StoreFades reads the text back, so pressing OK on an
    // untouched fade of 0 stores 4.
    return seconds == 0.0f ? std::string("4.0 ") : FormatTenths(seconds);
}

void ShowChannel(dialog::DialogHandle d, const SectorSettings& sector, int c) {
    dialog::SetDlgItemText(d, kSectorFadeIn, FormatFade(sector.fadeTime[c][kFadeIn]));
    dialog::SetDlgItemText(d, kSectorFadeOut, FormatFade(sector.fadeTime[c][kFadeOut]));
}

// The list's own prefix search from the second entry round to the first; a channel without a
// WAV selects nothing.
void SelectChannelWav(dialog::DialogHandle d, const SectorSettings& sector, int c) {
    const char* name = sector.channelWav[c];
    const int item = name[0] == '\0' ? -1 : dialog::FindComboPrefix(d, kSectorWavList, 0, name);
    dialog::SetComboSelection(d, kSectorWavList, item);
}

// Stores the checked channel only. Fades typed for one channel have to be stored before another is
// clicked, since ShowChannel then overwrites both fields.
void StoreFades(dialog::DialogHandle d, SectorSettings& sector) {
    const int c = SelectedChannel(d);
    if (c < 0) {
        return;
    }
    // With three characters "9.5" is read whole, while "12.5" is cut to "12." and stored as 12.
    sector.fadeTime[c][kFadeIn] = ReadDecimal(d, kSectorFadeIn, kFadeChars);
    sector.fadeTime[c][kFadeOut] = ReadDecimal(d, kSectorFadeOut, kFadeChars);
}

// Replaces the WAV of the checked channel and plays it at once. Without a path or a checked
// channel it returns before touching the record or the speaker.
void ChooseChannelWav(dialog::DialogHandle d, SectorSettings& sector) {
    const char* path = SelectedWavPath(d, kSectorWavList);
    if (path == nullptr) {
        return;
    }
    const int c = SelectedChannel(d);
    if (c < 0) {
        ShowEditorMessage(kNoChannelCheckedText);
        return;
    }
    platform::scene::Clump* speaker = sector.clump;
    // Either sign is enough, the record's flag or a sounding slot: the old sound is stopped and
    // released before the new one is loaded into the same slot.
    if (sector.enabled[c] != 0 || IsSlotSounding(speaker, c)) {
        StopSlotSoundUnchecked(speaker, c);
        ReleaseSlotSound(speaker, c);
    }
    // Also opens the volume trackbar for this channel, which stores its value only while this flag
    // is set.
    sector.enabled[c] = 1;
    LoadSectorChannel(speaker, c, path);
    CopyField(sector.channelWav[c], sizeof sector.channelWav[c], path);
    // The volume comes from the record, so changing the WAV keeps the channel's level. It is set
    // before the start so that the sound does not begin at another one.
    SetSlotVolumeUnchecked(speaker, c, sector.targetVolume[c]);
    StartSlotSoundAndCommit(speaker, c, 1);
}

} // namespace

void OpenSectorDialog() {
    CopyField(WavFolder, kWavFolderChars, "UMV\\Wave\\sector\\");
    RunEditorDialog(resources::kSectorDialog, SectorDialogProc);
}

void InitSectorDialog(dialog::DialogHandle d) {
    dialog::CheckDlgButton(d, kSectorChannel0, true);
    for (int n = 1; n <= kSectorListedSectors; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "%i %s", n, " ");
        const int item = dialog::AddComboItem(d, kSectorList, text);
        // SelectedSector goes by position and not by this number, so the entries must stay in
        // numeric order. Sorted as text, 10 would come before 2 and the wrong record would be
        // edited.
        dialog::SetComboItemData(d, kSectorList, item, n);
    }
    // The list counts from 0, so sector 7 selects entry 6. Outside the listed sectors nothing is
    // selected here, and FillSectorDialog at the end then returns without showing a record.
    if (CurrentSector >= 1 && CurrentSector <= kSectorListedSectors) {
        dialog::SetComboSelection(d, kSectorList, CurrentSector - 1);
    }
    ListWavFiles(d, {kSectorWavList});
    for (int i = 0; i < kSectorShownSourceBans; ++i) {
        dialog::SetDlgItemText(d, kSectorSourceBan0 + i, SoundSources[i].name);
    }
    for (int i = 0; i < kReverbPairCount; ++i) {
        dialog::SetDlgItemText(d, kSectorPairBanBoxes[i], ReverbPairs[i].name);
    }
    FillSectorDialog(d);
}

void FillSectorDialog(dialog::DialogHandle d) {
    const SectorSettings* sector = SelectedSector(d);
    if (sector == nullptr) {
        return;
    }
    for (int c = 0; c < kSectorChannels; ++c) {
        // Each button is set explicitly, so a channel checked for the previous sector is cleared.
        // SelectedChannel takes the first checked button and needs exactly one.
        dialog::CheckDlgButton(d, kSectorChannel0 + c, c == 0);
    }
    SelectChannelWav(d, *sector, 0);
    char name[sizeof sector->name + 8];
    std::snprintf(name, sizeof name, "%s %s", sector->name, " ");
    dialog::SetDlgItemText(d, kSectorName, name);
    SetSliderAndLabel(d, kSectorVolume, kSectorVolumeText,
                      ValueToPosition(sector->targetVolume[0]));
    ShowChannel(d, *sector, 0);
    for (int i = 0; i < kSectorShownSourceBans; ++i) {
        dialog::CheckDlgButton(d, kSectorSourceBan0 + i, sector->sourceBans[i] != 0);
    }
    for (int i = 0; i < kSectorShownPairBans; ++i) {
        dialog::CheckDlgButton(d, kSectorPairBanBoxes[i], sector->pairBans[i] != 0);
    }
}

std::intptr_t SectorDialogProc(dialog::DialogHandle d, dialog::DialogMessage message,
                               std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog) {
        InitSectorDialog(d);
        return 0;
    }
    const int control = dialog::CommandControl(wParam);
    const int notification = dialog::CommandNotification(wParam);
    const bool clicked = notification == dialog::kNotifyClicked;
    SectorSettings* sector = SelectedSector(d);
    // The distance from the first radio button is the channel: kSectorChannel0 + 2 edits channel
    // 2.
    if (control >= kSectorChannel0 && control < kSectorChannel0 + kSectorChannels) {
        if (clicked && sector != nullptr) {
            const int c = control - kSectorChannel0;
            dialog::CheckDlgButton(d, control, true);
            ShowChannel(d, *sector, c);
            SelectChannelWav(d, *sector, c);
            SetSliderAndLabel(d, kSectorVolume, kSectorVolumeText,
                              ValueToPosition(sector->targetVolume[c]));
        }
        return 1;
    }
    switch (control) {
    case kSectorList:
        if (notification == dialog::kNotifySelectionChange && sector != nullptr) {
            FillSectorDialog(d);
        }
        return 1;
    case kSectorWavList:
        if (notification == dialog::kNotifySelectionChange && sector != nullptr) {
            ChooseChannelWav(d, *sector);
        }
        return 1;
    case kSectorVolume:
        if (sector != nullptr) {
            const int position = dialog::GetTrackbarPos(d, kSectorVolume);
            dialog::SetDlgItemText(d, kSectorVolumeText, FormatPosition(position));
            const int c = SelectedChannel(d);
            // The label follows the trackbar in any case, but the record changes only for a
            // channel that is enabled. The slot's own volume is not set here.
            if (c >= 0 && sector->enabled[c] != 0) {
                sector->targetVolume[c] = PositionToValue(position);
            }
        }
        return 1;
    case kSectorApplyBuffer:
        if (clicked && sector != nullptr) {
            // The name is stored by this button alone; OK stores just the fades.
            ReadText(d, kSectorName, kNameChars, sector->name, sizeof sector->name);
            StoreFades(d, *sector);
        }
        return 1;
    case kSectorOk:
        // Outside every sector there is nothing to store, and OK only closes.
        if (clicked) {
            if (sector != nullptr) {
                StoreFades(d, *sector);
            }
            dialog::EndDialog(d, 0);
        }
        return 1;
    case kSectorApplyBans:
        if (clicked && sector != nullptr) {
            // Only the bans that have a box are written; entries beyond the shown ones keep their
            // values.
            for (int i = 0; i < kSectorShownSourceBans; ++i) {
                sector->sourceBans[i] = dialog::IsDlgButtonChecked(d, kSectorSourceBan0 + i);
            }
            for (int i = 0; i < kSectorShownPairBans; ++i) {
                sector->pairBans[i] = dialog::IsDlgButtonChecked(d, kSectorPairBanBoxes[i]);
            }
        }
        return 0;
    default:
        return 0;
    }
}
