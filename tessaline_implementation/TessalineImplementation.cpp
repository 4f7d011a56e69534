#include "tessaline_implementation/TessalineImplementation.h"

#include "directsound/DSTessaline.h"
#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLEmu3DEngine.h"
#include "hrtf_engine/TLMessage.h"
#include "hrtf_engine/TLORV3DEngine.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "orv_util/OrvRender.h"
#include "tessaline/TL3DListener.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The output rate of every engine the factory makes.
constexpr int kSamplesPerSec = 22050;
// The kinds that 0 stands for.
constexpr int kDefaultOutputKind = tessaline::kOutputDirectSound;
constexpr int kDefault3DEngineKind = tessaline::kEngine3DHrtfWithFallback;
// Renderer pools of this kind make 16-bit renderers.
constexpr int kPoolKind16Bit = 1;

// The library-wide HRTF folder. Every copy ever stored is kept, so that a pool that holds one
// never sees it freed.
struct FolderStore {
    std::mutex mutex;
    const char* current = "";
    std::vector<std::unique_ptr<char[]>> copies;
};

FolderStore& Folders() {
    static FolderStore store;
    return store;
}

const char* CurrentFolder() {
    FolderStore& store = Folders();
    std::scoped_lock lock(store.mutex);
    return store.current;
}

// The values of IRC_SetParameters; nothing reads them.
constexpr std::size_t kParameterTextBytes = 32;
struct ParameterStore {
    std::mutex mutex;
    char text1[kParameterTextBytes] = {};
    short number = 0;
    char text2[kParameterTextBytes] = {};
    char text3[kParameterTextBytes] = {};
    char text4[kParameterTextBytes] = {};
};

ParameterStore& Parameters() {
    static ParameterStore store;
    return store;
}

void CopyCut(char (&to)[kParameterTextBytes], const char* from) {
    if (from == nullptr) {
        from = "";
    }
    const std::size_t length = strnlen(from, kParameterTextBytes - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The engine's messages as message boxes without an owner window and with an OK button; where no
// display can be reached, the engine's own line in the log.
void ShowMessageBox(const char* text, const char* caption) {
    if (HasDisplay() && SDL_ShowSimpleMessageBox(0, caption != nullptr ? caption : "",
                                                 text != nullptr ? text : "", nullptr) == 0) {
        return;
    }
    TLLogMessage(text, caption);
}

CTessaline* NewOutput(int outputKind, platform::sound::WindowHandle window) {
    switch (outputKind) {
    case tessaline::kOutputDirectSound:
        return new CDSTessaline(window, kSamplesPerSec, nullptr);
    case tessaline::kOutputPairReverb:
        return new CDSTessalinePairReverb(window, kSamplesPerSec, nullptr);
    default:
        return nullptr;
    }
}

// An HRTF engine of class Engine on output, with a new 16-bit pool for the stored folder.
template <typename Engine> std::unique_ptr<Engine> NewHrtfEngine(CTessaline* output) {
    auto engine = std::make_unique<Engine>(output);
    engine->AdoptRendererPool(std::make_unique<COrvRenderPool>(kPoolKind16Bit), CurrentFolder());
    return engine;
}

std::unique_ptr<CTL3DEngine> New3DEngine(int engine3DKind, CTessaline* output) {
    switch (engine3DKind) {
    case tessaline::kEngine3DHrtf:
        return NewHrtfEngine<CTLORV3DEngine>(output);
    case tessaline::kEngine3DHrtfWithFallback: {
        auto emulation = std::make_unique<CTLEmu3DEngine>(output);
        auto engine = NewHrtfEngine<CTLORV3DEngine>(output);
        engine->AdoptFallbackEngine(std::move(emulation));
        return engine;
    }
    case tessaline::kEngine3DPairReverb:
        return NewHrtfEngine<CTLORVRev3DEngine>(output);
    default:
        return nullptr;
    }
}

} // namespace

extern "C" {

CTessaline* CreateTessaline(int outputKind, int engine3DKind,
                            platform::sound::WindowHandle window) {
    if (outputKind == tessaline::kOutputDefault) {
        outputKind = kDefaultOutputKind;
    }
    if (engine3DKind == tessaline::kEngine3DDefault) {
        engine3DKind = kDefault3DEngineKind;
    }
    TLSetMessageHandler(&ShowMessageBox);
    std::unique_ptr<CTessaline> output;
    try {
        // A device failure leaves here as a CTLException pointer: the output's held worker is
        // discarded with it.
        output.reset(NewOutput(outputKind, window));
        if (output == nullptr) {
            return nullptr;
        }
        std::unique_ptr<CTL3DEngine> engine3D = New3DEngine(engine3DKind, output.get());
        output->Set3DEngine(engine3D.release());
        if (CTL3DEngine* bound = output->Get3DEngine()) {
            if (CTL3DListener* listener = bound->CreateListener()) {
                listener->SetOrientation(0, 1, 0, 0, 0, 1);
                listener->SetPosition(0, 0, 0);
            }
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The engine is complete: its worker may run it now.
    output->ReleaseStart();
    return output.release();
}

void ORV_SetHRTFDir(const char* folder) {
    FolderStore& store = Folders();
    std::scoped_lock lock(store.mutex);
    if (folder == nullptr) {
        store.current = nullptr;
        return;
    }
    const std::size_t bytes = std::strlen(folder) + 1;
    auto copy = std::make_unique<char[]>(bytes);
    std::memcpy(copy.get(), folder, bytes);
    store.current = copy.get();
    store.copies.push_back(std::move(copy));
}

const char* ORV_GetHRTFDir() {
    return CurrentFolder();
}

void IRC_SetParameters(const char* text1, short number, const char* text2, const char* text3,
                       const char* text4) {
    ParameterStore& store = Parameters();
    std::scoped_lock lock(store.mutex);
    CopyCut(store.text1, text1);
    store.number = number;
    CopyCut(store.text2, text2);
    CopyCut(store.text3, text3);
    CopyCut(store.text4, text4);
}

} // extern "C"
