#pragma once
// Private to platform/sound: the backend that CreateDevice opens when no other device factory is
// installed. DefaultBackend.cpp is the one file that names it, so the generic device knows no
// backend.

#include "platform/sound/Device.h"

#include <memory>

namespace platform::sound {

Result OpenDefaultBackend(std::unique_ptr<Device>* device);

} // namespace platform::sound
