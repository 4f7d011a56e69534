/*
 * Runs modal dialogs and holds the state of their controls, while a replaceable backend draws
 * them. Calls from the program change a control's state first and then pass the change to the
 * backend. Actions of the user arrive from the backend through the User* functions, which update
 * the same state, move the focus and then call the dialog's procedure. The procedure closes the
 * dialog through EndDialog, which only sets a mark that the loop in RunModalDialog looks for. The
 * backend, the application window and the count of running dialogs are shared by the whole
 * process.
 */
#include "platform/dialog/Dialog.h"

#include "platform/dialog/Backend.h"
#include "platform/dialog/FltkBackend.h"
#include "platform/dialog/ScriptedBackend.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform::dialog {
namespace {

namespace window = platform::window;

// The time the loop waits for the user before it looks at the window system's messages again;
// short beside the 20 ms timer that the game runs on while a dialog is open.
constexpr int kLoopWaitMs = 5;

// The count, rather than a flag, lets a dialog's procedure open a further dialog.
struct DialogSystem {
    std::unique_ptr<Backend> backend;
    window::WindowHandle appWindow = nullptr;
    int running = 0;
};

// Built at the first call, so use does not depend on the order in which other files' statics are
// initialised.
DialogSystem& System() {
    static DialogSystem system;
    return system;
}

// The default backend is made only when one is first needed, so a SetBackend call made earlier
// avoids creating it. After SetBackend with null, the next use makes a default one again.
Backend& CurrentBackend() {
    DialogSystem& system = System();
    if (!system.backend) {
        system.backend = std::make_unique<FltkBackend>();
    }
    return *system.backend;
}

// The first control with the id wins. Controls numbered kStaticControl are not found, so the
// operations below cannot address them by id. The pointer leads into the dialog's own vector and
// must not outlive the dialog.
ControlState* FindControl(DialogHandle dialog, int control) {
    if (dialog == nullptr) {
        return nullptr;
    }
    for (ControlState& state : dialog->controls) {
        if (state.source->id == control && control != kStaticControl) {
            return &state;
        }
    }
    return nullptr;
}

// Null is accepted, so callers can check the lookup and the kind in one test.
bool IsKind(const ControlState* state, ControlKind kind) {
    return state != nullptr && state->source->kind == kind;
}

bool IsButtonLike(const ControlState* state) {
    return IsKind(state, ControlKind::CheckBox) || IsKind(state, ControlKind::RadioButton);
}

bool IsPushButton(const ControlState* state) {
    return IsKind(state, ControlKind::Button) || IsKind(state, ControlKind::DefaultButton);
}

// Write the new value into the state before calling this: the backend is handed the state and the
// kind of change, not the value separately.
void Changed(DialogHandle dialog, ControlState& state, Backend::Change change) {
    CurrentBackend().Update(*dialog, state, change);
}

// The procedure runs to its end before this returns, and may change controls or end the dialog
// meanwhile. Its result is not used.
void Send(DialogHandle dialog, DialogMessage message, int control, int notification) {
    dialog->procedure(dialog, message, MakeCommandParam(control, notification), 0);
}

// Takes and dispatches every waiting message of the window system. A quit request is kept for
// after the dialog, as the dialog ends only through its own buttons.
void PumpWindowMessages(bool& quitSeen, int& quitCode) {
    window::Message message;
    while (window::PeekMessage(&message)) {
        if (message.type == window::MessageType::Quit) {
            quitSeen = true;
            quitCode = static_cast<int>(message.wParam);
            // Messages behind the quit request are left waiting, and the dialog loop does not pump
            // again once it has seen one.
            return;
        }
        window::DispatchMessage(message);
    }
}

void TellAppWindow(bool active) {
    window::WindowHandle appWindow = System().appWindow;
    // The window may have been destroyed since SetAppWindow stored its handle.
    if (appWindow == nullptr || !window::IsWindow(appWindow)) {
        return;
    }
    window::SendMessage(appWindow, window::MessageType::Activate,
                        active ? window::kActivateActive : window::kActivateInactive, 0);
}

// Radio buttons form runs of neighbours in the template; checking one unchecks the others of
// its run.
void UncheckRunNeighbours(DialogHandle dialog, const ControlState* checked) {
    auto& controls = dialog->controls;
    auto at = std::find_if(controls.begin(), controls.end(),
                           [&](const ControlState& c) { return &c == checked; });
    // Walk back to the start of the run, then forward to its end. With Label, Radio A, Radio B,
    // Radio C and B checked, the walk stops at A, and the loop below clears A and C but skips B.
    // Any control of another kind between two radio buttons splits them into separate runs.
    auto first = at;
    while (first != controls.begin() && IsKind(&*(first - 1), ControlKind::RadioButton)) {
        --first;
    }
    for (auto it = first; it != controls.end() && IsKind(&*it, ControlKind::RadioButton); ++it) {
        if (it != at && it->checked) {
            it->checked = false;
            Changed(dialog, *it, Backend::Change::Check);
        }
    }
}

// Actions reported after EndDialog, or for a disabled control, are dropped. The program's own
// setters do not pass through this test.
bool UserMayAct(DialogHandle dialog, const ControlState* state) {
    return dialog != nullptr && !dialog->ended && state != nullptr && state->enabled;
}

} // namespace

