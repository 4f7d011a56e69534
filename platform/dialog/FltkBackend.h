#pragma once
// The real backend of the dialog layer: one FLTK 1.3 top-level window per dialog, its controls
// placed from the template's boxes converted from dialog units to pixels, in 8-point-sized text.
// The window's close box and Esc reach the dialog as kIdCancel, Enter as UserEnter.
//
// Thread safety: the window thread only.

#include "platform/dialog/Backend.h"

namespace platform::dialog {

class FltkBackend final : public Backend {
public:
    FltkBackend() = default;
    ~FltkBackend() override;
    FltkBackend(const FltkBackend&) = delete;
    FltkBackend& operator=(const FltkBackend&) = delete;

    // Where a shown dialog lies on the screen and its X window, for tests that look at it or
    // click it; false when it has no window.
    struct Placement {
        unsigned long xWindow = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    static bool GetPlacement(DialogHandle dialog, Placement* placement);
    // The dialog shown last and not yet destroyed, or null.
    DialogHandle Showing() const { return showing_; }

    // False when no X display can be opened (a dialog cannot be built then).
    static bool DisplayAvailable();

    bool Create(DialogObject& dialog) override;
    void Show(DialogObject& dialog) override;
    void Destroy(DialogObject& dialog) override;
    void Update(DialogObject& dialog, ControlState& control, Change change) override;
    void Focus(DialogObject& dialog, ControlState& control) override;
    void WaitForActions(DialogObject& dialog, int timeoutMs) override;
    // On the game's SDL windows; nothing happens while SDL's video is not running.
    void SetWaitCursor(bool wait) override;

private:
    DialogHandle showing_ = nullptr;
};

} // namespace platform::dialog
