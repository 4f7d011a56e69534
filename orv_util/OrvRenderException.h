#pragma once
// The HRTF library's one exception: a message text and a code. Thrown by value by the databases,
// the renderers and the renderer pool; only the pool catches it.
//
// Codes: 0 an allocation of the pool failed or an unknown failure; 1 out of memory; 2 a file of a
// database folder is missing or cannot hold a valid set.

#include <string>

class COrvRenderException {
public:
    // Keeps a copy of the message (null counts as empty) and the code.
    COrvRenderException(const char* messageText, int errorCode);

    // A copy of the message; empty when there is none.
    std::string GetMessage() const { return message; }
    int GetCode() const { return code; }

private:
    std::string message;
    int code;
};