// --- Running a dialog ---------------------------------------------------------------------------

int RunModalDialog(const DialogTemplate& dialogTemplate, DialogProc procedure,
                   std::intptr_t initParam) {
    // The dialog lives on this stack frame, so its handle is valid only until this function
    // returns. The template is referenced, not copied, and must last as long.
    DialogObject dialog;
    dialog.source = &dialogTemplate;
    dialog.procedure = procedure;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        ControlState state;
        state.source = &control;
        // Edits and drop-down lists start with empty text, whatever their template says.
        if (control.kind != ControlKind::Edit && control.kind != ControlKind::DropDownList) {
            state.text = control.text;
        }
        dialog.controls.push_back(std::move(state));
    }
    // This reference is used until the dialog is destroyed, so the backend must not be replaced
    // while a dialog runs.
    Backend& backend = CurrentBackend();
    // The native controls have to exist before InitDialog, because the procedure's setters update
    // them at once. A procedure that ends its dialog with -1 looks like this failure to the
    // caller.
    if (procedure == nullptr || !backend.Create(dialog)) {
        return -1;
    }
    ++System().running;
    TellAppWindow(false);
    procedure(&dialog, DialogMessage::InitDialog, 0, initParam);
    bool quitSeen = false;
    int quitCode = 0;
    // The procedure may already have ended the dialog during InitDialog; it is then never shown
    // and the loop is skipped, but Destroy still runs.
    if (!dialog.ended) {
        backend.Show(dialog);
    }
    while (!dialog.ended) {
        backend.WaitForActions(dialog, kLoopWaitMs);
        if (!quitSeen) {
            PumpWindowMessages(quitSeen, quitCode);
        }
    }
    backend.Destroy(dialog);
    // Lowered before the window is told, so that its activation handler no longer counts this
    // dialog in IsDialogRunning.
    --System().running;
    TellAppWindow(true);
    // The pump took the quit request off the queue; posting it again with its code hands it to the
    // loop that runs after the dialog.
    if (quitSeen) {
        window::PostQuitMessage(quitCode);
    }
    return dialog.result;
}

// The first result stands and later calls change nothing. The native dialog stays until the loop
// sees the mark, so a procedure can go on using its controls after this call.
void EndDialog(DialogHandle dialog, int result) {
    if (dialog == nullptr || dialog->ended) {
        return;
    }
    dialog->ended = true;
    dialog->result = result;
}

// Null is allowed and means that no window is told when dialogs open and close.
void SetAppWindow(platform::window::WindowHandle window) {
    System().appWindow = window;
}

