#pragma once
// Where a form is seen: the window behind it and the error box. The SDL display draws into a
// real window (platform/form/SdlDisplay.h); the recording display keeps what would have been
// shown, for tests (platform/form/RecordingDisplay.h).
//
// Thread safety: the program's one thread.

#include "platform/form/Form.h"

#include <string>

namespace platform::form {

class Display {
public:
    virtual ~Display() = default;
    // Makes the form's window: borderless, of the form's client size, centred on the screen,
    // shown. False when it cannot.
    virtual bool Open(const Form& form) = 0;
    // Draws the form as it is now: its colour, its visible labels, its picture.
    virtual void Present(const Form& form) = 0;
    // Takes the window's pending events; true when the user asked to close the window. Also
    // answers whether the window needs drawing again (it was uncovered).
    virtual bool TakeEvents(bool* needsDrawing) = 0;
    // Removes the window.
    virtual void Close() = 0;
    // A modal error box; returns when it is closed.
    virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
};

} // namespace platform::form
