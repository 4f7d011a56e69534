/*
 * Builds a throwaway install folder on disk and then enters it. The constructor makes the
 * sub-folders first, because the model and sound files are written into them, and changes the
 * working folder last. WithBuiltInWaves later adds files through Path, which maps the game's
 * backslash names into the folder.
 */
#include "tests/support/GameDataFolder.h"

#include "game/SoundBinding.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <cstring>

namespace fs = std::filesystem;

namespace testsupport {

GameDataFolder::GameDataFolder() : folder_("umv-sound") {
    for (const char* folder :
         {"UMV/Wave/wet", "UMV/Wave/sector", "UMV/models", "UMV/reverbsettings",
          "UMV/playersettings", "UMV/pickupsettings", "UMV/sectorsettings", "UMV/gamesettings"}) {
        fs::create_directories(folder_ / folder);
    }
    scenebuilder::SceneBuilder builder;
    std::string error;
    // Write runs only if Parse succeeded; either one leaves its reason in error, and construction
    // carries on with problem_ set.
    if (!builder.Parse("clump\nbox -0.5 0 -0.5 0.5 1 0.5 1\n", &error) ||
        !builder.Write((folder_ / "UMV/models/Speaker2.dff").string(), &error)) {
        problem_ = "the speaker model: " + error;
    }
    WriteWav(folder_ / "UMV/Wave/mono.wav", 1, NonZeroNoise(kWavFrames, 8000, 1));
    WriteWav(folder_ / "UMV/Wave/stereo.wav", 2, NonZeroNoise(2 * kWavFrames, 3000, 2));
    WriteFile(folder_ / "UMV/Wave/broken.wav", "this is not a wave file");
    working_.emplace(folder_.Path());
}

void GameDataFolder::WithBuiltInWaves() {
    FillWaveNameTable();
    for (const char* name : WaveNameTable) {
        // Without the slash conversion in Path, parent_path would not see the sub-folders inside a
        // backslash name.
        const fs::path path = Path(name);
        fs::create_directories(path.parent_path());
        const int channels = std::strstr(name, "stereo") != nullptr ? 2 : 1;
        // The count covers interleaved samples: a stereo name gets 4096, which is still 2048
        // frames.
        WriteWav(path, channels,
                 NonZeroNoise(static_cast<std::size_t>(kWavFrames * channels), 4000, 3));
    }
}

fs::path GameDataFolder::Path(const std::string& gameName) const {
    std::string name = gameName;
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return folder_ / name;
}

} // namespace testsupport