bool IsDialogRunning() {
    return System().running > 0;
}

// The handle must not be null here, unlike in the lookups by control id.
const DialogTemplate& GetDialogTemplate(DialogHandle dialog) {
    return *dialog->source;
}

// --- Control operations -------------------------------------------------------------------------

bool SetDlgItemText(DialogHandle dialog, int control, const std::string& text) {
    ControlState* state = FindControl(dialog, control);
    if (state == nullptr) {
        return false;
    }
    state->text = text;
    Changed(dialog, *state, Backend::Change::Text);
    // An edit reports a change made by the program just as it reports typing. A procedure that
    // sets an edit's text while handling that edit's change is therefore entered again.
    if (IsKind(state, ControlKind::Edit)) {
        Send(dialog, DialogMessage::Command, control, kNotifyEditChange);
    }
    return true;
}

int GetDlgItemText(DialogHandle dialog, int control, char* buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) {
        return 0;
    }
    // Terminated before the lookup, so the caller reads an empty text when there is no such
    // control.
    buffer[0] = '\0';
    const ControlState* state = FindControl(dialog, control);
    if (state == nullptr) {
        return 0;
    }
    // One place is kept for the terminator: "hello" into a buffer of 4 gives "hel" and returns 3.
    const std::size_t count =
        std::min(state->text.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, state->text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

std::string GetDlgItemString(DialogHandle dialog, int control) {
    const ControlState* state = FindControl(dialog, control);
    return state == nullptr ? std::string() : state->text;
}

// Sets this one control only: checking a radio button here leaves its neighbours as they are, and
// the procedure gets no message. UserClick does both.
bool CheckDlgButton(DialogHandle dialog, int control, bool checked) {
    ControlState* state = FindControl(dialog, control);
    if (!IsButtonLike(state)) {
        return false;
    }
    state->checked = checked;
    Changed(dialog, *state, Backend::Change::Check);
    return true;
}

bool IsDlgButtonChecked(DialogHandle dialog, int control) {
    const ControlState* state = FindControl(dialog, control);
    return IsButtonLike(state) && state->checked;
}

bool SetTrackbarPos(DialogHandle dialog, int control, int position) {
    ControlState* state = FindControl(dialog, control);
    if (!IsKind(state, ControlKind::Trackbar)) {
        return false;
    }
    // Positions are held in 0 to 100, so 150 is stored as 100. No Scroll message follows, unlike
    // in UserSlide.
    state->position = std::clamp(position, 0, 100);
    Changed(dialog, *state, Backend::Change::Position);
    return true;
}

int GetTrackbarPos(DialogHandle dialog, int control) {
    const ControlState* state = FindControl(dialog, control);
    return IsKind(state, ControlKind::Trackbar) ? state->position : 0;
}

// Items are only appended here, so the index returned keeps naming the same item. Its data is 0
// until SetComboItemData sets it.
int AddComboItem(DialogHandle dialog, int control, const std::string& text) {
    ControlState* state = FindControl(dialog, control);
    if (!IsKind(state, ControlKind::DropDownList)) {
        return -1;
    }
    state->items.push_back({text, 0});
    Changed(dialog, *state, Backend::Change::Items);
    return static_cast<int>(state->items.size()) - 1;
}

bool SetComboItemData(DialogHandle dialog, int control, int index, long data) {
    ControlState* state = FindControl(dialog, control);
    if (!IsKind(state, ControlKind::DropDownList) || index < 0 ||
        index >= static_cast<int>(state->items.size())) {
        return false;
    }
    // The backend is not told, as item data is not among the changes it can be sent.
    state->items[static_cast<std::size_t>(index)].data = data;
    return true;
}

// An item whose data is -1 cannot be told from a failed lookup.
long GetComboItemData(DialogHandle dialog, int control, int index) {
    const ControlState* state = FindControl(dialog, control);
    if (!IsKind(state, ControlKind::DropDownList) || index < 0 ||
        index >= static_cast<int>(state->items.size())) {
        return -1;
    }
    return state->items[static_cast<std::size_t>(index)].data;
}

int GetComboCount(DialogHandle dialog, int control) {
    const ControlState* state = FindControl(dialog, control);
    return IsKind(state, ControlKind::DropDownList) ? static_cast<int>(state->items.size()) : 0;
}

std::string GetComboItemText(DialogHandle dialog, int control, int index) {
    const ControlState* state = FindControl(dialog, control);
    if (!IsKind(state, ControlKind::DropDownList) || index < 0 ||
        index >= static_cast<int>(state->items.size())) {
        return {};
    }
    return state->items[static_cast<std::size_t>(index)].text;
}

// Index -1 clears the selection. The procedure is not notified, so a caller that relies on its
// reaction must trigger that itself.
bool SetComboSelection(DialogHandle dialog, int control, int index) {
    ControlState* state = FindControl(dialog, control);
    if (!IsKind(state, ControlKind::DropDownList) || index < -1 ||
        index >= static_cast<int>(state->items.size())) {
        return false;
    }
    state->selection = index;
    Changed(dialog, *state, Backend::Change::Selection);
    return true;
}

int GetComboSelection(DialogHandle dialog, int control) {
    const ControlState* state = FindControl(dialog, control);
    return IsKind(state, ControlKind::DropDownList) ? state->selection : -1;
}

int FindComboPrefix(DialogHandle dialog, int control, int after, const std::string& prefix) {
    const ControlState* state = FindControl(dialog, control);
    if (!IsKind(state, ControlKind::DropDownList) || state->items.empty()) {
        return -1;
    }
    const int count = static_cast<int>(state->items.size());
    // A position outside the list starts the search at the top, as -1 does.
    const int start = (after < -1 || after >= count) ? -1 : after;
    auto begins = [&](const std::string& text) {
        // Case is ignored, and an empty prefix matches the first item looked at. The casts are
        // needed because tolower is undefined for negative char values.
        return text.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    // Starts behind the given item and wraps round, reaching that item last. With 3 items and
    // after = 1 the order is 2, 0, 1, so repeated calls with the last result step through the
    // matches.
    for (int step = 1; step <= count; ++step) {
        const int index = (start + step) % count;
        if (begins(state->items[static_cast<std::size_t>(index)].text)) {
            return index;
        }
    }
    return -1;
}

// Disabling does not move the focus away, and the program can still change the control's state.
bool EnableDlgItem(DialogHandle dialog, int control, bool enabled) {
    ControlState* state = FindControl(dialog, control);
    if (state == nullptr) {
        return false;
    }
    state->enabled = enabled;
    Changed(dialog, *state, Backend::Change::Enabled);
    return true;
}

bool IsDlgItemEnabled(DialogHandle dialog, int control) {
    const ControlState* state = FindControl(dialog, control);
    return state != nullptr && state->enabled;
}

bool SetDlgFocus(DialogHandle dialog, int control) {
    ControlState* state = FindControl(dialog, control);
    if (state == nullptr || !state->enabled) {
        return false;
    }
    dialog->focus = control;
    CurrentBackend().Focus(*dialog, *state);
    return true;
}

int GetDlgFocus(DialogHandle dialog) {
    return dialog == nullptr ? 0 : dialog->focus;
}

// --- User actions -------------------------------------------------------------------------------

void UserClick(DialogHandle dialog, int control) {
    ControlState* state = FindControl(dialog, control);
    if (!UserMayAct(dialog, state)) {
        return;
    }
    switch (state->source->kind) {
    case ControlKind::CheckBox:
        state->checked = !state->checked;
        Changed(dialog, *state, Backend::Change::Check);
        break;
    case ControlKind::RadioButton:
        if (!state->checked) {
            state->checked = true;
            Changed(dialog, *state, Backend::Change::Check);
        }
        // Runs even if the button was checked already, since CheckDlgButton can leave several of a
        // run checked.
        UncheckRunNeighbours(dialog, state);
        break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
        break;
    // These kinds do not answer a click: the focus stays and no message is sent.
    case ControlKind::Label:
    case ControlKind::GroupBox:
    case ControlKind::Edit:
    case ControlKind::DropDownList:
    case ControlKind::Trackbar:
        return;
    }
    // State and focus are settled before the message, so the procedure reads the new values.
    dialog->focus = control;
    Send(dialog, DialogMessage::Command, control, kNotifyClicked);
}

void UserSelect(DialogHandle dialog, int control, int index) {
    ControlState* state = FindControl(dialog, control);
    // Choosing the item already selected is no change and sends nothing.
    if (!UserMayAct(dialog, state) || !IsKind(state, ControlKind::DropDownList) || index < 0 ||
        index >= static_cast<int>(state->items.size()) || index == state->selection) {
        return;
    }
    state->selection = index;
    Changed(dialog, *state, Backend::Change::Selection);
    dialog->focus = control;
    Send(dialog, DialogMessage::Command, control, kNotifySelectionChange);
}

void UserType(DialogHandle dialog, int control, const std::string& text) {
    ControlState* state = FindControl(dialog, control);
    if (!UserMayAct(dialog, state) || !IsKind(state, ControlKind::Edit)) {
        return;
    }
    // The text replaces the whole content of the edit; it is not added to it.
    state->text = text;
    Changed(dialog, *state, Backend::Change::Text);
    dialog->focus = control;
    Send(dialog, DialogMessage::Command, control, kNotifyEditChange);
}

void UserSlide(DialogHandle dialog, int control, int position) {
    ControlState* state = FindControl(dialog, control);
    if (!UserMayAct(dialog, state) || !IsKind(state, ControlKind::Trackbar)) {
        return;
    }
    state->position = std::clamp(position, 0, 100);
    Changed(dialog, *state, Backend::Change::Position);
    dialog->focus = control;
    // Sent as Scroll, not Command, and without the position, which the procedure can read with
    // GetTrackbarPos.
    Send(dialog, DialogMessage::Scroll, control, kNotifyScroll);
}

void UserEnter(DialogHandle dialog) {
    if (dialog == nullptr || dialog->ended) {
        return;
    }
    const ControlState* focused = FindControl(dialog, dialog->focus);
    // A focused push button takes precedence over the default one: with the focus on another
    // enabled button, Enter presses that button.
    if (IsPushButton(focused) && focused->enabled) {
        UserClick(dialog, focused->source->id);
        return;
    }
    for (const ControlState& state : dialog->controls) {
        if (IsKind(&state, ControlKind::DefaultButton)) {
            UserClick(dialog, state.source->id);
            // The search ends at the first default button even when it is disabled. UserClick then
            // drops the press, and the OK command below is not sent instead.
            return;
        }
    }
    Send(dialog, DialogMessage::Command, kIdOk, kNotifyClicked);
}

void UserCancel(DialogHandle dialog) {
    if (dialog == nullptr || dialog->ended) {
        return;
    }
    // Sent whether or not the dialog has a cancel button; it closes only if the procedure calls
    // EndDialog.
    Send(dialog, DialogMessage::Command, kIdCancel, kNotifyClicked);
}

// --- Cursor -------------------------------------------------------------------------------------

void ShowWaitCursor(bool wait) {
    CurrentBackend().SetWaitCursor(wait);
}

// --- Backends -----------------------------------------------------------------------------------

void SetBackend(std::unique_ptr<Backend> backend) {
    // The backend held before is destroyed here, which ends references to it.
    System().backend = std::move(backend);
}

ScriptedBackend& UseScriptedBackend() {
    auto backend = std::make_unique<ScriptedBackend>();
    // Taken before the move: ownership passes on but the object stays in place, so the reference
    // holds until the backend is replaced.
    ScriptedBackend& scripted = *backend;
    SetBackend(std::move(backend));
    return scripted;
}

} // namespace platform::dialog
