#include "game/ClumpName.h"

#include <cstring>
#include <new>

namespace ps = platform::scene;

int ClumpNameOffset = -1;

namespace {

// The slot that holds the name's pointer, or null when the clump carries no extension.
char** NameSlot(const ps::Clump* clump) {
    if (clump == nullptr || ClumpNameOffset <= 0) {
        return nullptr;
    }
    const std::byte* data = clump->PluginData(ClumpNameOffset);
    return data != nullptr ? reinterpret_cast<char**>(const_cast<std::byte*>(data)) : nullptr;
}

} // namespace

int RegisterClumpNamePlugin() {
    // The extension holds a pointer, so its size is the pointer's real size: the 4 bytes of a
    // 32-bit pointer would leave half of it outside the extension.
    ClumpNameOffset = ps::RegisterClumpPlugin(static_cast<int>(sizeof(char*)), kClumpNamePluginId,
                                              ClumpNameConstructor, ClumpNameDestructor);
    if (ClumpNameOffset > 0) {
        ps::RegisterClumpPluginStream(kClumpNamePluginId, ReadClumpName, WriteClumpName,
                                      GetClumpNameSize);
    }
    return ClumpNameOffset;
}

ps::Clump* ClumpNameConstructor(ps::Clump* clump, int /*offset*/, int /*size*/) {
    if (char** slot = NameSlot(clump)) {
        *slot = nullptr;
    }
    return clump;
}

ps::Clump* ClumpNameDestructor(ps::Clump* clump, int /*offset*/, int /*size*/) {
    if (char** slot = NameSlot(clump)) {
        delete[] * slot;
        *slot = nullptr;
    }
    return clump;
}

int GetClumpNameSize(const ps::Clump* clump, int /*offset*/, int /*size*/) {
    char** slot = NameSlot(clump);
    if (slot == nullptr || *slot == nullptr) {
        return 0;
    }
    return static_cast<int>(std::strlen(*slot)) + 1;
}

ps::Stream* WriteClumpName(ps::Stream* stream, int length, const ps::Clump* clump, int /*offset*/,
                           int /*size*/) {
    char** slot = NameSlot(clump);
    if (slot == nullptr || *slot == nullptr || length <= 0) {
        return stream;
    }
    // Never more than the name and its zero, whatever length the caller passes.
    std::size_t available = std::strlen(*slot) + 1;
    stream->Write(*slot, std::min(static_cast<std::size_t>(length), available));
    return stream;
}

ps::Stream* ReadClumpName(ps::Stream* stream, int length, ps::Clump* clump, int /*offset*/,
                          int /*size*/) {
    char** slot = NameSlot(clump);
    if (slot == nullptr || length < 0) {
        return stream;
    }
    delete[] * slot;
    // One byte more than the chunk holds, always zero: a chunk whose last byte is not the
    // terminating zero still gives a terminated name instead of a read past its end.
    *slot = new (std::nothrow) char[static_cast<std::size_t>(length) + 1];
    if (*slot == nullptr) {
        return stream;
    }
    std::size_t got = stream->Read(*slot, static_cast<std::size_t>(length));
    (*slot)[got] = '\0';
    return stream;
}

const char* SetClumpName(ps::Clump* clump, const char* text) {
    char** slot = NameSlot(clump);
    if (slot == nullptr || text == nullptr || text[0] == '\0') {
        return nullptr;
    }
    delete[] * slot;
    std::size_t size = std::strlen(text) + 1;
    *slot = new (std::nothrow) char[size];
    if (*slot == nullptr) {
        return nullptr;
    }
    std::memcpy(*slot, text, size);
    return text;
}

const char* GetClumpName(const ps::Clump* clump) {
    char** slot = NameSlot(clump);
    return slot != nullptr ? *slot : nullptr;
}
