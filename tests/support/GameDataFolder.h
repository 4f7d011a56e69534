#pragma once
// A data folder of its own for the game's tests and benchmarks, laid out like the install folder
// and made the working folder while the object lives, as the game runs in its install folder:
// UMV/ with the design sub-folders, the speaker model "UMV/models/Speaker2.dff", a mono and a
// stereo WAV of equal length (kMonoWav, kStereoWav) and a file that is no WAV (kBrokenWav).
// WithBuiltInWaves adds a WAV for every entry of the game's built-in wave table.
//
// Thread safety: make and use it on the test's main thread (it changes the working folder).

#include "tests/support/Files.h"

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// The folder's WAV files as the game names them.
inline constexpr char kMonoWav[] = "UMV\\Wave\\mono.wav";
inline constexpr char kStereoWav[] = "UMV\\Wave\\stereo.wav";
inline constexpr char kBrokenWav[] = "UMV\\Wave\\broken.wav";
inline constexpr char kMissingWav[] = "UMV\\Wave\\missing.wav";
// The frames of each WAV file the folder makes.
inline constexpr int kWavFrames = 2048;

class GameDataFolder {
public:
    GameDataFolder();

    // What could not be made ("" when the whole folder was), for the caller to report.
    const std::string& Problem() const { return problem_; }
    void WithBuiltInWaves();
    // The folder's path of a name written as the game writes it ("UMV\Wave\x.wav").
    std::filesystem::path Path(const std::string& gameName) const;
    const std::filesystem::path& Root() const { return folder_.Path(); }

private:
    TempFolder folder_;
    std::string problem_;
    // Last, so that the working folder is put back before the folder goes.
    std::optional<WorkingFolder> working_;
};

} // namespace testsupport
