#pragma once
// Drives a real dialog from a timer of the program's window while the dialog's loop runs: each
// step acts once (clicks, keys, a look at the window) and then has two seconds of ticks for its
// effect to show; a step that never takes effect fails the test and ends the dialog.

#include "platform/dialog/FltkBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace dialogtest {

// One step of the user: what it does, and what must hold afterwards.
struct Step {
    const char* name;
    std::function<void(const platform::dialog::FltkBackend::Placement&)> act;
    std::function<bool(platform::dialog::DialogHandle)> done;
};

// Runs the steps from the app window's timer while the dialog is open: each acts once and has
// two seconds of ticks to take effect.
class StepRunner {
public:
    StepRunner(platform::dialog::FltkBackend& backend, std::vector<Step> steps)
        : backend_(backend), steps_(std::move(steps)) {}

    void Tick() {
        platform::dialog::DialogHandle dialog = backend_.Showing();
        platform::dialog::FltkBackend::Placement placement;
        if (dialog == nullptr || !platform::dialog::FltkBackend::GetPlacement(dialog, &placement) ||
            next_ >= steps_.size()) {
            return;
        }
        Step& step = steps_[next_];
        if (!acted_) {
            acted_ = true;
            waited_ = 0;
            step.act(placement);
            return;
        }
        if (step.done(dialog)) {
            ++next_;
            acted_ = false;
            return;
        }
        if (++waited_ > 100) {
            ADD_FAILURE() << "step did not take effect: " << step.name;
            platform::dialog::EndDialog(dialog, -2);
        }
    }
    std::size_t Finished() const { return next_; }

private:
    platform::dialog::FltkBackend& backend_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool acted_ = false;
    int waited_ = 0;
};

} // namespace dialogtest
