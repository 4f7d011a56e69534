#pragma once
// Helpers shared by the sound device tests: a test device ready for buffers, and buffers filled
// with chosen samples.

#include "platform/sound/TestDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace platform::sound::testing {

constexpr std::uint32_t kAllControls = kBufferCtrlFrequency | kBufferCtrlPan | kBufferCtrlVolume;

// A test device with its cooperative level set.
inline std::unique_ptr<TestDevice> OpenTestDevice(TestDeviceFailures failures = {},
                                                  std::uint32_t writeLeadFrames = 0) {
    auto device = std::make_unique<TestDevice>(failures, writeLeadFrames);
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, kCooperativeExclusive), Result::kOk);
    return device;
}

// A secondary 16-bit buffer holding the given interleaved samples.
inline std::unique_ptr<Buffer> MakeBuffer(Device& device, const std::vector<std::int16_t>& samples,
                                          std::uint16_t channels = 1, std::uint32_t rateHz = 22050,
                                          std::uint32_t flags = kAllControls) {
    const Format format = PcmFormat(rateHz, 16, channels);
    const BufferDesc desc{flags, static_cast<std::uint32_t>(samples.size() * 2), &format};
    std::unique_ptr<Buffer> buffer;
    EXPECT_EQ(device.CreateBuffer(desc, &buffer), Result::kOk);
    if (buffer == nullptr) {
        return nullptr;
    }
    void* memory = nullptr;
    std::uint32_t bytes = 0;
    EXPECT_EQ(buffer->Lock(0, 0, &memory, &bytes, nullptr, nullptr, kLockEntireBuffer),
              Result::kOk);
    std::memcpy(memory, samples.data(), bytes);
    return buffer;
}

// frameCount samples of a sine of the given period and amplitude.
inline std::vector<std::int16_t> Sine(std::uint32_t frameCount, std::uint32_t periodFrames,
                                      double amplitude) {
    std::vector<std::int16_t> samples(frameCount);
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        samples[i] = static_cast<std::int16_t>(
            std::lrint(amplitude * std::sin(2.0 * std::numbers::pi * i / periodFrames)));
    }
    return samples;
}

// Root mean square of one channel of interleaved stereo samples.
inline double ChannelRms(const std::vector<std::int16_t>& stereo, int channel) {
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < stereo.size(); i += 2) {
        const double s = stereo[i];
        sum += s * s;
        ++count;
    }
    return count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
}

inline double DecibelsBetween(double rms, double referenceRms) {
    return 20.0 * std::log10(rms / referenceRms);
}

} // namespace platform::sound::testing
