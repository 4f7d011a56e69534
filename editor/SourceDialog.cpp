/*
 * Edits the SoundSources record whose clump is the picked one, together with the sound in slot 0
 * of that clump. A maxDistance above 0 marks a source as set up, and until then only the WAV list
 * and Close have an effect. Choosing a WAV loads it, gives the source starting values and plays
 * it. After that the loop box and the volume act at once, distances and fades act on their apply
 * buttons, and the name and pickup settings are stored on Close. The functions at the end remove
 * the clumps of the walk world.
 */
#include "editor/SourceDialog.h"

#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "game/Camera.h"
#include "game/ClumpName.h"
#include "game/DesignFiles.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "resources/EditorControls.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace dialog = platform::dialog;

namespace {

// What choosing a WAV gives a source.
constexpr float kChosenMinDistance = 1.0f;
// Must stay above 0, because this value in the record is what makes the source count as set up.
constexpr float kChosenMaxDistance = 25.5f;
constexpr float kChosenRollOff = 0.5f;
constexpr float kChosenActiveDistance = 10.0f;
constexpr float kChosenFadeSeconds = 1.0f;
constexpr float kChosenVolume = 1.0f;
// Numbers are read as texts of at most this many characters.
constexpr int kNumberChars = 49;
constexpr int kNameChars = 63;

void SetTitle(dialog::DialogHandle d, const char* text) {
    char title[128];
    // Record 7 gives a title starting with "7 - ", so the user can see which record is being
    // edited.
    std::snprintf(title, sizeof title, "%i - %s ", EditedRecordIndex, text);
    dialog::SetDlgItemText(d, kSourceTitle, title);
}

void ShowDistances(dialog::DialogHandle d, const SoundSource& source) {
    dialog::SetDlgItemText(d, kSourceMinDistance, FormatTenths(source.minDistance));
    dialog::SetDlgItemText(d, kSourceMaxDistance, FormatTenths(source.maxDistance));
    dialog::SetDlgItemText(d, kSourceRollOff, FormatTenths(source.rollOff));
}

void ShowActive(dialog::DialogHandle d, const SoundSource& source) {
    dialog::SetDlgItemText(d, kSourceActiveDistance, FormatTenths(source.activeDistance));
    dialog::SetDlgItemText(d, kSourceFadeIn, FormatTenths(source.fadeInTime));
    dialog::SetDlgItemText(d, kSourceFadeOut, FormatTenths(source.fadeOutTime));
}

// Turns the chosen WAV into a complete, playing source, replacing the distances, fades and volume
// set before. Without a path nothing changes.
void ChooseWav(dialog::DialogHandle d, SoundSource& source) {
    const char* path = SelectedWavPath(d, kSourceWavList);
    if (path == nullptr) {
        return;
    }
    platform::scene::Clump* clump = source.clump;
    // Only a source that was set up before has its slot stopped and discarded; the test has to
    // come before maxDistance is assigned below.
    if (source.maxDistance > 0.0f) {
        StopSlotSound(clump, 0);
        DiscardSlotSound(clump, 0);
    }
    LoadSlotSound(clump, 0, path);
    // The clump's name carries the WAV path. InitSourceDialog uses it to find the list entry, and
    // takes a missing name to mean that the source has no data yet.
    SetClumpName(clump, path);
    SetSlotDistance(clump, 0, kChosenMinDistance, kChosenMaxDistance, kChosenRollOff);
    source.maxDistance = kChosenMaxDistance;
    source.activeDistance = kChosenActiveDistance;
    source.fadeInTime = kChosenFadeSeconds;
    source.fadeOutTime = kChosenFadeSeconds;
    source.targetVolume = kChosenVolume;
    dialog::CheckDlgButton(d, kSourceLoop, true);
    SetSliderAndLabel(d, kSourceVolume, kSourceVolumeText, 100);
    ShowActive(d, source);
    // Has to stand between SetSlotDistance and ShowDistances, which shows the record. The minimum
    // distance and roll-off are not assigned to the record directly in this function.
    ReadSourceDistance(EditedRecordIndex, 0);
    ShowDistances(d, source);
    // Started last, once the distances are in place; the 1 asks for looping and agrees with the
    // box ticked above.
    StartSlotSound(clump, 0, 1);
}

} // namespace

void OpenSourceDialog() {
    CopyField(WavFolder, kWavFolderChars, "UMV\\Wave\\");
    CopyField(WetWavFolder, kWetWavFolderChars, "UMV\\Wave\\wet\\");
    RunEditorDialog(resources::kSourceDialog, SourceDialogProc);
}

