/*
 * Plays a queue of scripted user actions into a dialog and logs what the dialog did. The queueing
 * methods append closures to steps_, and each WaitForActions call takes one from the front and
 * runs it on the open dialog. Create starts an entry in runs_ that Show, WaitForActions and
 * Destroy then fill in, so it has to come first.
 */
#include "platform/dialog/ScriptedBackend.h"

#include "platform/window/Window.h"

namespace platform::dialog {
namespace {

// The controls without the backend's pointers, as a test keeps them.
std::vector<ControlState> Kept(const DialogObject& dialog) {
    // The copies keep each control's source pointer, through which Find reads the number.
    std::vector<ControlState> controls = dialog.controls;
    for (ControlState& control : controls) {
        control.native = nullptr;
    }
    return controls;
}

} // namespace

void ScriptedBackend::Click(int control) {
    steps_.push_back([control](DialogHandle dialog) { UserClick(dialog, control); });
}

void ScriptedBackend::Select(int control, int index) {
    steps_.push_back([control, index](DialogHandle dialog) { UserSelect(dialog, control, index); });
}

// The text is captured by value, since the step runs later, when the caller's string may be gone.
void ScriptedBackend::Type(int control, const std::string& text) {
    steps_.push_back([control, text](DialogHandle dialog) { UserType(dialog, control, text); });
}

void ScriptedBackend::Slide(int control, int position) {
    steps_.push_back(
        [control, position](DialogHandle dialog) { UserSlide(dialog, control, position); });
}

void ScriptedBackend::Enter() {
    steps_.push_back([](DialogHandle dialog) { UserEnter(dialog); });
}

void ScriptedBackend::Cancel() {
    steps_.push_back([](DialogHandle dialog) { UserCancel(dialog); });
}

// Each wait is a step of its own, so it uses up one turn of the dialog's loop; a count of zero or
// less queues nothing.
void ScriptedBackend::Idle(int count) {
    for (int i = 0; i < count; ++i) {
        steps_.push_back([](DialogHandle) { platform::window::WaitMessage(); });
    }
}

void ScriptedBackend::Inspect(std::function<void(DialogHandle)> check) {
    steps_.push_back(std::move(check));
}

// Writes the state directly, so no Update call and no record result from it; an unknown number
// changes nothing.
void ScriptedBackend::ForceCheck(int control, bool checked) {
    steps_.push_back([control, checked](DialogHandle dialog) {
        for (ControlState& state : dialog->controls) {
            if (state.source->id == control) {
                state.checked = checked;
                return;
            }
        }
    });
}

// kStaticControl finds nothing even when a control in the list carries it. The result points into
// the caller's list.
const ControlState* ScriptedBackend::Find(const std::vector<ControlState>& controls, int control) {
    for (const ControlState& state : controls) {
        if (state.source->id == control && control != kStaticControl) {
            return &state;
        }
    }
    return nullptr;
}

bool ScriptedBackend::Create(DialogObject& dialog) {
    runs_.push_back({});
    runs_.back().dialog = dialog.source->resourceId;
    return true;
}

void ScriptedBackend::Show(DialogObject& dialog) {
    runs_.back().shown = true;
    runs_.back().atShow = Kept(dialog);
}

void ScriptedBackend::Destroy(DialogObject& dialog) {
    runs_.back().result = dialog.result;
    runs_.back().atEnd = Kept(dialog);
}

void ScriptedBackend::Update(DialogObject& dialog, ControlState& control, Change change) {
    Record record;
    record.dialog = dialog.source->resourceId;
    record.control = control.source->id;
    record.change = change;
    switch (change) {
    case Change::Text:
        record.text = control.text;
        break;
    case Change::Check:
        record.value = control.checked ? 1 : 0;
        break;
    case Change::Position:
        record.value = control.position;
        break;
    case Change::Items:
        // Reads the last item, so the list must not be empty; a third item is recorded with value
        // 2.
        record.text = control.items.back().text;
        record.value = static_cast<int>(control.items.size()) - 1;
        break;
    case Change::Selection:
        record.value = control.selection;
        break;
    case Change::Enabled:
        record.value = control.enabled ? 1 : 0;
        break;
    }
    records_.push_back(std::move(record));
}

void ScriptedBackend::Focus(DialogObject& dialog, ControlState& control) {
    (void)dialog;
    (void)control;
}

void ScriptedBackend::WaitForActions(DialogObject& dialog, int timeoutMs) {
    (void)timeoutMs;
    if (steps_.empty()) {
        runs_.back().exhausted = true;
        EndDialog(&dialog, -1);
        return;
    }
    // The step leaves the queue before it runs: if it opens another dialog, that one's loop comes
    // back here and must find the following step in front.
    auto step = std::move(steps_.front());
    steps_.pop_front();
    step(&dialog);
}

} // namespace platform::dialog
