#pragma once
// The test backend: a device whose time stands still until the test pumps frames, and which
// hands the mixed output back. Failures of the device's steps can be injected.
//
// Thread safety: like every device, safe from any thread; Pump mixes on the calling thread.

#include "platform/sound/Device.h"

#include <cstdint>
#include <vector>

namespace platform::sound {

// Steps of opening a device that a test device fails with kGeneric when asked to.
struct TestDeviceFailures {
    bool cooperativeLevel = false;
    bool primaryBuffer = false;
    bool primaryFormat = false;
};

class TestDevice final : public Device {
public:
    // writeLeadFrames: output frames by which the write cursor leads the play cursor.
    explicit TestDevice(TestDeviceFailures failures = {}, std::uint32_t writeLeadFrames = 0);
    ~TestDevice() override;

    // Mixes the next frameCount frames and answers them as interleaved samples; the output
    // format must be 16-bit.
    std::vector<std::int16_t> Pump(std::uint32_t frameCount);
    // The same for any output format, as bytes.
    std::vector<std::uint8_t> PumpBytes(std::uint32_t frameCount);
    // Mixes into out (frameCount frames of the output format), as a backend's callback does.
    void PumpInto(std::uint8_t* out, std::uint32_t frameCount) { MixInto(out, frameCount); }

protected:
    Result OnCooperativeLevel() override;
    Result OnCreatePrimaryBuffer() override;
    Result OnPrimaryFormat(const Format& format) override;

private:
    TestDeviceFailures failures_;
};

// Installs a device factory for CreateDevice while it exists and restores the previous one
// after. For tests of code that opens its own device.
class ScopedDeviceFactory {
public:
    explicit ScopedDeviceFactory(DeviceFactory factory)
        : previous_(SetDeviceFactory(std::move(factory))) {}
    ~ScopedDeviceFactory() { SetDeviceFactory(std::move(previous_)); }
    ScopedDeviceFactory(const ScopedDeviceFactory&) = delete;
    ScopedDeviceFactory& operator=(const ScopedDeviceFactory&) = delete;

private:
    DeviceFactory previous_;
};

} // namespace platform::sound
