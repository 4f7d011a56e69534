#include "tessaline/Tessaline.h"

// Buffer creation from WAVE data belongs with the wave loader; until it arrives these answer
// "could not be read", as they do for unreadable data.

CTLBuffer* CTessaline::CreateBufferFromMemory(const void* /*image*/, int /*flags*/) {
    return nullptr;
}

CTLBuffer* CTessaline::CreateBufferFromFile(const char* /*fileName*/, int /*flags*/) {
    return nullptr;
}

CTLBuffer* CTessaline::Create3DBufferFromMemory(const void* /*image*/) {
    return nullptr;
}

CTLBuffer* CTessaline::Create3DBufferFromFile(const char* /*fileName*/) {
    return nullptr;
}
