#pragma once
// The sound output's vocabulary: result codes, the constant values the engine's output passes,
// sample formats and buffer descriptions. Device.h has the device and its buffers.
//
// Sections: results; cooperative levels; buffer, play, lock and status flags; volume, pan and
// frequency ranges; formats and descriptions.

#include <cstdint>

namespace platform::sound {

// What an operation answers. Every failure leaves the object as it was.
enum class Result {
    kOk,
    kInvalidParam,        // a value outside its range (a positive volume, a position past the end)
    kBadFormat,           // a format the device cannot play
    kControlUnavailable,  // the buffer was created without the control for this value
    kPriorityLevelNeeded, // no cooperative level has been set
    kInvalidCall,         // the operation does not apply to this buffer (a primary buffer's lock)
    kNoDriver,            // the output device could not be opened
    kGeneric,             // any other failure of the device
};

// Answers a short English name of the result, for messages and test output.
const char* ResultName(Result result);

// Why the last failing device operation on this thread failed, in the backend library's own
// words ("" when the backend gave no reason). Backends set it where they fail; CreateDevice
// clears it first. Thread safety: each thread has its own.
const char* GetFailureReason();
void SetFailureReason(const char* reason);

// An opaque window handle; the device accepts any value, null included.
using WindowHandle = void*;

// Cooperative levels.
constexpr std::int32_t kCooperativeNormal = 1;
constexpr std::int32_t kCooperativePriority = 2;
constexpr std::int32_t kCooperativeExclusive = 3;
constexpr std::int32_t kCooperativeWritePrimary = 4;

// Buffer description flags.
constexpr std::uint32_t kBufferPrimary = 0x1;
constexpr std::uint32_t kBufferCtrlFrequency = 0x20;
constexpr std::uint32_t kBufferCtrlPan = 0x40;
constexpr std::uint32_t kBufferCtrlVolume = 0x80;
constexpr std::uint32_t kBufferGlobalFocus = 0x8000;
constexpr std::uint32_t kBufferGetCurrentPosition2 = 0x10000;

// Play flags, lock flags and status bits.
constexpr std::uint32_t kPlayLooping = 0x1;
constexpr std::uint32_t kLockEntireBuffer = 0x2;
constexpr std::uint32_t kStatusPlaying = 0x1;

// Volume and pan are in hundredths of a decibel. Volume 0 is the recorded level, -10000 silence;
// a pan below 0 lowers the right channel by that much, above 0 the left one.
constexpr std::int32_t kVolumeMinDb100 = -10000;
constexpr std::int32_t kVolumeMaxDb100 = 0;
constexpr std::int32_t kPanLeftDb100 = -10000;
constexpr std::int32_t kPanRightDb100 = 10000;

// Playback frequency of a secondary buffer in samples per second; kFrequencyOriginal restores
// the rate of the buffer's format.
constexpr std::uint32_t kFrequencyOriginal = 0;
constexpr std::uint32_t kFrequencyMinHz = 100;
constexpr std::uint32_t kFrequencyMaxHz = 200000;

// Size limits of a secondary buffer.
constexpr std::uint32_t kBufferMinBytes = 4;
constexpr std::uint32_t kBufferMaxBytes = 0x0FFFFFFF;

constexpr std::uint16_t kFormatPcm = 1;

// A sample format. The device plays PCM with 1 or 2 channels of 8-bit (unsigned) or 16-bit
// (signed, little-endian) samples.
struct Format {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;

    friend bool operator==(const Format&, const Format&) = default;
};

// A PCM format with block align and bytes per second derived from the three values.
Format PcmFormat(std::uint32_t samplesPerSec, std::uint16_t bitsPerSample, std::uint16_t channels);

// The device's format before a primary buffer sets another: 16-bit stereo at 22050 Hz.
inline Format DefaultOutputFormat() {
    return PcmFormat(22050, 16, 2);
}

// True when the device can play the format (PCM, 1 or 2 channels, 8 or 16 bits, block align
// matching, a rate inside the frequency range).
bool IsPlayableFormat(const Format& format);

// What a buffer is created from. A primary buffer (kBufferPrimary) has 0 bytes and no format.
struct BufferDesc {
    std::uint32_t flags = 0;
    std::uint32_t sizeBytes = 0;
    const Format* format = nullptr;
};

} // namespace platform::sound
