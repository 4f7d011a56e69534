#include "platform/sound/DefaultBackend.h"

#include "platform/sound/SdlDevice.h"

namespace platform::sound {

// SDL2 audio; SDL_AUDIODRIVER picks SDL's own driver.
Result OpenDefaultBackend(std::unique_ptr<Device>* device) {
    return SdlDevice::Open(device);
}

} // namespace platform::sound
