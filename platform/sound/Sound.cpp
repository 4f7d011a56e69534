/*
 * Keeps the failure text of the calling thread, names results, and builds and checks PCM formats.
 * SetFailureReason and GetFailureReason share one string per thread, so a reason must be read on
 * the thread that set it.
 */
#include "platform/sound/Sound.h"

#include <string>

namespace platform::sound {
namespace {

thread_local std::string tFailureReason;

} // namespace

const char* GetFailureReason() {
    // The pointer holds only until this thread sets another reason or ends; copy the text to keep
    // it longer.
    return tFailureReason.c_str();
}

void SetFailureReason(const char* reason) {
    // Null is stored as empty text, since a std::string must not be assigned a null pointer.
    tFailureReason = reason != nullptr ? reason : "";
}

const char* ResultName(Result result) {
    switch (result) {
    case Result::kOk:
        return "ok";
    case Result::kInvalidParam:
        return "invalid parameter";
    case Result::kBadFormat:
        return "bad format";
    case Result::kControlUnavailable:
        return "control unavailable";
    case Result::kPriorityLevelNeeded:
        return "cooperative level needed";
    case Result::kInvalidCall:
        return "invalid call";
    case Result::kNoDriver:
        return "no driver";
    case Result::kGeneric:
        return "device failure";
    }
    return "unknown result";
}

Format PcmFormat(std::uint32_t samplesPerSec, std::uint16_t bitsPerSample, std::uint16_t channels) {
    Format format;
    format.formatTag = kFormatPcm;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    // For 16 bits and 2 channels this gives 16 / 8 * 2 = 4 bytes a frame, hence 88200 bytes per
    // second at 22050 Hz.
    format.blockAlign = static_cast<std::uint16_t>(bitsPerSample / 8 * channels);
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    format.bitsPerSample = bitsPerSample;
    format.extraSize = 0;
    return format;
}

bool IsPlayableFormat(const Format& format) {
    // Both rate limits are themselves playable; avgBytesPerSec and extraSize don't affect the
    // answer.
    return format.formatTag == kFormatPcm && (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.blockAlign == format.channels * format.bitsPerSample / 8 &&
           format.samplesPerSec >= kFrequencyMinHz && format.samplesPerSec <= kFrequencyMaxHz;
}

} // namespace platform::sound
