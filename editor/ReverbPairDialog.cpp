/*
 * Edits one ReverbPairs record and keeps the sound buffer in slot 0 of the pair's first clump in
 * step with it. Initialisation turns the picked clump into EditedRecordIndex, and the message
 * handler uses that index for the commands that follow. Trackbar moves reach the record and the
 * sound at once, but only when the pair already has a buffer; names, distances, fades and WAV
 * choices wait for OK. OK reads the controls, builds or rebuilds the buffer and starts both voices
 * silent. Cancel destroys the clumps of a pair that has no buffer yet.
 */
#include "editor/ReverbPairDialog.h"

#include "editor/EditorCommon.h"
#include "editor/Picking.h"
#include "game/DesignFiles.h"
#include "game/SceneAssets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "resources/EditorControls.h"

#include <cstdio>

namespace dialog = platform::dialog;

namespace {

// A voice "1" maximum 2D level of -1 marks a pair whose sound was never set up.
constexpr float kNeverSetUp = -1.0f;
constexpr int kNumberChars = 63;
constexpr int kNameChars = 63;

// The precision in "%0.01f" is one decimal, so 12.34 gives "12.3". 64 bytes hold even the largest
// float, which has 39 digits before the point.
std::string FormatPairNumber(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.01f", static_cast<double>(value));
    return text;
}

// The four lists and the record field each chooses.
struct PairList {
    int control;
    // Points to a whole 256-byte array field, not to a char, so sizeof(pair.*path) gives the true
    // field size when a path is copied.
    char (ReverbPair::*path)[256];
};
// Initialisation selects entries and OK stores paths through this one table, so a list cannot be
// shown from one field and saved to another.
constexpr PairList kPairLists[] = {
    {kPairWet1List, &ReverbPair::voice1WetWav},
    {kPairDry1List, &ReverbPair::voice1DryWav},
    {kPairWet2List, &ReverbPair::voice2WetWav},
    {kPairDry2List, &ReverbPair::voice2DryWav},
};

// Each voice's trackbars and the record fields they set.
struct PairVoice {
    // The tag that picks the voice in the slot calls; it must equal the tags BuildPairVoices
    // passes to AddSlotWavePair.
    const char* name;
    int max2D;
    int max3D;
    int diffuse;
    float ReverbPair::*max2DValue;
    float ReverbPair::*max3DValue;
    float ReverbPair::*ratio;
};
constexpr PairVoice kPairVoices[] = {
    {"1", kPairMax2D1, kPairMax3D1, kPairDiffuse1, &ReverbPair::voice1Max2D,
     &ReverbPair::voice1Max3D, &ReverbPair::voice1DiffuseRatio},
    {"2", kPairMax2D2, kPairMax3D2, kPairDiffuse2, &ReverbPair::voice2Max2D,
     &ReverbPair::voice2Max3D, &ReverbPair::voice2DiffuseRatio},
};

// Each trackbar and the label that shows its position.
constexpr struct {
    int slider;
    int label;
} kPairSliderLabels[] = {
    {kPairMax2D1, kPairMax2D1Text},     {kPairMax3D1, kPairMax3D1Text},
    {kPairMax2D2, kPairMax2D2Text},     {kPairMax3D2, kPairMax3D2Text},
    {kPairDiffuse1, kPairDiffuse1Text}, {kPairDiffuse2, kPairDiffuse2Text},
};

// Gives 0 for a control that is not in the table. A new trackbar needs a row there, or its
// position is written to control 0 instead of a label.
int LabelOf(int slider) {
    for (const auto& entry : kPairSliderLabels) {
        if (entry.slider == slider) {
            return entry.label;
        }
    }
    return 0;
}

void SetPairSlider(dialog::DialogHandle d, int slider, int position) {
    SetSliderAndLabel(d, slider, LabelOf(slider), position);
}

// The label follows a trackbar the user moved.
void ShowPosition(dialog::DialogHandle d, int slider) {
    dialog::SetDlgItemText(d, LabelOf(slider), FormatPosition(dialog::GetTrackbarPos(d, slider)));
}

// Shows the stored values of a pair that OK has confirmed before; ShowNewPair is the counterpart
// for one still at the -1 mark.
void ShowSetUpPair(dialog::DialogHandle d, const ReverbPair& pair) {
    const struct {
        int control;
        float value;
    } sliders[] = {
        {kPairMax2D1, pair.voice1Max2D},          {kPairMax3D1, pair.voice1Max3D},
        {kPairMax2D2, pair.voice2Max2D},          {kPairMax3D2, pair.voice2Max3D},
        {kPairDiffuse1, pair.voice1DiffuseRatio}, {kPairDiffuse2, pair.voice2DiffuseRatio},
    };
    for (const auto& slider : sliders) {
        SetPairSlider(d, slider.control, ValueToPosition(slider.value));
    }
    // The format adds two blanks to the name, and the 8 spare bytes leave room for them.
    char name[sizeof pair.name + 8];
    std::snprintf(name, sizeof name, "%s %s", pair.name, " ");
    dialog::SetDlgItemText(d, kPairName, name);
    const struct {
        int control;
        float value;
    } edits[] = {
        {kPairMin1, pair.voice1MinDistance},    {kPairMax1, pair.voice1MaxDistance},
        {kPairRollOff1, pair.voice1RollOff},    {kPairMin2, pair.voice2MinDistance},
        {kPairMax2, pair.voice2MaxDistance},    {kPairRollOff2, pair.voice2RollOff},
        {kPairZoneDistance, pair.zoneDistance}, {kPairFadeIn, pair.fadeInTime},
        {kPairFadeOut, pair.fadeOutTime},
    };
    for (const auto& edit : edits) {
        dialog::SetDlgItemText(d, edit.control, FormatPairNumber(edit.value));
    }
}

// Fills the controls only. The record takes these starting values when ConfirmPair reads them
// back.
void ShowNewPair(dialog::DialogHandle d) {
    for (int control : {kPairMax2D1, kPairMax3D1, kPairMax2D2, kPairMax3D2}) {
        SetPairSlider(d, control, 75);
    }
    SetPairSlider(d, kPairDiffuse1, 100);
    SetPairSlider(d, kPairDiffuse2, 100);
    char name[64];
    // Record 3 gives "Unknown 3" followed by two blanks.
    std::snprintf(name, sizeof name, "%s %i %s", "Unknown", EditedRecordIndex, " ");
    dialog::SetDlgItemText(d, kPairName, name);
    const struct {
        int control;
        const char* text;
    } edits[] = {
        {kPairMin1, "5 "},          {kPairMax1, "100 "}, {kPairRollOff1, "2 "},
        {kPairMin2, "5 "},          {kPairMax2, "100 "}, {kPairRollOff2, "2 "},
        {kPairZoneDistance, "10 "}, {kPairFadeIn, "1 "}, {kPairFadeOut, "1 "},
    };
    for (const auto& edit : edits) {
        dialog::SetDlgItemText(d, edit.control, edit.text);
    }
}

float Slider(dialog::DialogHandle d, int control) {
    return PositionToValue(dialog::GetTrackbarPos(d, control));
}

// The buffer has to exist before the wave pairs are added to it. The paths come from the record,
// so the caller must store newly chosen WAVs there first.
void BuildPairVoices(platform::scene::Clump* first, const ReverbPair& pair) {
    CreateSlotPairBuffer(first, 0);
    AddSlotWavePair(first, 0, pair.voice1DryWav, pair.voice1WetWav, "1");
    AddSlotWavePair(first, 0, pair.voice2DryWav, pair.voice2WetWav, "2");
}

// The order matters: the paths are stored before the buffer is built from them, and the four
// maximum levels are stored only after voice1Max2D has told a new pair from an existing one.
void ConfirmPair(dialog::DialogHandle d, ReverbPair& pair) {
    ReadText(d, kPairName, kNameChars, pair.name, sizeof pair.name);
    pair.voice1MinDistance = ReadDecimal(d, kPairMin1, kNumberChars);
    pair.voice1MaxDistance = ReadDecimal(d, kPairMax1, kNumberChars);
    pair.voice1RollOff = ReadDecimal(d, kPairRollOff1, kNumberChars);
    pair.voice2MinDistance = ReadDecimal(d, kPairMin2, kNumberChars);
    pair.voice2MaxDistance = ReadDecimal(d, kPairMax2, kNumberChars);
    pair.voice2RollOff = ReadDecimal(d, kPairRollOff2, kNumberChars);
    pair.zoneDistance = ReadDecimal(d, kPairZoneDistance, kNumberChars);
    pair.fadeInTime = ReadDecimal(d, kPairFadeIn, kNumberChars);
    pair.fadeOutTime = ReadDecimal(d, kPairFadeOut, kNumberChars);
    pair.voice1DiffuseRatio = Slider(d, kPairDiffuse1);
    pair.voice2DiffuseRatio = Slider(d, kPairDiffuse2);
    for (const PairList& list : kPairLists) {
        // Without a selected path the record keeps its earlier WAV, and the rebuild below uses
        // that one.
        if (const char* path = SelectedWavPath(d, list.control)) {
            CopyField(pair.*list.path, sizeof(pair.*list.path), path);
        }
    }
    platform::scene::Clump* first = pair.firstClump;
    // Must run before voice1Max2D is overwritten further down. At -1 the pair is new: it is built
    // and counted. At any other value, say 0.75, it is rebuilt and ReverbPairCount stays as it is,
    // so confirming twice does not count a pair twice.
    if (pair.voice1Max2D == kNeverSetUp) {
        BuildPairVoices(first, pair);
        ++ReverbPairCount;
    } else {
        // Both voices are silenced and stopped before their wave pairs are removed, and the pairs
        // are removed before the slot's sound is released.
        for (const char* voice : {"1", "2"}) {
            SetSlotPairVolumes(first, 0, 0.0f, 0.0f, voice);
            StopSlotSoundAndCommit(first, 0, voice);
        }
        RemoveSlotWavePair(first, 0, "1");
        RemoveSlotWavePair(first, 0, "2");
        ReleaseSlotSoundUnchecked(first, 0);
        BuildPairVoices(first, pair);
    }
    // From here on the record no longer carries the never-set-up mark, so the next opening shows
    // these stored values instead of the starting ones.
    pair.voice1Max2D = Slider(d, kPairMax2D1);
    pair.voice1Max3D = Slider(d, kPairMax3D1);
    pair.voice2Max2D = Slider(d, kPairMax2D2);
    pair.voice2Max3D = Slider(d, kPairMax3D2);
    // The buffer has just been built anew on either path, so each voice is given its distances and
    // diffuse ratio again from the record.
    SetSlotPairDistance(first, 0, "1", pair.voice1MinDistance, pair.voice1MaxDistance,
                        pair.voice1RollOff);
    SetSlotPairDistance(first, 0, "2", pair.voice2MinDistance, pair.voice2MaxDistance,
                        pair.voice2RollOff);
    SetSlotPairDiffuseRatio(first, 0, pair.voice1DiffuseRatio, "1");
    SetSlotPairDiffuseRatio(first, 0, pair.voice2DiffuseRatio, "2");
    // Both voices start silent; the game's zone and sight logic raises them.
    for (const char* voice : {"1", "2"}) {
        SetSlotPairVolumes(first, 0, 0.0f, 0.0f, voice);
    }
    for (const char* voice : {"1", "2"}) {
        // Started only after the volumes are at 0, so neither voice is heard at another level
        // first.
        PlaySlotSoundAndCommit(first, 0, voice, 1);
    }
    // This flag lets later trackbar moves act on the sound at once and keeps CancelPair from
    // destroying the clumps.
    pair.bufferCreated = 1;
    dialog::EndDialog(d, 0);
}

// A pair that has its buffer survives Cancel with its clumps. Levels and ratios already changed by
// its trackbars stay changed, because they were written to the record as they moved.
void CancelPair(dialog::DialogHandle d, ReverbPair& pair) {
    if (pair.bufferCreated == 0) {
        platform::scene::Clump* first = pair.firstClump;
        platform::scene::Clump* second = pair.secondClump;
        DestroySceneClump(first);
        // Both speakers may be the same clump, which must be destroyed only once.
        if (second != first) {
            DestroySceneClump(second);
        }
        // Cleared so that the record holds no pointers to destroyed clumps, which a later search
        // would compare with the picked one.
        pair.firstClump = nullptr;
        pair.secondClump = nullptr;
    }
    // The pick is dropped even if the pair survives, so an object has to be picked again before
    // this dialog can find a pair.
    PickedClump = nullptr;
    PickedAtomic = nullptr;
    dialog::EndDialog(d, 0);
}

} // namespace

