// Feeds arbitrary bytes as the preset-view file "./views.txt" (in a scratch folder made the
// current one) to the reader, then walks and selects every view it holds.

#include "game/Camera.h"

#include "fuzz/FuzzFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A scratch folder of the process, made the current folder once.
void EnterScratchFolder() {
    static const bool entered = [] {
        char name[] = "/tmp/fuzz_preset_views_XXXXXX";
        if (mkdtemp(name) == nullptr || chdir(name) != 0) {
            std::abort();
        }
        return true;
    }();
    (void)entered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterScratchFolder();
    if (!fuzz::WriteScratchFile("views.txt", data, size)) {
        return 0;
    }
    const int loaded = LoadPresetViews();
    int nodes = 0;
    for (const PresetView* view = PresetViewList.head; view != nullptr; view = view->next) {
        ++nodes;
        // Every view has a name of printable characters only.
        if (view->name == nullptr) {
            std::abort();
        }
        for (const char* c = view->name; *c != '\0'; ++c) {
            if (static_cast<unsigned char>(*c) < 0x20 && *c != '\t') {
                std::abort();
            }
        }
    }
    if (nodes != PresetViewList.count || loaded != (nodes > 0 ? 1 : 0)) {
        std::abort();
    }
    platform::scene::Camera camera;
    platform::scene::Frame frame;
    camera.SetFrame(&frame);
    for (int i = 0; i <= nodes; ++i) {
        NextPresetView(&camera);
        (void)GetPresetViewName();
    }
    PreviousPresetView(&camera);
    FreePresetViews();

    // The line parser alone, on the raw bytes as one line.
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(std::strlen(line.c_str()));
    PresetView view;
    if (ParsePresetViewLine(line.c_str(), &view)) {
        delete[] view.name;
    }
    return 0;
}
