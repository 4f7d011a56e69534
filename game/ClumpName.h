#pragma once
// Clump names: every scene object (clump) can carry a text name that travels with it when the
// kit writes or reads the clump. The sound-design loader names each speaker after its WAV file;
// the design writer stores the name and the editor shows and changes it.
//
// The name is a kit extension (id 0x1FF) holding one pointer to a heap copy of the text; its
// chunk holds the characters and the terminating zero. Every operation that touches a clump does
// nothing (or answers null or 0) until RegisterClumpNamePlugin has succeeded.
// Thread safety: the game core's thread only.

#include "platform/scene/Clump.h"
#include "platform/scene/Stream.h"

#include <cstdint>

constexpr std::uint32_t kClumpNamePluginId = 0x1FF;

// Offset of the name inside a clump: -1 until registered, then the kit's answer.
extern int ClumpNameOffset;

// Registers the extension and its stream callbacks; answers the offset (-1 on failure).
int RegisterClumpNamePlugin();

// The kit's extension callbacks (constructor, destructor, stream size, write, read).
platform::scene::Clump* ClumpNameConstructor(platform::scene::Clump* clump, int offset, int size);
platform::scene::Clump* ClumpNameDestructor(platform::scene::Clump* clump, int offset, int size);
int GetClumpNameSize(const platform::scene::Clump* clump, int offset, int size);
platform::scene::Stream* WriteClumpName(platform::scene::Stream* stream, int length,
                                        const platform::scene::Clump* clump, int offset, int size);
platform::scene::Stream* ReadClumpName(platform::scene::Stream* stream, int length,
                                       platform::scene::Clump* clump, int offset, int size);

// Stores a heap copy of a non-empty text as the clump's name and answers the text; an empty or
// null text, or an unregistered extension, answers null and keeps the old name. When the copy
// cannot be made the name is null and so is the answer.
const char* SetClumpName(platform::scene::Clump* clump, const char* text);
// The clump's name, or null.
const char* GetClumpName(const platform::scene::Clump* clump);
