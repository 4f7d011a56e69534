#pragma once
// The engine's message boxes. The engine has no window of its own: a message goes to the
// installed handler, which by default shows an SDL message box when a display is there (DISPLAY
// or WAYLAND_DISPLAY set and reachable) and otherwise writes "caption: text" as one line to
// stderr. A host or a test installs its own handler to show or record the messages.
//
// Thread safety: TLShowMessage may be called from any thread; TLSetMessageHandler is meant for a
// host's or a test's set-up and tear-down.

// Shows text with caption and an OK button, without an owner window, and returns when it is
// dismissed (or at once for a handler that only records).
using TLMessageHandler = void (*)(const char* text, const char* caption);

void TLShowMessage(const char* text, const char* caption);
// Installs handler (null: the default) and answers the one installed before.
TLMessageHandler TLSetMessageHandler(TLMessageHandler handler);
