// Feeds arbitrary bytes to the media player as its video file: opening either fails with
// MediaError or succeeds, and a file that opened plays on a virtual clock for a few seconds,
// every picture shown being the display area's size. Nothing may crash, hang or read outside
// its data. The display area, tiny, odd or large, is picked by the input's length, so that the
// seeds' pictures (from 1 x 1 to wider than the limit) are scaled to every kind of size.

#include "platform/form/Form.h"
#include "platform/media/MediaPlayer.h"
#include "platform/system/VirtualClock.h"

#include "fuzz/FuzzFile.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

namespace pf = platform::form;
namespace pm = platform::media;
namespace ps = platform::system;

// How long an opened file plays, in milliseconds of the virtual clock, and the step of the loop.
constexpr std::uint32_t kPlayMs = 3000;
constexpr std::uint32_t kStepMs = 20;

struct Area {
    int width;
    int height;
};
constexpr Area kAreas[] = {{64, 48}, {1, 1}, {2, 3}, {17, 5}, {3, 240}, {320, 240}, {640, 2}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzz::ScratchFilePath("fuzz_media_open");
    if (!fuzz::WriteScratchFile(path, data, size)) {
        std::abort();
    }
    ps::VirtualClock clock;
    ps::ScopedClock installed(clock);
    const Area area = kAreas[size % (sizeof kAreas / sizeof kAreas[0])];
    pf::Form form;
    form.clientWidth = area.width;
    form.clientHeight = area.height;
    pm::MediaPlayer player(form, std::make_unique<pm::RecordingAudioSink>());
    player.bounds = pf::Rect{0, 0, area.width + 16, area.height + 12};
    player.fileName = path;
    try {
        player.Open();
    } catch (const pm::MediaError&) {
        if (player.IsOpen()) {
            std::abort(); // a failed open left the player open
        }
        return 0;
    }
    player.Play();
    while (player.IsPlaying() && clock.NowMs() < kPlayMs) {
        clock.Advance(kStepMs);
        player.Tick(clock.NowMs());
        const pf::Picture* picture = form.ShownPicture();
        if (picture != nullptr &&
            (picture->width != area.width || picture->height != area.height ||
             picture->rgb.size() != static_cast<std::size_t>(area.width) * area.height * 3)) {
            std::abort(); // a picture not of the display area's size
        }
    }
    player.Close();
    return 0;
}
