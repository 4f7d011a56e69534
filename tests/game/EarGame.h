#pragma once
// The whole game in this process, as umvcore runs it, faster than real time: the data set of the
// build's install folder, the main window on the scripted window backend, the scene kit opened
// without a window, and the sound engine's paired-reverb output with its HRTF engine on the
// platform's test device. The game's idle event runs once a frame on the virtual clock; the
// engine's worker is never released: the rig runs its list updates and its due blocks where the
// worker would, and pumps the device for exactly the time the clock moved on, so what the device
// mixes is the game's binaural output, sample for sample the same on every run.
//
// Keys reach the game as the platform's key messages (scan codes), through the window procedure
// and the key table, as a keyboard does.
//
// The rig's report reads the game's state; a player must not: it hears only Heard().
//
// Life: one game per process, since the game's globals start as a new program's. PlayInChild
// runs a game in a child process and hands its report back.
// Thread safety: the constructing thread only.

#include "platform/system/VirtualClock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDSTessalinePairReverb;

namespace platform::sound {
class TestDevice;
}

namespace earplayer {

// The keys a player presses, by their names on the keyboard.
enum class Key { Esc, Enter, F1, F2, F3, F4, Up, Down, Left, Right };

// What the game's state says at a moment, for reports only.
struct GameReport {
    int bandSize = 0;
    int collected = 0;
    bool onStage = false; // in the finishing sector with the whole band
    bool scoreSpoken = false;
    int energy = 0;
    int secondsLeft = 0; // of the 1800 counted
    int sector = -1;
    float x = 0.0f; // the player's position on the ground plane
    float z = 0.0f;
    int playedMs = 0;   // since play began (Enter on the title)
    bool ended = false; // the program would have ended (quit or game over)
    std::string note;   // the player's own words on how the game went
};

class EarGame {
public:
    static constexpr std::uint32_t kFrameMs = 20;
    static constexpr int kRateHz = 22050;

    // Loads the game from the install folder with the band drawn from bandSeed (the game's test
    // setting); false from Ready() when something could not be set up, with the reason.
    EarGame(const std::string& installFolder, long long bandSeed);
    ~EarGame();
    EarGame(const EarGame&) = delete;
    EarGame& operator=(const EarGame&) = delete;

    bool Ready() const { return error_.empty(); }
    const std::string& InstallFolder() const { return installFolder_; }
    const std::string& Error() const { return error_; }

    // One turn of the message loop: the key messages posted, then the idle event, then the sound
    // of the frame's time. False once the program would have ended.
    bool Frame();
    void Press(Key key);
    void Release(Key key);

    // The interleaved stereo samples (left, right) the device mixed during the last Frame.
    const std::vector<std::int16_t>& Heard() const { return heard_; }
    std::uint32_t NowMs() { return clock_.NowMs(); }

    GameReport Report() const;

private:
    void SetUp(const std::string& installFolder, long long bandSeed);
    void PumpSound();
    void PostKey(Key key, bool down);

    std::string error_;
    std::string installFolder_;
    std::string previousFolder_;
    mutable platform::system::VirtualClock clock_{1000};
    std::unique_ptr<platform::system::ScopedClock> clockGuard_;
    CDSTessalinePairReverb* engine_ = nullptr;      // the game's SoundEngine; the game deletes it
    platform::sound::TestDevice* device_ = nullptr; // owned by the engine
    std::uint32_t soundStartMs_ = 0;
    std::uint64_t pumpedFrames_ = 0;
    std::vector<std::int16_t> heard_;
    bool ended_ = false;
    std::uint32_t playStartMs_ = 0;
    bool playing_ = false;
};

// Runs play(game) in a child process on a new game of that seed and answers the report play
// returned (note "child failed: ..." when the child did not report).
GameReport PlayInChild(const std::string& installFolder, long long bandSeed,
                       const std::function<GameReport(EarGame&)>& play);
// The same for several seeds, up to `jobs` children at a time; the reports in the seeds' order.
std::vector<GameReport> PlayInChildren(const std::string& installFolder,
                                       const std::vector<long long>& bandSeeds, int jobs,
                                       const std::function<GameReport(EarGame&)>& play);

} // namespace earplayer
