#pragma once
// What a dialog backend provides: the native window of a dialog and its controls, kept in step
// with the control states that the dialog layer holds, and a wait for the user's actions. The
// dialog layer (Dialog.cpp) owns the states and the procedure calls; a backend reports what the
// user did through the User* functions of Dialog.h.
//
// Thread safety: the window thread only.

#include "platform/dialog/Dialog.h"

#include <string>
#include <vector>

namespace platform::dialog {

struct ComboItem {
    std::string text;
    long data = 0;
};

// One control as the dialog layer keeps it.
struct ControlState {
    const ControlTemplate* source = nullptr;
    std::string text;
    bool checked = false;
    bool enabled = true;
    int position = 0; // trackbar
    std::vector<ComboItem> items;
    int selection = -1;
    void* native = nullptr; // the backend's
};

struct DialogObject {
    const DialogTemplate* source = nullptr;
    DialogProc procedure = nullptr;
    std::vector<ControlState> controls;
    int focus = 0; // control number, 0 for none
    bool ended = false;
    int result = 0;
    void* native = nullptr; // the backend's
};

class Backend {
public:
    virtual ~Backend() = default;

    // Makes the native dialog and its controls from the states; false on failure.
    virtual bool Create(DialogObject& dialog) = 0;
    virtual void Show(DialogObject& dialog) = 0;
    virtual void Destroy(DialogObject& dialog) = 0;
    // What of a control's state a control operation changed.
    enum class Change { Text, Check, Position, Items, Selection, Enabled };
    virtual void Update(DialogObject& dialog, ControlState& control, Change change) = 0;
    virtual void Focus(DialogObject& dialog, ControlState& control) = 0;
    // Waits at most timeoutMs for the user's actions and reports them. The loop calls it until
    // the dialog has ended, taking the window system's messages between calls.
    virtual void WaitForActions(DialogObject& dialog, int timeoutMs) = 0;
    // The system's wait cursor (true) or arrow (false) over the program's windows.
    virtual void SetWaitCursor(bool wait) = 0;
};

} // namespace platform::dialog
