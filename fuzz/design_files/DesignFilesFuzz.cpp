// Feeds arbitrary files to one sound-design reader, chosen at build time by DESIGN_READER:
// 0 sound sources, 1 pickups, 2 sectors, 3 reverb pairs. The readers run in a data folder of
// their own with the speaker model, a WAV file and the slots registered, without an engine;
// boxes go to the window system's scripted backend.

#include "game/ClumpName.h"
#include "game/DesignFiles.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/World.h"
#include "platform/system/Clock.h"
#include "platform/system/Paths.h"
#include "platform/system/VirtualClock.h"
#include "platform/window/ScriptedBackend.h"
#include "platform/window/Window.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include "fuzz/FuzzFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace ps = platform::scene;

namespace {

constexpr char kDesign[] = "fuzz.umv";

// The data folder, made once per process and the working folder from then on.
void MakeDataFolder() {
    static const bool made = [] {
        const std::string& scratch = fuzz::ScratchFilePath("fuzz_design_files");
        const fs::path root = scratch + ".d";
        for (const char* folder : {"UMV/Wave/wet", "UMV/models", "UMV/reverbsettings",
                                   "UMV/pickupsettings", "UMV/sectorsettings"}) {
            fs::create_directories(root / folder);
        }
        scenebuilder::SceneBuilder builder;
        std::string error;
        if (!builder.Parse("clump\nbox 0 0 0 1 1 1 1\n", &error) ||
            !builder.Write((root / "UMV/models/Speaker2.dff").string(), &error)) {
            std::abort();
        }
        // A mono WAV of a few samples, so that a named sound exists.
        const unsigned char wav[] = {'R', 'I', 'F',  'F',  44, 0, 0, 0, 'W', 'A', 'V', 'E',  'f',
                                     'm', 't', ' ',  16,   0,  0, 0, 1, 0,   1,   0,   0x22, 0x56,
                                     0,   0,   0x44, 0xAC, 0,  0, 2, 0, 16,  0,   'd', 'a',  't',
                                     'a', 8,   0,    0,    0,  1, 0, 2, 0,   3,   0,   4,    0};
        std::ofstream(root / "UMV/Wave/a.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav), sizeof wav);
        fs::current_path(root);
        RegisterSoundSlotsPlugin();
        RegisterClumpNamePlugin();
        return true;
    }();
    (void)made;
}

std::string ReaderFile() {
    switch (DESIGN_READER) {
    case 0:
        return DesignFilePath(DesignFile::SoundSources, kDesign);
    case 1:
        return DesignFilePath(DesignFile::Pickups, kDesign);
    case 2:
        return DesignFilePath(DesignFile::Sectors, kDesign);
    default:
        return DesignFilePath(DesignFile::ReverbPairs, kDesign);
    }
}

void Read() {
    switch (DESIGN_READER) {
    case 0:
        LoadSoundSources(kDesign);
        break;
    case 1:
        LoadPickupSettings(kDesign);
        break;
    case 2:
        LoadSectorSettings(kDesign);
        break;
    default:
        LoadReverbPairSettings(kDesign);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MakeDataFolder();
    std::string path = platform::system::ResolveFileName(ReaderFile());
    if (!fuzz::WriteScratchFile(path, data, size)) {
        return 0;
    }
    // A fresh record of boxes each time, and sleeps that take no time.
    platform::window::UseScriptedBackend();
    platform::system::VirtualClock clock;
    platform::system::ScopedClock useClock(clock);
    ps::World world;
    WalkWorld = &world;
    ResetGameTables();
    Read();
    // What the readers made is checked to be in bounds, then goes with the world.
    for (const SoundSource& source : SoundSources) {
        if (std::strlen(source.name) >= sizeof source.name) {
            std::abort();
        }
    }
    if (ReverbPairCount < 0 || ReverbPairCount > kReverbPairCount) {
        std::abort();
    }
    std::vector<ps::Clump*> clumps = world.GetClumps();
    for (ps::Clump* clump : clumps) {
        world.RemoveClump(clump);
        delete clump;
    }
    WalkWorld = nullptr;
    for (SoundSource& source : SoundSources) {
        source.clump = nullptr;
    }
    for (ReverbPair& pair : ReverbPairs) {
        pair.firstClump = nullptr;
        pair.secondClump = nullptr;
    }
    return 0;
}
