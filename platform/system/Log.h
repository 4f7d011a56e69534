#pragma once
// The one door for diagnostics: every layer writes its messages here, each with a level and a
// category, instead of printing on its own.
//
// Which lines are written: the environment variable UMV_LOG names the most detailed level,
// "error", "warning" (the default) or "debug". Errors and warnings are what a user must see (a
// program that cannot start, a window, font or sound output it goes on without), so by default
// they reach stderr as they always have; debug lines (the engine's debug stream, the game's
// debugger output) are off unless asked for.
//
// Where they go: stderr, or the file that UMV_LOG_FILE names, appended to. A file that cannot be
// opened leaves the lines on stderr, which says so once.
//
// Each line is "category: text". The words of a message box that could not be shown carry no
// category, so that they read as the box would have said them.
//
// Thread safety: Log and LogEnabled may be called from any thread; each line is written whole,
// so lines of several threads never mix. ReadLogSettings is for a program's or a test's set-up,
// while no other thread writes.

namespace platform::system {

enum class LogLevel {
    kError,
    kWarning,
    kDebug,
};

enum class LogCategory {
    kMessageBox, // a message box's words, written where no box could show: no category name
    kEngine,     // the sound engine: "engine: "
    kGame,       // the game core: "game: "
    kWindow,     // the window system: "window: "
    kForm,       // the launcher's form: "form: "
    kMedia,      // the media player: "media: "
};

// Whether a message of level would be written; lets a caller skip building one that would not.
bool LogEnabled(LogLevel level);

// Writes one line, printf-style, when level is enabled. A text longer than 4095 bytes is cut.
void Log(LogLevel level, LogCategory category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Reads UMV_LOG and UMV_LOG_FILE again (the first Log or LogEnabled reads them too) and closes
// a file opened before.
void ReadLogSettings();

} // namespace platform::system
