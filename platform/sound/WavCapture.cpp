/*
 * Grows a wave file behind a 44-byte header that is rewritten in place as the sizes change. Create
 * writes the first header, which reserves its space; Append adds samples and renews the header
 * from time to time, and the destructor writes the final sizes before closing.
 */
#include "platform/sound/WavCapture.h"

#include <array>
#include <cstring>

namespace platform::sound {
namespace {

constexpr std::uint32_t kHeaderBytes = 44;

void Put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::unique_ptr<WavCapture> WavCapture::Create(const std::string& path, const Format& format) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return nullptr;
    }
    std::unique_ptr<WavCapture> capture(new WavCapture(file, format));
    capture->WriteHeader();
    return capture;
}

WavCapture::WavCapture(std::FILE* file, const Format& format) : file_(file), format_(format) {}

WavCapture::~WavCapture() {
    WriteHeader();
    std::fclose(file_);
}

void WavCapture::Append(const std::uint8_t* bytes, std::uint32_t count) {
    // WriteHeader leaves the file position just behind the header, where new samples would
    // overwrite the oldest ones.
    std::fseek(file_, 0, SEEK_END);
    dataBytes_ += static_cast<std::uint32_t>(std::fwrite(bytes, 1, count, file_));
    bytesSinceHeader_ += count;
    // At 88200 bytes per second, appends of 4096 bytes renew the header on the 22nd, at 90112
    // bytes.
    if (bytesSinceHeader_ >= format_.avgBytesPerSec) {
        WriteHeader();
    }
}

void WavCapture::WriteHeader() {
    std::array<std::uint8_t, kHeaderBytes> header{};
    std::memcpy(&header[0], "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 88200 sample bytes give 88236.
    Put32(&header[4], kHeaderBytes - 8 + dataBytes_);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    Put32(&header[16], 16);
    Put16(&header[20], format_.formatTag);
    Put16(&header[22], format_.channels);
    Put32(&header[24], format_.samplesPerSec);
    Put32(&header[28], format_.avgBytesPerSec);
    Put16(&header[32], format_.blockAlign);
    Put16(&header[34], format_.bitsPerSample);
    std::memcpy(&header[36], "data", 4);
    Put32(&header[40], dataBytes_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    // Hands buffered samples and header to the system, so they survive a crash of the program.
    std::fflush(file_);
    bytesSinceHeader_ = 0;
}

} // namespace platform::sound
