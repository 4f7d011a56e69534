#pragma once
// Debug stream of the engine's utility library.
//
// The one global stream, `gDump`, takes diagnostic text from the HRTF folder loader. This build
// keeps no debug output: everything written is discarded, so writing has no effect on the engine.
//
// Thread safety: `Write` touches nothing, so any thread may write. `SetLevel` is meant for
// start-up.

#include <string>

class Dump {
public:
    Dump() = default;
    virtual ~Dump() = default;
    Dump(const Dump&) = delete;
    Dump& operator=(const Dump&) = delete;

    // Takes one piece of text; this build discards it.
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
