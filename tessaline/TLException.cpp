/*
 * Formats a failure message in a temporary block and copies it into a heap exception, so the text
 * lives as long as the exception does.
 */
#include "tessaline/TLException.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// One byte less than kTextBytes, so a formatted message fits the exception without a second cut.
constexpr std::size_t kFormattedBytes = 65535;
}

CTLException::CTLException(const char* text, int code) : code_(code) {
    std::strncpy(text_, text, kTextBytes - 1);
    text_[kTextBytes - 1] = '\0';
}

const char* CTLException::GetText() {
    return text_;
}

int CTLException::GetCode() {
    return code_;
}

CTLException* CTLException::Make(const char* file, int line, const char* text, int code) {
    const std::unique_ptr<char[]> message =
        FormatErrorText("%s(%d): %s (code: %d)", file, line, text, code);
    return new CTLException(message.get(), code);
}

std::unique_ptr<char[]> FormatErrorText(const char* format, ...) {
    auto text = std::make_unique<char[]>(kFormattedBytes);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text.get(), kFormattedBytes, format, args);
    va_end(args);
    // A negative result means that formatting failed; the caller then gets an empty string.
    if (written < 0) {
        text[0] = '\0';
    }
    return text;
}
