/*
 * Holds the editor's dialogs as constant tables and finds one by its resource number. Each dialog
 * has an array of controls, giving for each its number, kind, text and box (left, top, width,
 * height), and kDialogs ties that array to a title, size and font. FindDialogTemplate is the only
 * way in from outside. Control numbers are unique only within one dialog: 1010 is a trackbar in
 * six of them, each time with another meaning. Captions and frames that no code needs to address
 * share kStaticControl, so they cannot be told apart by number.
 */
#include "resources/EditorDialogs.h"

// The editor's dialog templates as the resources give them: boxes in dialog units, texts as
// written. Where a resource gives a control's caption but no box for it (the captions beside
// edits, lists and trackbars), the caption stands beside or above its control.

namespace resources {
namespace {

using platform::dialog::ControlKind;
using platform::dialog::ControlTemplate;
using platform::dialog::DialogTemplate;
using platform::dialog::kStaticControl;
using platform::dialog::kTicksBothSides;

// 106 "Tessaline Sound Settings": the sound source of the picked object.
constexpr ControlTemplate kSourceControls[] = {
    {kSourceTitle, ControlKind::Label, "Sound Source settings", {7, 3, 231, 8}},
    {kStaticControl, ControlKind::GroupBox, "Use wav file:", {7, 17, 196, 32}},
    {kSourceWavList, ControlKind::DropDownList, "", {14, 29, 180, 113}},
    {kStaticControl, ControlKind::GroupBox, "Name", {7, 53, 113, 34}},
    {kSourceName, ControlKind::Edit, "", {15, 65, 97, 12}},
    {kStaticControl, ControlKind::GroupBox, "Volume settings", {7, 88, 113, 44}},
    {kSourceVolumeText, ControlKind::Label, "0", {18, 98, 90, 8}},
    {kSourceVolume, ControlKind::Trackbar, "Slider1", {12, 107, 100, 17}, kTicksBothSides},
    {kSourceLoop, ControlKind::CheckBox, "Loop sound bank", {130, 118, 72, 8}},
    {kSourcePickup, ControlKind::CheckBox, "Pickup source", {131, 65, 61, 10}},
    {kSourcePickupDistance, ControlKind::Edit, "", {132, 80, 25, 12}},
    {kStaticControl, ControlKind::Label, "Pickup distance", {160, 82, 60, 8}},
    {kStaticControl, ControlKind::GroupBox, "Distance parameters", {7, 134, 113, 90}},
    {kSourceMinDistance, ControlKind::Edit, "", {15, 148, 25, 12}},
    {kStaticControl, ControlKind::Label, "minium distance", {44, 150, 70, 8}},
    {kSourceMaxDistance, ControlKind::Edit, "", {15, 163, 25, 12}},
    {kStaticControl, ControlKind::Label, "maximun distance", {44, 165, 70, 8}},
    {kSourceRollOff, ControlKind::Edit, "", {15, 178, 25, 12}},
    {kStaticControl, ControlKind::Label, "roll off", {44, 180, 70, 8}},
    {kSourceApplyDistances, ControlKind::Button, "Apply", {39, 203, 48, 13}},
    {kStaticControl, ControlKind::GroupBox, "Active distance", {122, 134, 112, 90}},
    {kSourceActiveDistance, ControlKind::Edit, "", {129, 148, 25, 12}},
    {kStaticControl, ControlKind::Label, "distance when active", {158, 150, 72, 8}},
    {kSourceFadeIn, ControlKind::Edit, "", {129, 162, 25, 12}},
    {kStaticControl, ControlKind::Label, "fade in (mill. sec.)", {158, 164, 72, 8}},
    {kSourceFadeOut, ControlKind::Edit, "", {129, 177, 25, 12}},
    {kStaticControl, ControlKind::Label, "fade out (mill. sec.)", {158, 179, 72, 8}},
    {kStaticControl, ControlKind::Label, "ex. 0.125 == 1/8 sec.", {131, 191, 69, 8}},
    {kSourceApplyActive, ControlKind::Button, "Apply", {153, 203, 48, 13}},
    {kSourceClose, ControlKind::DefaultButton, "Close", {183, 230, 50, 14}},
};

// 108 "Save": the design name.
constexpr ControlTemplate kSaveControls[] = {
    {kStaticControl, ControlKind::Label, "Filnavnet skal ende på    .umv", {47, 9, 100, 10}},
    {kSaveName, ControlKind::Edit, "", {49, 23, 88, 12}},
    {kSaveSave, ControlKind::DefaultButton, "Save", {40, 46, 50, 14}},
    {kSaveCancel, ControlKind::Button, "Cancel", {99, 46, 50, 14}},
};

// 112 "Set Properties for Player Sound": a footstep sound set.
constexpr ControlTemplate kPlayerSoundControls[] = {
    {kStaticControl, ControlKind::GroupBox, "Left", {7, 7, 179, 79}},
    {kStaticControl, ControlKind::Label, "MONO", {20, 22, 60, 8}},
    {kStepLeftMonoList, ControlKind::DropDownList, "", {20, 32, 155, 134}},
    {kStaticControl, ControlKind::Label, "STEREO", {20, 52, 60, 8}},
    {kStepLeftStereoList, ControlKind::DropDownList, "", {20, 62, 155, 134}},
    {kStaticControl, ControlKind::GroupBox, "Right", {7, 92, 179, 79}},
    {kStaticControl, ControlKind::Label, "MONO", {19, 108, 60, 8}},
    {kStepRightMonoList, ControlKind::DropDownList, "", {19, 118, 155, 134}},
    {kStaticControl, ControlKind::Label, "STEREO", {19, 140, 60, 8}},
    {kStepRightStereoList, ControlKind::DropDownList, "", {19, 150, 155, 134}},
    {kStaticControl, ControlKind::GroupBox, "Distance parameters left & right", {7, 177, 179, 79}},
    {kStepMinDistance, ControlKind::Edit, "", {15, 192, 25, 12}},
    {kStaticControl, ControlKind::Label, "minium distance", {44, 194, 80, 8}},
    {kStepMaxDistance, ControlKind::Edit, "", {15, 207, 25, 12}},
    {kStaticControl, ControlKind::Label, "maximun distance", {44, 209, 80, 8}},
    {kStepRollOff, ControlKind::Edit, "", {15, 223, 25, 12}},
    {kStaticControl, ControlKind::Label, "roll off", {44, 225, 80, 8}},
    {kStaticControl, ControlKind::GroupBox, "Volume Settings Left", {191, 7, 127, 79}},
    {kStepLeft2D, ControlKind::Trackbar, "Slider1", {204, 31, 100, 15}, kTicksBothSides},
    {kStepLeft3D, ControlKind::Trackbar, "Slider1", {204, 61, 100, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::GroupBox, "Volume Settings Right", {191, 92, 127, 79}},
    {kStepRight2D, ControlKind::Trackbar, "Slider1", {204, 116, 100, 15}, kTicksBothSides},
    {kStepRight3D, ControlKind::Trackbar, "Slider1", {204, 146, 100, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::Label, "Name:", {199, 185, 40, 8}},
    {kStepSetName, ControlKind::Edit, "", {199, 195, 108, 13}},
    {kStepUnused, ControlKind::Edit, "", {199, 217, 35, 12}},
    {kStepOk, ControlKind::Button, "OK", {262, 235, 50, 14}},
};

// 113 "Dialog": one sector's ambience channels and ban lists. The ban boxes stand in three
// columns, 14 rows of sources and 4 of reverb pairs.
constexpr ControlTemplate kSectorControls[] = {
    {kStaticControl, ControlKind::GroupBox, "Choose Sector", {7, 7, 56, 29}},
    {kSectorList, ControlKind::DropDownList, "", {13, 17, 43, 134}},
    {kStaticControl, ControlKind::GroupBox, "Sector name", {71, 7, 111, 29}},
    {kSectorName, ControlKind::Edit, "", {83, 18, 79, 12}},
    {kStaticControl, ControlKind::GroupBox, "Choose file name", {7, 40, 175, 32}},
    {kSectorWavList, ControlKind::DropDownList, "", {14, 51, 163, 195}},
    {kStaticControl, ControlKind::GroupBox, "Volume", {7, 77, 175, 48}},
    {kSectorVolumeText, ControlKind::Label, "100", {86, 90, 13, 8}},
    {kSectorVolume, ControlKind::Trackbar, "Slider1", {15, 101, 156, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::GroupBox, "Wav parameters", {7, 130, 175, 52}},
    {kSectorFadeIn, ControlKind::Edit, "", {15, 144, 25, 12}},
    {kStaticControl, ControlKind::Label, "fade in (sec/mill.)", {44, 146, 90, 8}},
    {kSectorFadeOut, ControlKind::Edit, "", {15, 159, 25, 12}},
    {kStaticControl, ControlKind::Label, "fade out (sec/mill.)", {44, 161, 90, 8}},
    {kStaticControl, ControlKind::GroupBox, "Sector sound buffer", {7, 187, 175, 63}},
    {kSectorChannel0, ControlKind::RadioButton, "Sound 1", {15, 200, 45, 8}},
    {kSectorChannel0 + 1, ControlKind::RadioButton, "Sound 2", {15, 215, 45, 8}},
    {kSectorChannel0 + 2, ControlKind::RadioButton, "Sound 3", {74, 200, 47, 8}},
    {kSectorChannel0 + 3, ControlKind::RadioButton, "Sound 4", {74, 215, 47, 8}},
    {kSectorApplyBuffer, ControlKind::Button, "Apply before changing buffer", {42, 229, 99, 14}},
    {kStaticControl, ControlKind::GroupBox, "3D source ban list", {193, 7, 317, 210}},
    {kSectorSourceBan0, ControlKind::CheckBox, "testclump0", {200, 18, 98, 10}},
    {kSectorSourceBan0 + 1, ControlKind::CheckBox, "testclump1", {200, 32, 98, 10}},
    {kSectorSourceBan0 + 2, ControlKind::CheckBox, "testclump2", {200, 46, 98, 10}},
    {kSectorSourceBan0 + 3, ControlKind::CheckBox, "testclump3", {200, 60, 98, 10}},
    {kSectorSourceBan0 + 4, ControlKind::CheckBox, "testclump4", {200, 74, 98, 10}},
    {kSectorSourceBan0 + 5, ControlKind::CheckBox, "testclump5", {200, 88, 98, 10}},
    {kSectorSourceBan0 + 6, ControlKind::CheckBox, "testclump6", {200, 102, 98, 10}},
    {kSectorSourceBan0 + 7, ControlKind::CheckBox, "testclump7", {200, 116, 98, 10}},
    {kSectorSourceBan0 + 8, ControlKind::CheckBox, "testclump8", {200, 130, 98, 10}},
    {kSectorSourceBan0 + 9, ControlKind::CheckBox, "testclump9", {200, 144, 98, 10}},
    {kSectorSourceBan0 + 10, ControlKind::CheckBox, "testclump10", {200, 158, 98, 10}},
    {kSectorSourceBan0 + 11, ControlKind::CheckBox, "testclump11", {200, 172, 98, 10}},
    {kSectorSourceBan0 + 12, ControlKind::CheckBox, "testclump12", {200, 186, 98, 10}},
    {kSectorSourceBan0 + 13, ControlKind::CheckBox, "testclump13", {200, 200, 98, 10}},
    {kSectorSourceBan0 + 14, ControlKind::CheckBox, "testclump14", {301, 18, 98, 10}},
    {kSectorSourceBan0 + 15, ControlKind::CheckBox, "testclump15", {301, 32, 98, 10}},
    {kSectorSourceBan0 + 16, ControlKind::CheckBox, "testclump16", {301, 46, 98, 10}},
    {kSectorSourceBan0 + 17, ControlKind::CheckBox, "testclump17", {301, 60, 98, 10}},
    {kSectorSourceBan0 + 18, ControlKind::CheckBox, "testclump18", {301, 74, 98, 10}},
    {kSectorSourceBan0 + 19, ControlKind::CheckBox, "testclump19", {301, 88, 98, 10}},
    {kSectorSourceBan0 + 20, ControlKind::CheckBox, "testclump20", {301, 102, 98, 10}},
    {kSectorSourceBan0 + 21, ControlKind::CheckBox, "testclump21", {301, 116, 98, 10}},
    {kSectorSourceBan0 + 22, ControlKind::CheckBox, "testclump22", {301, 130, 98, 10}},
    {kSectorSourceBan0 + 23, ControlKind::CheckBox, "testclump23", {301, 144, 98, 10}},
    {kSectorSourceBan0 + 24, ControlKind::CheckBox, "testclump24", {301, 158, 98, 10}},
    {kSectorSourceBan0 + 25, ControlKind::CheckBox, "testclump25", {301, 172, 98, 10}},
    {kSectorSourceBan0 + 26, ControlKind::CheckBox, "testclump26", {301, 186, 98, 10}},
    {kSectorSourceBan0 + 27, ControlKind::CheckBox, "testclump27", {301, 200, 98, 10}},
    {kSectorSourceBan0 + 28, ControlKind::CheckBox, "testclump28", {406, 18, 98, 10}},
    {kSectorSourceBan0 + 29, ControlKind::CheckBox, "testclump29", {406, 32, 98, 10}},
    {kSectorSourceBan0 + 30, ControlKind::CheckBox, "testclump30", {406, 46, 98, 10}},
    {kSectorSourceBan0 + 31, ControlKind::CheckBox, "testclump31", {406, 60, 98, 10}},
    {kSectorSourceBan0 + 32, ControlKind::CheckBox, "testclump32", {406, 74, 98, 10}},
    {kSectorSourceBan0 + 33, ControlKind::CheckBox, "testclump33", {406, 88, 98, 10}},
    {kSectorSourceBan0 + 34, ControlKind::CheckBox, "testclump34", {406, 102, 98, 10}},
    {kSectorSourceBan0 + 35, ControlKind::CheckBox, "testclump35", {406, 116, 98, 10}},
    {kSectorSourceBan0 + 36, ControlKind::CheckBox, "testclump36", {406, 130, 98, 10}},
    {kSectorSourceBan0 + 37, ControlKind::CheckBox, "testclump37", {406, 144, 98, 10}},
    {kSectorSourceBan0 + 38, ControlKind::CheckBox, "testclump38", {406, 158, 98, 10}},
    {kSectorSourceBan0 + 39, ControlKind::CheckBox, "testclump39", {406, 172, 98, 10}},
    {kStaticControl, ControlKind::GroupBox, "Virtual source ban list", {194, 219, 316, 71}},
    {kSectorPairBanBoxes[0], ControlKind::CheckBox, "reverbpair0", {200, 230, 98, 10}},
    {kSectorPairBanBoxes[1], ControlKind::CheckBox, "reverbpair1", {200, 244, 98, 10}},
    {kSectorPairBanBoxes[2], ControlKind::CheckBox, "reverbpair2", {200, 258, 98, 10}},
    {kSectorPairBanBoxes[3], ControlKind::CheckBox, "reverbpair3", {200, 272, 98, 10}},
    {kSectorPairBanBoxes[4], ControlKind::CheckBox, "reverbpair4", {301, 230, 98, 10}},
    {kSectorPairBanBoxes[5], ControlKind::CheckBox, "reverbpair5", {301, 244, 98, 10}},
    {kSectorPairBanBoxes[6], ControlKind::CheckBox, "reverbpair6", {301, 258, 98, 10}},
    {kSectorPairBanBoxes[7], ControlKind::CheckBox, "reverbpair7", {301, 272, 98, 10}},
    {kSectorPairBanBoxes[8], ControlKind::CheckBox, "reverbpair8", {406, 230, 98, 10}},
    {kSectorPairBanBoxes[9], ControlKind::CheckBox, "reverbpair9", {406, 244, 98, 10}},
    {kSectorPairBanBoxes[10], ControlKind::CheckBox, "reverbpair10", {406, 258, 98, 10}},
    {kSectorPairBanBoxes[11], ControlKind::CheckBox, "reverbpair11", {406, 272, 98, 10}},
    {kSectorOk, ControlKind::DefaultButton, "OK", {7, 296, 50, 14}},
    {kSectorApplyBans, ControlKind::Button, "Apply", {319, 296, 50, 14}},
};

// 115 "Dialog": the target volumes of the three cars.
constexpr ControlTemplate kCarVolumeControls[] = {
    {kCarVolume0, ControlKind::Trackbar, "Slider1", {7, 18, 100, 15}},
    {kCarVolumeText0, ControlKind::Label, "100", {108, 20, 15, 8}},
    {kStaticControl, ControlKind::Label, "Volume på Bil 1", {125, 20, 60, 8}},
    {kCarVolume0 + 1, ControlKind::Trackbar, "Slider1", {7, 38, 100, 15}},
    {kCarVolumeText0 + 1, ControlKind::Label, "100", {108, 41, 15, 8}},
    {kStaticControl, ControlKind::Label, "Volume på Bil 2", {125, 41, 60, 8}},
    {kCarVolume0 + 2, ControlKind::Trackbar, "Slider1", {7, 58, 100, 15}},
    {kCarVolumeText0 + 2, ControlKind::Label, "100", {108, 60, 15, 8}},
    {kStaticControl, ControlKind::Label, "Volume på Bil 3", {125, 60, 60, 8}},
    {kCarVolumeOk, ControlKind::DefaultButton, "OK", {131, 76, 50, 14}},
};

// 116 "Dialog": a reverb pair of the picked object.
constexpr ControlTemplate kReverbPairControls[] = {
    {kStaticControl, ControlKind::GroupBox, "losClump", {11, 7, 178, 84}},
    {kStaticControl, ControlKind::Label, "2D (stereo)", {18, 21, 80, 8}},
    {kPairWet1List, ControlKind::DropDownList, "", {18, 31, 163, 195}},
    {kStaticControl, ControlKind::Label, "3D (mono)", {18, 60, 80, 8}},
    {kPairDry1List, ControlKind::DropDownList, "", {18, 70, 163, 195}},
    {kStaticControl, ControlKind::GroupBox, "nlosClump", {11, 98, 178, 84}},
    {kStaticControl, ControlKind::Label, "2D (stereo)", {18, 112, 80, 8}},
    {kPairWet2List, ControlKind::DropDownList, "", {18, 122, 163, 195}},
    {kStaticControl, ControlKind::Label, "3D (mono)", {18, 148, 80, 8}},
    {kPairDry2List, ControlKind::DropDownList, "", {18, 158, 163, 195}},
    {kStaticControl, ControlKind::GroupBox, "Name", {11, 185, 178, 33}},
    {kPairName, ControlKind::Edit, "", {18, 197, 161, 14}},
    {kPairWet1Mark, ControlKind::Label, "====", {191, 33, 17, 8}},
    {kPairDry1Mark, ControlKind::Label, "====", {191, 72, 17, 8}},
    {kPairWet2Mark, ControlKind::Label, "====", {191, 124, 17, 8}},
    {kPairDry2Mark, ControlKind::Label, "====", {191, 160, 17, 8}},
    {kStaticControl, ControlKind::GroupBox, "Max Volume on 2D (stereo)", {210, 7, 119, 40}},
    {kPairMax2D1Text, ControlKind::Label, "0", {225, 18, 20, 8}},
    {kPairMax2D1, ControlKind::Trackbar, "", {219, 27, 100, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::GroupBox, "Max Volume on 3D (mono)", {210, 50, 119, 40}},
    {kPairMax3D1Text, ControlKind::Label, "0", {225, 59, 20, 8}},
    {kPairMax3D1, ControlKind::Trackbar, "", {219, 69, 100, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::GroupBox, "Max Volume on 2D (stereo)", {210, 98, 119, 41}},
    {kPairMax2D2Text, ControlKind::Label, "0", {225, 107, 20, 8}},
    {kPairMax2D2, ControlKind::Trackbar, "", {219, 118, 100, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::GroupBox, "Max Volume on 3D (mono)", {210, 141, 119, 40}},
    {kPairMax3D2Text, ControlKind::Label, "0", {225, 150, 20, 8}},
    {kPairMax3D2, ControlKind::Trackbar, "", {219, 159, 100, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::GroupBox, "Distance Parameters", {333, 7, 79, 83}},
    {kPairMin1, ControlKind::Edit, "", {341, 20, 29, 14}},
    {kStaticControl, ControlKind::Label, "min", {374, 23, 34, 8}},
    {kPairMax1, ControlKind::Edit, "", {341, 38, 29, 14}},
    {kStaticControl, ControlKind::Label, "max", {374, 41, 34, 8}},
    {kPairRollOff1, ControlKind::Edit, "", {341, 56, 29, 14}},
    {kStaticControl, ControlKind::Label, "rolloff", {374, 59, 34, 8}},
    {kStaticControl, ControlKind::GroupBox, "Distance Parameters", {333, 98, 79, 82}},
    {kPairMin2, ControlKind::Edit, "", {341, 111, 29, 14}},
    {kStaticControl, ControlKind::Label, "min", {374, 114, 34, 8}},
    {kPairMax2, ControlKind::Edit, "", {341, 129, 29, 14}},
    {kStaticControl, ControlKind::Label, "max", {374, 132, 34, 8}},
    {kPairRollOff2, ControlKind::Edit, "", {341, 147, 29, 14}},
    {kStaticControl, ControlKind::Label, "rolloff", {374, 150, 34, 8}},
    {kStaticControl, ControlKind::GroupBox, "Diffuse Energy Ratio", {416, 7, 119, 40}},
    {kPairDiffuse1Text, ControlKind::Label, "0", {431, 17, 20, 8}},
    {kPairDiffuse1, ControlKind::Trackbar, "", {425, 26, 100, 15}, kTicksBothSides},
    {kStaticControl, ControlKind::GroupBox, "Diffuse Energy Ratio", {416, 98, 119, 40}},
    {kPairDiffuse2Text, ControlKind::Label, "0", {431, 108, 20, 8}},
    {kPairDiffuse2, ControlKind::Trackbar, "", {425, 117, 100, 15}, kTicksBothSides},
    {kStaticControl,
     ControlKind::GroupBox,
     "Source Zone Parameters (from losClump)",
     {210, 184, 178, 69}},
    {kPairZoneDistance, ControlKind::Edit, "", {218, 200, 25, 12}},
    {kStaticControl, ControlKind::Label, "distance", {247, 202, 80, 8}},
    {kPairFadeIn, ControlKind::Edit, "", {218, 216, 25, 12}},
    {kStaticControl, ControlKind::Label, "fade in (sec/mill.)", {247, 218, 80, 8}},
    {kPairFadeOut, ControlKind::Edit, "", {218, 230, 25, 12}},
    {kStaticControl, ControlKind::Label, "fade out (sec/mill.)", {247, 232, 80, 8}},
    {kPairCancel, ControlKind::Button, "Cancle", {424, 242, 50, 14}},
    {kPairOk, ControlKind::DefaultButton, "OK", {486, 242, 50, 14}},
};

// 120 "Dialog": the step volumes of the first footstep set.
constexpr ControlTemplate kStepVolumeControls[] = {
    {kVolumeLeft2D, ControlKind::Trackbar, "Slider1", {31, 15, 100, 15}},
    {kStaticControl, ControlKind::Label, "Step Left 2d", {135, 18, 60, 8}},
    {kVolumeLeft3D, ControlKind::Trackbar, "Slider2", {32, 39, 100, 15}},
    {kStaticControl, ControlKind::Label, "Step Left 3d", {136, 42, 60, 8}},
    {kVolumeRight2D, ControlKind::Trackbar, "Slider3", {32, 60, 100, 15}},
    {kStaticControl, ControlKind::Label, "Step Right 2d", {136, 63, 60, 8}},
    {kVolumeRight3D, ControlKind::Trackbar, "Slider4", {31, 83, 100, 15}},
    {kStaticControl, ControlKind::Label, "Step Right 3d", {135, 86, 60, 8}},
    {kVolumeLeft2DText, ControlKind::Label, "100", {13, 18, 15, 8}},
    {kVolumeLeft3DText, ControlKind::Label, "100", {15, 41, 15, 8}},
    {kVolumeRight2DText, ControlKind::Label, "100", {15, 63, 15, 8}},
    {kVolumeRight3DText, ControlKind::Label, "100", {15, 85, 15, 8}},
    {kVolumeOk, ControlKind::DefaultButton, "OK", {266, 96, 50, 14}},
};

// 200 "Clear all sound sources": ours, not among the original's resources.
constexpr ControlTemplate kClearConfirmControls[] = {
    {kStaticControl,
     ControlKind::Label,
     "Remove every object of the walk world, with its sound? This cannot be undone.",
     {10, 8, 166, 20}},
    {kClearConfirmYes, ControlKind::Button, "Clear", {40, 36, 50, 14}},
    {kClearConfirmNo, ControlKind::DefaultButton, "Cancel", {99, 36, 50, 14}},
};

// Each row gives the number, title, width, height, font size, font and controls. A control's box
// should end inside that size: Cancel of the save dialog ends at 99 + 50 = 149 across and 46 + 14
// = 60 down, within 186 by 95. Drop-down lists are the exception, as their height takes in the
// opened list: the last one of the reverb pair dialog reaches 158 + 195 = 353 in a dialog 263
// high. A new dialog needs its control array above and a row here, or the lookup cannot find it.
constexpr DialogTemplate kDialogs[] = {
    {kSourceDialog, "Tessaline Sound Settings", 243, 255, 8, "MS Sans Serif", kSourceControls},
    {kSaveDialog, "Save", 186, 95, 8, "MS Sans Serif", kSaveControls},
    {kPlayerSoundDialog, "Set Properties for Player Sound", 325, 263, 8, "MS Sans Serif",
     kPlayerSoundControls},
    {kSectorDialog, "Dialog", 517, 317, 8, "MS Sans Serif", kSectorControls},
    {kCarVolumeDialog, "Dialog", 188, 103, 8, "MS Sans Serif", kCarVolumeControls},
    {kReverbPairDialog, "Dialog", 543, 263, 8, "MS Sans Serif", kReverbPairControls},
    {kStepVolumeDialog, "Dialog", 323, 117, 8, "MS Sans Serif", kStepVolumeControls},
    {kClearConfirmDialog, "Clear all sound sources", 186, 58, 8, "MS Sans Serif",
     kClearConfirmControls},
};

} // namespace

// The sector dialog shows how numbers and places go together, which matters when its boxes are
// changed. Source ban n stands in column n / 14 and at height 18 + 14 * (n % 14): source 17 has
// control 1049 + 17 = 1066 and stands in the second column at 60. Pair bans fill four rows from
// 230 in the same columns, so pair 5 stands in the second at 244. Their numbers come from
// kSectorPairBanBoxes because they do not run on: 1097 and 1099 to 1102 belong to other controls
// of that dialog.
const platform::dialog::DialogTemplate* FindDialogTemplate(int resourceId) {
    // Walks the table by reference, which the address taken below depends on: with a copy, the
    // pointer would refer to a loop variable that is gone on return. The table is short, so a
    // plain search does, and its rows need no particular order.
    for (const DialogTemplate& dialog : kDialogs) {
        // The resource numbers in the table are all different, so the first match is the only one.
        // If a number were entered twice, the later row could never be reached. Asking for 113
        // passes 106, 108 and 112 and stops at the fourth row.
        if (dialog.resourceId == resourceId) {
            // The entry lies in constant static storage, so the pointer stays valid for the whole
            // run. The caller neither frees nor changes it, and asking again for the same number
            // gives the same address.
            return &dialog;
        }
    }
    // A number without a dialog, such as 107, is answered with null, so a caller must check before
    // it reads the template.
    return nullptr;
}

} // namespace resources
