#pragma once
// The game core's dialog resources of the sound-design editor: the templates of the dialogs
// 106 (sound source), 108 (save), 112 (player sound), 113 (sector), 115 (car volumes),
// 116 (reverb pair) and 120 (step volumes), and their control numbers. The resources of the
// original also held dialogs 109, 110, 117 and 121, which no code opens; they are left out.
//
// Thread safety: constant data.

#include "platform/dialog/DialogTemplate.h"

namespace resources {

constexpr int kSourceDialog = 106;
constexpr int kSaveDialog = 108;
constexpr int kPlayerSoundDialog = 112;
constexpr int kSectorDialog = 113;
constexpr int kCarVolumeDialog = 115;
constexpr int kReverbPairDialog = 116;
constexpr int kStepVolumeDialog = 120;
// Our own: the question that the editor asks before it clears the walk world.
constexpr int kClearConfirmDialog = 200;
constexpr int kClearConfirmYes = 1201;
constexpr int kClearConfirmNo = 1202;

// The template of a resource number, or null for one that the program does not hold.
const platform::dialog::DialogTemplate* FindDialogTemplate(int resourceId);

} // namespace resources