void OpenReverbPairDialog() {
    CopyField(WavFolder, kWavFolderChars, "UMV\\Wave\\EA\\");
    RunEditorDialog(resources::kReverbPairDialog, ReverbPairDialogProc);
}

void InitReverbPairDialog(dialog::DialogHandle d) {
    EditedRecordIndex = -1;
    // The null test keeps an empty pick from matching a record whose clump pointers are null, as
    // CancelPair leaves them. Either speaker of a pair finds it, and the first matching record
    // wins.
    for (int i = 0; i < kReverbPairCount && PickedClump != nullptr; ++i) {
        if (ReverbPairs[i].firstClump == PickedClump || ReverbPairs[i].secondClump == PickedClump) {
            EditedRecordIndex = i;
            break;
        }
    }
    if (EditedRecordIndex < 0) {
        // EditedRecordIndex stays -1 on this path, so the message handler ignores any command that
        // still arrives.
        ShowEditorMessage(kPickedPairNotFoundText);
        dialog::EndDialog(d, 0);
        return;
    }
    const ReverbPair& pair = ReverbPairs[EditedRecordIndex];
    ListWavFiles(d, {kPairWet1List, kPairDry1List, kPairWet2List, kPairDry2List});
    for (const PairList& list : kPairLists) {
        // The lists are filled before this search. A negative result means the stored path is not
        // listed, and no entry is selected for it.
        const int entry = FindWavEntry(pair.*list.path);
        if (entry >= 0) {
            dialog::SetComboSelection(d, list.control, entry);
        }
    }
    if (pair.voice1Max2D != kNeverSetUp) {
        ShowSetUpPair(d, pair);
    } else {
        ShowNewPair(d);
    }
}

