#pragma once
// The test backend of the dialog layer: no display. A test queues the user's actions by control
// number before it opens a dialog; each wait of the dialog's loop carries out the next one. The
// backend records every change a dialog made to its controls and keeps each dialog's controls as
// they were when it was shown and when it ended. A dialog still open when the script runs out is
// ended with -1 and marked, so a test never hangs.
//
// Thread safety: the window thread (the test's) only.

#include "platform/dialog/Backend.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform::dialog {

class ScriptedBackend final : public Backend {
public:
    // --- What a test queues ---
    void Click(int control);
    void Select(int control, int index);
    void Type(int control, const std::string& text);
    void Slide(int control, int position);
    void Enter();
    void Cancel();
    // Waits for the window system's next message (platform::window::WaitMessage), which the
    // dialog's loop then dispatches: under the window system's scripted backend the virtual
    // clock moves on to the next timer.
    void Idle(int count = 1);
    // Runs a check of the test's on the open dialog.
    void Inspect(std::function<void(DialogHandle)> check);
    // Sets a check or radio button without a message, as no user action can.
    void ForceCheck(int control, bool checked);

    // --- What the dialogs did ---
    struct Record {
        int dialog = 0; // resource number
        int control = 0;
        Change change = Change::Text;
        std::string text; // Text: the text; Items: the item added
        int value = 0;    // Check: 0 or 1; Position; Selection; Enabled: 0 or 1
    };
    struct Run {
        int dialog = 0;
        bool shown = false;     // false when the procedure ended it at InitDialog
        bool exhausted = false; // the script ran out while it was open
        int result = 0;
        std::vector<ControlState> atShow; // empty when not shown
        std::vector<ControlState> atEnd;
    };
    const std::vector<Record>& Records() const { return records_; }
    const std::vector<Run>& Runs() const { return runs_; }
    // The state of a control in a kept list; null when the number is unknown.
    static const ControlState* Find(const std::vector<ControlState>& controls, int control);
    // Every cursor the program asked for, in order: true for the wait cursor.
    const std::vector<bool>& Cursors() const { return cursors_; }
    // Actions still queued.
    std::size_t Pending() const { return steps_.size(); }

    // --- Backend ---
    bool Create(DialogObject& dialog) override;
    void Show(DialogObject& dialog) override;
    void Destroy(DialogObject& dialog) override;
    void Update(DialogObject& dialog, ControlState& control, Change change) override;
    void Focus(DialogObject& dialog, ControlState& control) override;
    void WaitForActions(DialogObject& dialog, int timeoutMs) override;
    void SetWaitCursor(bool wait) override { cursors_.push_back(wait); }

private:
    std::vector<bool> cursors_;
    std::deque<std::function<void(DialogHandle)>> steps_;
    std::vector<Record> records_;
    std::vector<Run> runs_;
};

} // namespace platform::dialog
