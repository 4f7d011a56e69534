/*
 * Mixes only when a test pumps, on the calling thread, so the sound advances by frames asked for
 * and not by elapsed time. The On... overrides answer kGeneric for the steps chosen at
 * construction.
 */
#include "platform/sound/TestDevice.h"

#include <cassert>
#include <cstring>

namespace platform::sound {

TestDevice::TestDevice(TestDeviceFailures failures, std::uint32_t writeLeadFrames)
    : failures_(failures) {
    SetWriteLeadFrames(writeLeadFrames);
}

TestDevice::~TestDevice() {
    // Called here while the object is still a whole TestDevice; after this body, virtual calls no
    // longer reach its overrides.
    Detach();
}

std::vector<std::uint8_t> TestDevice::PumpBytes(std::uint32_t frameCount) {
    const Format format = GetOutputFormat();
    std::vector<std::uint8_t> bytes(std::size_t{frameCount} * format.blockAlign);
    MixInto(bytes.data(), frameCount);
    return bytes;
}

std::vector<std::int16_t> TestDevice::Pump(std::uint32_t frameCount) {
    assert(GetOutputFormat().bitsPerSample == 16 && "Pump needs a 16-bit output format");
    const std::vector<std::uint8_t> bytes = PumpBytes(frameCount);
    // Two bytes make a sample: 3 stereo frames give 12 bytes and so 6 samples, left and right in
    // turn.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

Result TestDevice::OnCooperativeLevel() {
    return failures_.cooperativeLevel ? Result::kGeneric : Result::kOk;
}

Result TestDevice::OnCreatePrimaryBuffer() {
    return failures_.primaryBuffer ? Result::kGeneric : Result::kOk;
}

Result TestDevice::OnPrimaryFormat(const Format&) {
    return failures_.primaryFormat ? Result::kGeneric : Result::kOk;
}

} // namespace platform::sound