std::intptr_t ReverbPairDialogProc(dialog::DialogHandle d, dialog::DialogMessage message,
                                   std::uintptr_t wParam, std::intptr_t lParam) {
    (void)lParam;
    if (message == dialog::DialogMessage::InitDialog) {
        InitReverbPairDialog(d);
        return 0;
    }
    // Drops commands with a nonzero notification code, and every command while no valid record is
    // being edited, so the reference below stays within the table.
    if (dialog::CommandNotification(wParam) != 0 || EditedRecordIndex < 0 ||
        EditedRecordIndex >= kReverbPairCount) {
        return 0;
    }
    ReverbPair& pair = ReverbPairs[EditedRecordIndex];
    const bool loaded = pair.bufferCreated != 0;
    platform::scene::Clump* first = pair.firstClump;
    const int control = dialog::CommandControl(wParam);
    for (const PairVoice& voice : kPairVoices) {
        if (control == voice.max2D || control == voice.max3D) {
            ShowPosition(d, control);
            if (loaded) {
                // Both levels are read although one trackbar moved, because the volume call sets
                // the two together, 3D before 2D. Without a buffer only the label changes, and OK
                // reads the positions later.
                pair.*voice.max2DValue = Slider(d, voice.max2D);
                pair.*voice.max3DValue = Slider(d, voice.max3D);
                SetSlotPairVolumes(first, 0, pair.*voice.max3DValue, pair.*voice.max2DValue,
                                   voice.name);
            }
            return 1;
        }
        if (control == voice.diffuse) {
            ShowPosition(d, control);
            if (loaded) {
                pair.*voice.ratio = Slider(d, voice.diffuse);
                SetSlotPairDiffuseRatio(first, 0, pair.*voice.ratio, voice.name);
            }
            return 1;
        }
    }
    switch (control) {
    case kPairCancel:
        CancelPair(d, pair);
        return 1;
    case kPairOk:
        ConfirmPair(d, pair);
        return 1;
    default:
        return 0;
    }
}
