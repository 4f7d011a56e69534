#pragma once
// Writes a device's mixed output to a RIFF/WAVE file.
//
// The header's sizes are brought up to date by Close and at least once a second of sound, so a
// file cut short by a crash still opens in a wave reader.
// Thread safety: none of its own; the mixer calls it under its lock.

#include "platform/sound/Sound.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform::sound {

class WavCapture {
public:
    // Creates the file with a header for the format; null when the file cannot be created.
    static std::unique_ptr<WavCapture> Create(const std::string& path, const Format& format);
    ~WavCapture();
    WavCapture(const WavCapture&) = delete;
    WavCapture& operator=(const WavCapture&) = delete;

    // Appends sample bytes in the capture's format.
    void Append(const std::uint8_t* bytes, std::uint32_t count);
    const Format& GetFormat() const { return format_; }

private:
    WavCapture(std::FILE* file, const Format& format);
    void WriteHeader();

    std::FILE* file_;
    Format format_;
    std::uint32_t dataBytes_ = 0;
    std::uint32_t bytesSinceHeader_ = 0;
};

} // namespace platform::sound
