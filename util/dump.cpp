#include "util/dump.h"

#include "platform/system/Log.h"

#include <cstdio>

Dump gDump;

void Dump::Write(std::string text) {
    using platform::system::LogLevel;
    if (!platform::system::LogEnabled(LogLevel::kDebug)) {
        return;
    }
    // The loader writes a path and its line break as two pieces; a line per thread keeps
    // pieces of two threads apart.
    thread_local std::string line;
    line += text;
    for (std::size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
        platform::system::Log(LogLevel::kDebug, platform::system::LogCategory::kEngine, "%s",
                              line.substr(0, end).c_str());
        line.erase(0, end + 1);
    }
}

void Dump::SetLevel(int level) {
    level_ = level;
}

Dump& Dump::operator<<(const char* text) {
    Write(text != nullptr ? std::string(text) : std::string());
    return *this;
}

Dump& Dump::operator<<(const std::string& text) {
    Write(text);
    return *this;
}

Dump& Dump::operator<<(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    Write(text);
    return *this;
}

Dump& Dump::operator<<(long value) {
    // The stream formats every integer with "%d": values are cut to 32 bits as on the original
    // platform, where long has 32 bits.
    return *this << static_cast<int>(value);
}

Dump& Dump::operator<<(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    Write(text);
    return *this;
}

Dump& Dump::operator<<(bool value) {
    Write(value ? "TRUE" : "FALSE");
    return *this;
}