void InitSourceDialog(dialog::DialogHandle d) {
    const char* clumpName = GetClumpName(PickedClump);
    EditedRecordIndex = -1;
    for (int i = 0; i < kSoundSourceCount; ++i) {
        // A null pick matches nothing, even a record without a clump. The loop runs to the end, so
        // if two records shared a clump the later one would be edited.
        if (PickedClump != nullptr && SoundSources[i].clump == PickedClump) {
            EditedRecordIndex = i;
        }
    }
    if (EditedRecordIndex < 0) {
        ShowEditorMessage(kPickedSourceNotFoundText);
        dialog::EndDialog(d, 0);
        return;
    }
    SoundSource& source = SoundSources[EditedRecordIndex];
    ListWavFiles(d, {kSourceWavList});
    const int entry = FindWavEntry(clumpName);
    if (WavListCount >= 0) {
        // A path that is not in the list falls back to the first entry. That entry is then only
        // shown; ChooseWav loads a WAV on a selection change.
        dialog::SetComboSelection(d, kSourceWavList, entry >= 0 ? entry : 0);
    }
    dialog::SetDlgFocus(d, kSourceWavList);
    // A source without a WAV gets zeros and its name, and the function returns before asking slot
    // 0 for its loop state or distances.
    if (clumpName == nullptr) {
        SetSliderAndLabel(d, kSourceVolume, kSourceVolumeText, 0);
        for (int control : {kSourceMinDistance, kSourceMaxDistance, kSourceRollOff,
                            kSourceActiveDistance, kSourceFadeIn, kSourceFadeOut}) {
            dialog::SetDlgItemText(d, control, "0.0 ");
        }
        SetTitle(d, "Source not assigned any data yet. ");
        dialog::SetDlgItemText(d, kSourceName, source.name);
        return;
    }
    dialog::SetDlgItemText(d, kSourcePickupDistance, FormatTenths(source.pickupDistance));
    dialog::CheckDlgButton(d, kSourcePickup, source.pickupFlag != 0);
    SetSliderAndLabel(d, kSourceVolume, kSourceVolumeText, ValueToPosition(source.targetVolume));
    // The loop state is asked of the slot, while volume, fades and active distance come from the
    // record.
    dialog::CheckDlgButton(d, kSourceLoop, IsSlotLooping(source.clump, 0));
    ShowActive(d, source);
    ReadSourceDistance(EditedRecordIndex, 0);
    ShowDistances(d, source);
    dialog::SetDlgItemText(d, kSourceName, source.name);
    SetTitle(d, "Settings for sound source. ");
}

std::intptr_t SourceDialogProc(dialog::DialogHandle d, dialog::DialogMessage message,
                               std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog) {
        InitSourceDialog(d);
        return 0;
    }
    // After a failed search the index is -1, and this test keeps late commands from reaching
    // outside the table.
    if (EditedRecordIndex < 0 || EditedRecordIndex >= kSoundSourceCount) {
        return 0;
    }
    SoundSource& source = SoundSources[EditedRecordIndex];
    // Taken afresh for each message, so the other controls start working with the first message
    // after ChooseWav has set maxDistance.
    const bool setUp = source.maxDistance > 0.0f;
    const int notification = dialog::CommandNotification(wParam);
    const bool clicked = notification == dialog::kNotifyClicked;
    switch (dialog::CommandControl(wParam)) {
    case kSourceWavList:
        if (notification == dialog::kNotifySelectionChange) {
            ChooseWav(d, source);
        }
        return 1;
    case kSourceLoop:
        if (clicked && setUp) {
            // The loop mode is an argument of the start call, so changing it means stopping the
            // sound and starting it again.
            StopSlotSound(source.clump, 0);
            StartSlotSound(source.clump, 0, dialog::IsDlgButtonChecked(d, kSourceLoop) ? 1 : 0);
        }
        return 1;
    case kSourceVolume:
        if (setUp) {
            const int position = dialog::GetTrackbarPos(d, kSourceVolume);
            dialog::SetDlgItemText(d, kSourceVolumeText, FormatPosition(position));
            const float volume = PositionToValue(position);
            SetSlotVolume(PickedClump, 0, volume);
            source.targetVolume = volume;
        }
        return 1;
    case kSourceApplyDistances:
        if (clicked && setUp) {
            source.minDistance = ReadDecimal(d, kSourceMinDistance, kNumberChars);
            // Applying a maximum of 0 makes setUp false from the next message on, until a WAV is
            // chosen again.
            source.maxDistance = ReadDecimal(d, kSourceMaxDistance, kNumberChars);
            source.rollOff = ReadDecimal(d, kSourceRollOff, kNumberChars);
            SetSlotDistance(source.clump, 0, source.minDistance, source.maxDistance,
                            source.rollOff);
        }
        return 1;
    case kSourceApplyActive:
        if (clicked && setUp) {
            source.activeDistance = ReadDecimal(d, kSourceActiveDistance, kNumberChars);
            source.fadeInTime = ReadDecimal(d, kSourceFadeIn, kNumberChars);
            source.fadeOutTime = ReadDecimal(d, kSourceFadeOut, kNumberChars);
        }
        return 1;
    case kSourceClose:
        if (clicked) {
            // Stored even for a source without a WAV, since Close does not test setUp. The box
            // becomes exactly 1 or 0.
            source.pickupFlag = dialog::IsDlgButtonChecked(d, kSourcePickup) ? 1 : 0;
            ReadText(d, kSourceName, kNameChars, source.name, sizeof source.name);
            source.pickupDistance = ReadDecimal(d, kSourcePickupDistance, kNumberChars);
            dialog::EndDialog(d, 0);
        }
        return 1;
    default:
        return 0;
    }
}

void ClearAllSoundSources() {
    // Forgotten first, because the picked object may be among the clumps destroyed below; this
    // happens even without a walk world.
    PickedClump = nullptr;
    PickedAtomic = nullptr;
    if (WalkWorld == nullptr) {
        return;
    }
    // The visit must not run over the list it empties.
    const std::vector<platform::scene::Clump*> clumps = WalkWorld->GetClumps();
    // Every clump the walk world lists is destroyed, with no check that it belongs to a
    // SoundSources record.
    for (platform::scene::Clump* clump : clumps) {
        RemoveSoundSourceClump(clump, nullptr);
    }
}

platform::scene::Clump* RemoveSoundSourceClump(platform::scene::Clump* clump, void* data) {
    (void)data;
    DestroySceneClump(clump);
    // The pointer is handed back after the clump was destroyed, so a caller may not read through
    // it.
    return clump;
}
