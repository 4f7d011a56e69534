#pragma once
// How a sound designer reaches the editor: in editor mode the function keys F5 to F12 and Delete
// open the editor's entry points (kEditorKeys). Editor mode is on when the environment variable
// UMV_EDITOR holds a value other than "" and "0", or when the setting EditorMode under the key
// "Software\Umbrivane\Editor" is 1. Outside editor mode no key reaches the editor; picking and
// dragging run in every mode, through the game's hooks (InstallEditorHooks).
//
// Thread safety: the game core's window thread only.

constexpr char kEditorModeVariable[] = "UMV_EDITOR";
constexpr char kEditorSettingsKey[] = "Software\\Umbrivane\\Editor";
constexpr char kEditorModeValue[] = "EditorMode";

// -1 until first asked, then 0 or 1; a test may set it.
extern int EditorMode;
bool IsEditorMode();

struct EditorKey {
    int keyCode; // KeyCode of game/win.h
    const char* keyName;
    const char* entryPoint;
    void (*command)();
};
extern const EditorKey kEditorKeys[9];

// The game's key handler calls this for every key going down; in editor mode a key of
// kEditorKeys runs its entry point and answers true. Keys arriving while a dialog is open are
// not taken.
bool HandleEditorKey(int keyCode);

// Asks whether to clear (dialog 200) and runs ClearAllSoundSources when the answer is Clear.
void ConfirmClearAllSoundSources();

// The frame's editor hooks (EditorDrawHook, EditorTitleHook of game/GameFrame.h), which act in
// editor mode only: the picked object's bounds drawn in every frame, and the current design
// named after the window title's status line.
void DrawEditorScene();
const char* EditorTitle();

// Puts the editor into the game's hooks, as the program does before the game starts: its keys
// (HandleEditorKey), the picking of the mouse events (HandlePickMouse) and the drag step of each
// game update (ApplyPickDrag), the frame's drawing and title, and the letting go of a picked
// clump that leaves the scene (ForgetPickedClump). The game itself knows nothing of the editor.
void InstallEditorHooks();
