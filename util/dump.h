#pragma once
// Debug stream of the engine's utility library.
//
// The one global stream, `gDump`, takes diagnostic text from the HRTF folder loader and the
// output's device failures. It writes to the system layer's log at its debug level, which is off
// unless UMV_LOG=debug asks for it (platform/system/Log.h): by default everything written is
// discarded, so writing has no effect on the engine. Pieces are joined into lines: a line goes to
// the log at its line break.
//
// Thread safety: any thread may write; each thread builds its own line. `SetLevel` is meant for
// start-up.

#include <string>

class Dump {
public:
    Dump() = default;
    virtual ~Dump() = default;
    Dump(const Dump&) = delete;
    Dump& operator=(const Dump&) = delete;

    // Takes one piece of text: discarded while the log's debug level is off, else added to the
    // writing thread's line.
    virtual void Write(std::string text);
    // Stores the verbosity level; nothing reads it.
    virtual void SetLevel(int level);
    int GetLevel() const { return level_; }

    // Insertions build the text and hand it to Write; they chain.
    Dump& operator<<(const char* text);
    Dump& operator<<(const std::string& text);
    Dump& operator<<(int value);   // "%d"
    Dump& operator<<(long value);  // "%d" of the value
    Dump& operator<<(float value); // "%f"
    Dump& operator<<(bool value);  // "TRUE" or "FALSE"

private:
    int level_ = 0;
};

// The library's global debug stream, constructed when the library is loaded.
extern Dump gDump;
