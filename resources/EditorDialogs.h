#pragma once
// The game core's dialog resources of the sound-design editor: the templates of the dialogs
// 106 (sound source), 108 (save), 112 (player sound), 113 (sector), 115 (car volumes),
// 116 (reverb pair) and 120 (step volumes), and our own question 200 before the walk world is
// cleared; their numbers and control numbers are in EditorControls.h. The resources of the
// original also held dialogs 109, 110, 117 and 121, which no code opens; they are left out.
//
// Thread safety: constant data.

#include "platform/dialog/DialogTemplate.h"
#include "resources/EditorControls.h"

namespace resources {

// The template of a resource number, or null for one that the program does not hold.
const platform::dialog::DialogTemplate* FindDialogTemplate(int resourceId);

} // namespace resources
