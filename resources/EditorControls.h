#pragma once
// The numbers of the editor's dialog resources and of their controls, written once: the dialog
// templates (EditorDialogs.cpp) and the editor's dialog procedures both use these names.
//
// Sections, one per dialog: 106 sound source, 108 save, 112 player sound, 113 sector, 115 car
// volumes, 116 reverb pair, 120 step volumes, 200 the clear-all question.
//
// Thread safety: constants.

namespace resources {

// --- Dialog resources ---------------------------------------------------------------------------

constexpr int kSourceDialog = 106;
constexpr int kSaveDialog = 108;
constexpr int kPlayerSoundDialog = 112;
constexpr int kSectorDialog = 113;
constexpr int kCarVolumeDialog = 115;
constexpr int kReverbPairDialog = 116;
constexpr int kStepVolumeDialog = 120;
// Our own: the question that the editor asks before it clears the walk world.
constexpr int kClearConfirmDialog = 200;

// --- 106 sound source ---------------------------------------------------------------------------

enum SourceDialogControls : int {
    kSourceTitle = 1008,
    kSourceWavList = 1003,
    kSourceName = 1032,
    kSourceVolume = 1010,
    kSourceVolumeText = 1012,
    kSourceLoop = 1026,
    kSourcePickup = 1124,
    kSourcePickupDistance = 1020,
    kSourceMinDistance = 1015,
    kSourceMaxDistance = 1014,
    kSourceRollOff = 1016,
    kSourceApplyDistances = 1021,
    kSourceActiveDistance = 1017,
    kSourceFadeIn = 1018,
    kSourceFadeOut = 1019,
    kSourceApplyActive = 1022,
    kSourceClose = 1009,
};

// --- 108 save -----------------------------------------------------------------------------------

enum SaveDialogControls : int {
    kSaveName = 1014,
    kSaveSave = 1027,
    kSaveCancel = 1028,
};

// --- 112 player sound ---------------------------------------------------------------------------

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

// --- 113 sector ---------------------------------------------------------------------------------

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

// --- 115 car volumes ----------------------------------------------------------------------------

enum CarVolumeDialogControls : int {
    kCarVolume0 = 1010,     // 1010 to 1012: cars 0 to 2
    kCarVolumeText0 = 1104, // 1104 to 1106
    kCarVolumeOk = 1103,
};
constexpr int kEditedCars = 3;

// --- 116 reverb pair ----------------------------------------------------------------------------

enum ReverbPairDialogControls : int {
    kPairWet1List = 1113,
    kPairDry1List = 1098,
    kPairWet2List = 1099,
    kPairDry2List = 1100,
    kPairName = 1111,
    // The "====" marks beside the four lists, which nothing changes.
    kPairWet1Mark = 1117,
    kPairDry1Mark = 1118,
    kPairWet2Mark = 1119,
    kPairDry2Mark = 1120,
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

// --- 120 step volumes ---------------------------------------------------------------------------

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

// --- 200 clear all ------------------------------------------------------------------------------

enum ClearConfirmDialogControls : int {
    kClearConfirmYes = 1201,
    kClearConfirmNo = 1202,
};

} // namespace resources
