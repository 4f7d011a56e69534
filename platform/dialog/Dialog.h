#pragma once
// Modal dialogs drawn from templates (DialogTemplate.h), and the control operations their
// procedures use: texts, drop-down lists, trackbars, check and radio buttons, enabling, focus.
//
// Sections: messages and the procedure; running a dialog; control operations; user actions
// (for backends); backends.
//
// A dialog has no owner window. While it runs, its loop also takes and dispatches the window
// system's messages (platform/window), so the timers of the program's windows keep firing; the
// window named by SetAppWindow is told it lost activation while the dialog is open, as the
// window in front is on a desktop. A dialog ends only when its procedure calls EndDialog: Enter
// presses the default button (or sends kIdOk when there is none), and Esc and the close box send
// kIdCancel, which a procedure may ignore.
//
// Thread safety: none. Everything belongs to the program's one window thread.

#include "platform/dialog/DialogTemplate.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::dialog {

struct DialogObject;
using DialogHandle = DialogObject*;

// --- Messages and the procedure -----------------------------------------------------------------

enum class DialogMessage {
    InitDialog, // before the dialog is shown; lParam: RunModalDialog's parameter
    Command,    // wParam: MakeCommandParam(control, notification)
    Scroll,     // a trackbar moved; wParam: MakeCommandParam(control, kNotifyScroll)
};

// Notifications.
constexpr int kNotifyClicked = 0;         // button, check box, radio button
constexpr int kNotifyScroll = 0;          // trackbar
constexpr int kNotifySelectionChange = 1; // drop-down list, by the user only
constexpr int kNotifyEditChange = 0x300;  // edit text changed, by the user or the program

// The commands that Enter (without a default button), Esc and the close box send.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

constexpr std::uintptr_t MakeCommandParam(int control, int notification) {
    return (static_cast<std::uintptr_t>(notification & 0xFFFF) << 16) |
           static_cast<std::uintptr_t>(control & 0xFFFF);
}
constexpr int CommandControl(std::uintptr_t wParam) {
    return static_cast<int>(wParam & 0xFFFF);
}
constexpr int CommandNotification(std::uintptr_t wParam) {
    return static_cast<int>((wParam >> 16) & 0xFFFF);
}

using DialogProc = std::intptr_t (*)(DialogHandle dialog, DialogMessage message,
                                     std::uintptr_t wParam, std::intptr_t lParam);

// --- Running a dialog ---------------------------------------------------------------------------

// Builds the dialog, sends InitDialog, shows it (unless the procedure already ended it) and runs
// its loop until EndDialog; answers EndDialog's result, or -1 when the backend cannot build it.
int RunModalDialog(const DialogTemplate& dialogTemplate, DialogProc procedure,
                   std::intptr_t initParam = 0);
// Ends the dialog once the current message is handled; later calls keep the first result.
void EndDialog(DialogHandle dialog, int result);
// The window that loses activation while a dialog runs (null: none).
void SetAppWindow(platform::window::WindowHandle window);
// True while a modal dialog runs.
bool IsDialogRunning();
const DialogTemplate& GetDialogTemplate(DialogHandle dialog);

// --- Control operations -------------------------------------------------------------------------
// A control is named by its number; an unknown number does nothing and answers false, 0 or -1.

bool SetDlgItemText(DialogHandle dialog, int control, const std::string& text);
// Copies at most bufferSize - 1 characters of the text and a terminating zero; answers the
// number of characters copied.
int GetDlgItemText(DialogHandle dialog, int control, char* buffer, int bufferSize);
std::string GetDlgItemString(DialogHandle dialog, int control);

// Check boxes and radio buttons.
bool CheckDlgButton(DialogHandle dialog, int control, bool checked);
bool IsDlgButtonChecked(DialogHandle dialog, int control);

// Trackbars: a position outside 0 to 100 is clamped. Setting it sends no message.
bool SetTrackbarPos(DialogHandle dialog, int control, int position);
int GetTrackbarPos(DialogHandle dialog, int control);

// Drop-down lists. Items keep the order they are added in; setting the selection sends no
// message; -1 clears it.
int AddComboItem(DialogHandle dialog, int control, const std::string& text);
bool SetComboItemData(DialogHandle dialog, int control, int index, long data);
long GetComboItemData(DialogHandle dialog, int control, int index);
int GetComboCount(DialogHandle dialog, int control);
std::string GetComboItemText(DialogHandle dialog, int control, int index);
bool SetComboSelection(DialogHandle dialog, int control, int index);
int GetComboSelection(DialogHandle dialog, int control);
// The first item after index `after` whose text begins with `prefix` without regard to case,
// searching to the end and then from the first item up to `after` itself (-1 searches from the
// first item); -1 when none does.
int FindComboPrefix(DialogHandle dialog, int control, int after, const std::string& prefix);

bool EnableDlgItem(DialogHandle dialog, int control, bool enabled);
bool IsDlgItemEnabled(DialogHandle dialog, int control);
// Gives the control the keyboard focus; answers false for an unknown or disabled control.
bool SetDlgFocus(DialogHandle dialog, int control);
// The focused control's number, or 0.
int GetDlgFocus(DialogHandle dialog);

// --- User actions -------------------------------------------------------------------------------
// What the user did, as the backends report it: each changes the control's state as the control
// kind does (a check box toggles, a radio button checks itself) and sends the procedure its
// message. Actions on a disabled or unknown control, or after the dialog ended, do nothing.

void UserClick(DialogHandle dialog, int control);
void UserSelect(DialogHandle dialog, int control, int index);
void UserType(DialogHandle dialog, int control, const std::string& text);
void UserSlide(DialogHandle dialog, int control, int position);
// Enter: the focused push button, else the default button, else kIdOk.
void UserEnter(DialogHandle dialog);
// Esc or the close box: kIdCancel.
void UserCancel(DialogHandle dialog);

// --- Cursor -------------------------------------------------------------------------------------

// Shows the system's wait cursor over the program's windows, or the arrow again.
void ShowWaitCursor(bool wait);

// --- Backends -----------------------------------------------------------------------------------

class Backend;
class ScriptedBackend;

// Makes `backend` the one in use; null selects the FLTK backend again (made when first needed).
void SetBackend(std::unique_ptr<Backend> backend);
// SetBackend with a fresh scripted backend; answers it (owned by the dialog layer).
ScriptedBackend& UseScriptedBackend();

} // namespace platform::dialog
