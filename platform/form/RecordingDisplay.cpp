/*
 * Stands in for a window by turning each drawing request into a stored record that a test can
 * inspect later. Times come from the system clock, so under a virtual clock both the records and
 * the armed window close follow virtual time.
 */
#include "platform/form/RecordingDisplay.h"

#include "platform/system/Clock.h"

namespace platform::form {
namespace {

// FNV-1a over the pixels: two different frames almost surely differ in it.
std::uint64_t HashOf(const Picture& picture) {
    // A picture without bytes hashes to this start value, not to 0. Width and height do not enter
    // the hash; Present records them separately.
    std::uint64_t hash = 14695981039346656037ull;
    for (std::uint8_t byte : picture.rgb) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return hash;
}

} // namespace

bool RecordingDisplay::Open(const Form& form) {
    if (failOpen_) {
        return false;
    }
    opened_ = true;
    windowWidth_ = form.clientWidth;
    windowHeight_ = form.clientHeight;
    return true;
}

void RecordingDisplay::Present(const Form& form) {
    Drawing drawing;
    drawing.atMs = system::NowMs();
    for (const Label* label : form.Labels()) {
        if (label->visible) {
            drawing.labels.push_back(label->caption);
        }
    }
    // Without a picture the drawing keeps its defaults, hash 0 included.
    if (const Picture* picture = form.ShownPicture()) {
        drawing.picture = true;
        drawing.pictureArea = form.PictureArea();
        drawing.pictureWidth = picture->width;
        drawing.pictureHeight = picture->height;
        drawing.pictureHash = HashOf(*picture);
    }
    drawings_.push_back(std::move(drawing));
}

bool RecordingDisplay::TakeEvents(bool* needsDrawing) {
    *needsDrawing = false;
    // The flag is needed because closeAtMs_ starts at 0, which would otherwise close the window on
    // the first pass. Once the time is reached, every later call answers true too.
    return closeArmed_ && system::NowMs() >= closeAtMs_;
}

} // namespace platform::form
