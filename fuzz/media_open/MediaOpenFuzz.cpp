// Feeds arbitrary bytes to the media player as its video file: opening either fails with
// MediaError or succeeds, and a file that opened plays on a virtual clock for a few seconds,
// every picture shown being the display area's size. Nothing may crash, hang or read outside
// its data.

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzz::ScratchFilePath("fuzz_media_open");
    if (!fuzz::WriteScratchFile(path, data, size)) {
        std::abort();
    }
    ps::VirtualClock clock;
    ps::ScopedClock installed(clock);
    pf::Form form;
    form.clientWidth = 64;
    form.clientHeight = 48;
    pm::MediaPlayer player(form, std::make_unique<pm::RecordingAudioSink>());
    player.bounds = pf::Rect{0, 0, 80, 60};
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
            (picture->width != 64 || picture->height != 48 || picture->rgb.size() != 64 * 48 * 3)) {
            std::abort(); // a picture not of the display area's size
        }
    }
    player.Close();
    return 0;
}
