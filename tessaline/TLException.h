#pragma once
// The engine's failure: a message and a code, thrown as a pointer to a heap object that the
// catcher deletes. Every raise builds the message "%s(%d): %s (code: %d)" from the raising source
// file and line, the text and the code (TL_RAISE).
//
// Codes of the DirectSound output: -4 the device could not be opened or refused its cooperative
// level, -5 the primary buffer could not be created, -8 the primary buffer refused its format.

#include <cstddef>
#include <memory>

class CTLException {
public:
    static constexpr std::size_t kTextBytes = 65536;

    // Copies the text (cut at kTextBytes - 1 characters) and stores the code.
    CTLException(const char* text, int code);
    virtual ~CTLException() = default;
    CTLException(const CTLException&) = delete;
    CTLException& operator=(const CTLException&) = delete;

    virtual const char* GetText();
    virtual int GetCode();

    // A new exception whose text is "file(line): text (code: code)".
    static CTLException* Make(const char* file, int line, const char* text, int code);

private:
    char text_[kTextBytes];
    int code_;
};

// printf-style formatting into a new block of 65535 bytes; texts longer than 65534 characters
// are cut.
std::unique_ptr<char[]> FormatErrorText(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Throws a new CTLException for the raising statement's file and line.
#define TL_RAISE(text, code) throw CTLException::Make(__FILE__, __LINE__, (text), (code))
