#pragma once
// The engine's message boxes. The engine has no window of its own: a message goes to the
// installed handler. The default one writes "caption: text" as one line to the log as an error,
// so it reaches stderr. The engine library's factory installs a handler that shows a message box
// when a display can be reached (tessaline_implementation), since showing one needs a window
// system that the engine itself does not link. Code that builds the engine's classes into its
// own program (tests, benchmarks) may install its own handler to show or record the messages; a
// host of the library cannot, as the library exports nothing but its four functions.
//
// Thread safety: TLShowMessage may be called from any thread; TLSetMessageHandler is meant for
// the factory's and a test's set-up and tear-down.

// Shows text with caption and an OK button, without an owner window, and returns when it is
// dismissed (or at once for a handler that only records).
using TLMessageHandler = void (*)(const char* text, const char* caption);

void TLShowMessage(const char* text, const char* caption);
// Installs handler (null: the default) and answers the one installed before.
TLMessageHandler TLSetMessageHandler(TLMessageHandler handler);
// The default handler: "caption: text" to the log, for handlers that fall back to it.
void TLLogMessage(const char* text, const char* caption);
