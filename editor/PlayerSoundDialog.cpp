/*
 * Runs two dialogs over PlayerSounds: one edits the set whose first speaker is the picked clump,
 * the other the four step volumes of set 0. Lists and trackbars write into the record as they
 * change, while distances, roll-off and name are read on OK, when the set's sound buffers are
 * rebuilt. That rebuild needs the set's four WAV flags. EditedRecordIndex, found at InitDialog,
 * links the first dialog's later messages to its record.
 */
#include "editor/PlayerSoundDialog.h"

#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "editor/SourceDialog.h"
#include "game/DesignFiles.h"
#include "game/FootstepSets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "resources/EditorControls.h"

namespace dialog = platform::dialog;

namespace {

constexpr int kNumberChars = 49;
constexpr int kSetNameChars = 31;

// The four lists, the WAV name each chooses and its WAV-chosen flag (the spare ints that follow
// the names, in the same order).
struct StepList {
    int control;
    char (PlayerSound::*path)[256];
    int flag;
};
constexpr StepList kStepLists[] = {
    {kStepLeftMonoList, &PlayerSound::leftMonoWav, 0},
    {kStepLeftStereoList, &PlayerSound::leftStereoWav, 1},
    {kStepRightMonoList, &PlayerSound::rightMonoWav, 2},
    {kStepRightStereoList, &PlayerSound::rightStereoWav, 3},
};

// The step volumes by trackbar, in the order left 2D, left 3D, right 2D, right 3D.
float PlayerSound::*const kStepVolumes[] = {
    &PlayerSound::stepVolumeLeft2D,
    &PlayerSound::stepVolumeLeft3D,
    &PlayerSound::stepVolumeRight2D,
    &PlayerSound::stepVolumeRight3D,
};
// Position i means the same volume here, in kStepVolumes, kVolumeSliders and kVolumeTexts, so a
// change of order has to be made in the four tables together.
constexpr int kStepSliders[] = {kStepLeft2D, kStepLeft3D, kStepRight2D, kStepRight3D};
constexpr int kVolumeSliders[] = {kVolumeLeft2D, kVolumeLeft3D, kVolumeRight2D, kVolumeRight3D};
constexpr int kVolumeTexts[] = {kVolumeLeft2DText, kVolumeLeft3DText, kVolumeRight2DText,
                                kVolumeRight3DText};

// The index of the control in the table, or -1.
template <std::size_t N> int IndexOf(const int (&controls)[N], int control) {
    for (std::size_t i = 0; i < N; ++i) {
        if (controls[i] == control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Builds a step buffer of the set anew from its four WAVs, with the voices that its steps play.
void BuildStepBuffer(platform::scene::Clump* speaker, const StepBuffer& buffer,
                     const PlayerSound& set) {
    // The buffer is created once, before the loop. A voice then gets its wave pair first, and the
    // volume, distance and ratio calls after it address that same slot and name.
    CreateSlotPairBuffer(speaker, buffer.slot);
    for (int voice = 0; voice < StepVoiceCount(buffer); ++voice) {
        const char* name = kStepVoiceNames[voice];
        const bool left = IsLeftFootVoice(voice);
        AddSlotWavePair(speaker, buffer.slot, left ? set.leftMonoWav : set.rightMonoWav,
                        left ? set.leftStereoWav : set.rightStereoWav, name);
        SetSlotPairVolumes(speaker, buffer.slot,
                           left ? set.stepVolumeLeft2D : set.stepVolumeRight2D,
                           left ? set.stepVolumeLeft3D : set.stepVolumeRight3D, name);
        SetSlotPairDistance(speaker, buffer.slot, name, set.minDistance, set.maxDistance,
                            set.rollOff);
        SetSlotPairDiffuseRatio(speaker, buffer.slot, kStepDiffuseRatio, name);
    }
}

void BuildStepSet(dialog::DialogHandle d, int record, PlayerSound& set) {
    // These numbers enter the record here and not while typing; text that is no number becomes 0.
    // The controls are read, so the build has to come before EndDialog.
    set.minDistance = ReadDecimal(d, kStepMinDistance, kNumberChars);
    set.maxDistance = ReadDecimal(d, kStepMaxDistance, kNumberChars);
    set.rollOff = ReadDecimal(d, kStepRollOff, kNumberChars);
    ReadText(d, kStepSetName, kSetNameChars, set.name, sizeof set.name);
    platform::scene::Clump* speaker = set.speakers[0].clump;
    // A footstep set's buffers of its own floor are built with the voices its steps play, so
    // that they go on sounding; a buffer of another floor on the same speaker (the gravel beside
    // the stairs) keeps its own sound.
    const StepFloor* floor = StepSetFloor(record);
    for (const StepBuffer& buffer : kStepBuffers) {
        // Floors are compared by address, so a buffer counts when its floor is the very object
        // that StepSetFloor answered, not one with equal contents. With a null floor no buffer
        // matches.
        if (buffer.record == record && &buffer.floor == floor) {
            BuildStepBuffer(speaker, buffer, set);
        }
    }
    if (floor != nullptr) {
        return;
    }
    // A set no step plays: its left step in slot 0 and its right step in slot 1.
    CreateSlotPairBuffer(speaker, 0);
    CreateSlotPairBuffer(speaker, 1);
    // Each foot gets a slot of its own with one voice named "0", and the volume and distance calls
    // below use the same name.
    AddSlotWavePair(speaker, 0, set.leftMonoWav, set.leftStereoWav, "0");
    AddSlotWavePair(speaker, 1, set.rightMonoWav, set.rightStereoWav, "0");
    SetSlotPairVolumes(speaker, 0, set.stepVolumeLeft2D, set.stepVolumeLeft3D, "0");
    SetSlotPairVolumes(speaker, 1, set.stepVolumeRight2D, set.stepVolumeRight3D, "0");
    for (int slot : {0, 1}) {
        SetSlotPairDistance(speaker, slot, "0", set.minDistance, set.maxDistance, set.rollOff);
    }
}

} // namespace

void OpenPlayerSoundDialog() {
    // The folder has to be set before the dialog runs, because ListWavFiles reads WavFolder during
    // InitDialog.
    CopyField(WavFolder, kWavFolderChars, "UMV\\Wave\\EA\\");
    CopyField(WetWavFolder, kWetWavFolderChars, "UMV\\Wave\\wet\\EA\\");
    RunEditorDialog(resources::kPlayerSoundDialog, PlayerSoundDialogProc);
}

void InitPlayerSoundDialog(dialog::DialogHandle d) {
    EditedRecordIndex = -1;
    for (int i = 0; i < kPlayerSoundCount; ++i) {
        // Without the null test, a record whose speaker is null would match when nothing is
        // picked. The loop runs on after a match, so the highest matching index stays.
        if (PickedClump != nullptr && PlayerSounds[i].speakers[0].clump == PickedClump) {
            EditedRecordIndex = i;
        }
    }
    if (EditedRecordIndex < 0) {
        ShowEditorMessage(kPickedSourceNotFoundText);
        // EditedRecordIndex stays -1, so messages that still arrive are turned away by the
        // procedure's range check.
        dialog::EndDialog(d, 0);
        return;
    }
    PlayerSound& set = PlayerSounds[EditedRecordIndex];
    ListWavFiles(
        d, {kStepLeftMonoList, kStepLeftStereoList, kStepRightMonoList, kStepRightStereoList});
    for (const StepList& list : kStepLists) {
        // The lookup needs the WavList that ListWavFiles has just filled. A stored path found
        // there counts as chosen, so a set can be confirmed without choosing its WAVs again; one
        // not found leaves its flag as it was.
        const int entry = FindWavEntry(set.*list.path);
        if (entry >= 0) {
            dialog::SetComboSelection(d, list.control, entry);
            set.spare[list.flag] = 1;
        }
    }
    const bool anyChosen =
        set.spare[0] != 0 || set.spare[1] != 0 || set.spare[2] != 0 || set.spare[3] != 0;
    // The zeros here and the default distances below are display values. The record keeps its
    // volumes until a trackbar moves, whereas the three texts are taken over on OK.
    for (int i = 0; i < 4; ++i) {
        dialog::SetTrackbarPos(d, kStepSliders[i],
                               anyChosen ? ValueToPosition(set.*kStepVolumes[i]) : 0);
    }
    if (anyChosen) {
        dialog::SetDlgItemText(d, kStepMinDistance, FormatTenths(set.minDistance));
        dialog::SetDlgItemText(d, kStepMaxDistance, FormatTenths(set.maxDistance));
        dialog::SetDlgItemText(d, kStepRollOff, FormatTenths(set.rollOff));
    } else {
        dialog::SetDlgItemText(d, kStepMinDistance, "1.0 ");
        dialog::SetDlgItemText(d, kStepMaxDistance, "10.0 ");
        dialog::SetDlgItemText(d, kStepRollOff, "5.0 ");
    }
    dialog::SetDlgItemText(d, kStepSetName, set.name);
}

std::intptr_t PlayerSoundDialogProc(dialog::DialogHandle d, dialog::DialogMessage message,
                                    std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog) {
        InitPlayerSoundDialog(d);
        return 0;
    }
    if (EditedRecordIndex < 0 || EditedRecordIndex >= kPlayerSoundCount) {
        return 0;
    }
    PlayerSound& set = PlayerSounds[EditedRecordIndex];
    const int control = dialog::CommandControl(wParam);
    const int notification = dialog::CommandNotification(wParam);
    for (const StepList& list : kStepLists) {
        if (control != list.control) {
            continue;
        }
        if (notification != dialog::kNotifySelectionChange) {
            return 0;
        }
        // The path goes into the record at once, not on OK. A missing selection changes nothing
        // but still counts as handled.
        if (const char* path = SelectedWavPath(d, control)) {
            CopyField(set.*list.path, sizeof(set.*list.path), path);
            set.spare[list.flag] = 1;
            DesignKeptOnDisk.playerSounds[EditedRecordIndex] = false;
        }
        return 1;
    }
    if (notification != 0) {
        return 0;
    }
    if (const int slider = IndexOf(kStepSliders, control); slider >= 0) {
        // Position 53 is stored as 0.53, and ValueToPosition brings it back to 53 at the next
        // opening.
        set.*kStepVolumes[slider] = PositionToValue(dialog::GetTrackbarPos(d, control));
        DesignKeptOnDisk.playerSounds[EditedRecordIndex] = false;
        return 1;
    }
    if (control != kStepOk) {
        return 0;
    }
    // One missing WAV refuses the build and clears the flags. The paths already written stay, and
    // the next InitDialog sets the flags again for those it finds in the listing.
    if (set.spare[0] == 0 || set.spare[1] == 0 || set.spare[2] == 0 || set.spare[3] == 0) {
        for (int& flag : set.spare) {
            flag = 0;
        }
        ShowEditorMessage(kWavsNotChosenText);
        dialog::EndDialog(d, 0);
        return 1;
    }
    BuildStepSet(d, EditedRecordIndex, set);
    DesignKeptOnDisk.playerSounds[EditedRecordIndex] = false;
    dialog::EndDialog(d, 0);
    return 1;
}

void OpenStepVolumeDialog() {
    RunEditorDialog(resources::kStepVolumeDialog, StepVolumeDialogProc);
}

void InitStepVolumeDialog(dialog::DialogHandle d) {
    // Set 0 alone supplies and receives these volumes, so no picked object is needed.
    for (int i = 0; i < 4; ++i) {
        SetSliderAndLabel(d, kVolumeSliders[i], kVolumeTexts[i],
                          ValueToPosition(PlayerSounds[0].*kStepVolumes[i]));
    }
}

std::intptr_t StepVolumeDialogProc(dialog::DialogHandle d, dialog::DialogMessage message,
                                   std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog) {
        InitStepVolumeDialog(d);
        return 0;
    }
    if (dialog::CommandNotification(wParam) != 0) {
        return 0;
    }
    const int control = dialog::CommandControl(wParam);
    if (const int slider = IndexOf(kVolumeSliders, control); slider >= 0) {
        // Read once so that the stored value and the label agree: 45 gives 0.45 and "45 ".
        const int position = dialog::GetTrackbarPos(d, control);
        PlayerSounds[0].*kStepVolumes[slider] = PositionToValue(position);
        DesignKeptOnDisk.stepVolumes = false;
        dialog::SetDlgItemText(d, kVolumeTexts[slider], FormatPosition(position));
        return 1;
    }
    if (control != kVolumeOk) {
        return 0;
    }
    // The volumes were stored when the trackbars moved, so OK has just the slot 0 sound "1" of
    // these three sets to stop before closing.
    for (int record : {0, 2, 3}) {
        StopSlotSoundAndCommit(PlayerSounds[record].speakers[0].clump, 0, "1");
    }
    dialog::EndDialog(d, 0);
    return 1;
}
