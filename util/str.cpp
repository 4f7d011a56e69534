/*
 * Formats text through a temporary heap buffer and changes letter case in place, one byte at a
 * time.
 */
#include "util/str.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
constexpr std::size_t kWorkBufferBytes = 64 * 1024;
}

int FormatString(std::string& out, const char* format, ...) {
    // The work buffer lives on the heap: 64 KiB is too much for the worker thread's stack.
    std::vector<char> work(kWorkBufferBytes);
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(work.data(), work.size(), format, args);
    va_end(args);
    if (wanted < 0) {
        out.clear();
        return 0;
    }
    // `wanted` counts the uncut text: for 70000 characters it is 70000, while 65535 are stored and
    // returned.
    out.assign(work.data());
    return static_cast<int>(out.size());
}

void ToUpper(std::string& text) {
    for (char& c : text) {
        // Without the unsigned cast, a negative char other than EOF would be undefined input for
        // toupper.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

void ToLower(std::string& text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
}
