#pragma once
// What the editor's dialogs share: the WAV listing that fills their drop-down lists, the record
// that the open dialog edits, running a dialog from the program's resources, the message box
// without owner or caption, and the number forms of the dialogs' texts.
//
// Thread safety: the game core's window thread only.

#include "platform/dialog/Dialog.h"
#include "platform/scene/Clump.h"

#include <initializer_list>
#include <string>

// --- The WAV listing ----------------------------------------------------------------------------

constexpr int kWavListEntries = 100;
constexpr int kWavListChars = 256;
// The listed WAV files as paths: WavFolder followed by the file name.
extern char WavList[kWavListEntries][kWavListChars];
// After a listing, the index of the last entry (-1 for an empty folder).
extern int WavListCount;
// The record that the open dialog edits (a SoundSource, ReverbPair or PlayerSound index); -1
// when none.
extern int EditedRecordIndex;

// Fills WavList with the regular files of WavFolder whose names end in ".wav" in any case,
// sorted by name, at most kWavListEntries of them (listed in code, not by a command, so that no
// shell ever reads a folder name), and adds each entry to every given drop-down list as
// "<path>  " with its index as item data.
// A path too long for an entry is left out.
void ListWavFiles(platform::dialog::DialogHandle dialog, std::initializer_list<int> lists);
// The WavList path of the list's selected item, or null when none is selected.
const char* SelectedWavPath(platform::dialog::DialogHandle dialog, int list);
// The item whose path (the entry, not the item's text) equals path exactly; -1 when none.
int FindWavEntry(const char* path);

// --- Dialogs and boxes --------------------------------------------------------------------------

// Runs dialog resourceId of the program's resources modally without owner window; the game's
// main window counts as the window that loses activation meanwhile. Answers the dialog's result
// (-1 when it cannot run).
int RunEditorDialog(int resourceId, platform::dialog::DialogProc procedure);
// A box without owner and without caption, with an OK button.
void ShowEditorMessage(const char* text);

// --- Texts and numbers --------------------------------------------------------------------------

// "%0.1f %s" with " ": one decimal and two blanks.
std::string FormatTenths(float value);
// "%i " of a trackbar position.
std::string FormatPosition(int position);
// A trackbar position for a value 0 to 1: value x 100 cut towards zero, so that 0.456 shows 45,
// and a value a slider stored (a position x 0.01) shows that position again.
int ValueToPosition(float value);
// Sets the trackbar to the position and the label beside it to "%i " of where it stands, as
// moving the trackbar does.
void SetSliderAndLabel(platform::dialog::DialogHandle dialog, int slider, int label, int position);
// A trackbar position as a value: position x 0.01.
float PositionToValue(int position);
// The control's text, at most maxChars characters, as a decimal number in the C locale (text
// that is no number gives 0, as atof does).
float ReadDecimal(platform::dialog::DialogHandle dialog, int control, int maxChars);
// Copies the control's text, at most maxChars characters, into a field of fieldChars.
void ReadText(platform::dialog::DialogHandle dialog, int control, int maxChars, char* field,
              int fieldChars);
// Copies a text into a field of fieldChars, cut to fit.
void CopyField(char* field, int fieldChars, const char* text);
