// The mixer's callback path allocates nothing: a backend calls it on the audio thread, where a
// call into the allocator can wait on a lock held elsewhere. Global operator new is replaced in
// this program to count the allocations the calling thread makes while counting is on.

#include "platform/sound/Device.h"

#include "SoundTestSupport.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local int tAllocations = 0;

void* Allocate(std::size_t bytes) {
    if (tCounting) {
        ++tAllocations;
    }
    if (void* p = std::malloc(bytes != 0 ? bytes : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace platform::sound {
namespace {

using testing::MakeBuffer;
using testing::OpenTestDevice;

TEST(MixerAllocationTest, MixingAllocatesNothingWhateverTheChunkAndFormats) {
    // Each voice format, and requests shorter and longer than the mixer's own chunk, from the
    // first mix of a new device on.
    const struct {
        std::uint16_t channels;
        std::uint32_t rateHz;
        std::uint32_t frames;
    } cases[] = {{1, 22050, 256}, {2, 22050, 4096}, {1, 11025, 3000}, {2, 44100, 1}};
    for (const auto& c : cases) {
        auto device = OpenTestDevice();
        auto buffer =
            MakeBuffer(*device, std::vector<std::int16_t>(2000, 100), c.channels, c.rateHz);
        ASSERT_EQ(buffer->Play(kPlayLooping), Result::kOk);
        std::vector<std::uint8_t> out(std::size_t{c.frames} * 4);
        tAllocations = 0;
        tCounting = true;
        device->PumpInto(out.data(), c.frames);
        device->PumpInto(out.data(), c.frames);
        tCounting = false;
        EXPECT_EQ(tAllocations, 0)
            << c.channels << " channels at " << c.rateHz << " Hz, " << c.frames << " frames";
    }
}

} // namespace
} // namespace platform::sound
