#pragma once
// What the sound binding's tests share: a data folder of their own to work in (the game's data
// folder of tests/support, checked), a recording engine that stands in for the engine library, and
// the real library on SDL's dummy audio driver with its output captured to a WAV file.
//
// The recording engine is the engine rig of tests/support/PairReverbRig.h, whose worker is never
// released. Its plain and 3D buffers are fakes and its pair buffers real ones; all three record
// what the binding asks of them, in order, in one log ("3d1 SetPosition -1 3 2", "commit"). A
// buffer starts playing when the test applies the commits (ApplyCommits) and stops when the test
// ends it (EndPlayback).

#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TLBuffer.h"
#include "tests/support/GameDataFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace soundtest {

// --- Files --------------------------------------------------------------------------------------

// The data folder of tests/support/GameDataFolder.h; a test fails when it could not be made whole.
class DataFolder : public testsupport::GameDataFolder {
public:
    DataFolder() { EXPECT_EQ(Problem(), "") << "the data folder is not whole"; }
};

using testsupport::kBrokenWav;
using testsupport::kMissingWav;
using testsupport::kMonoWav;
using testsupport::kStereoWav;
using testsupport::kWavFrames;

// --- The recording engine -----------------------------------------------------------------------

using Log = std::vector<std::string>;

class RecordingEngine : public CDSTessalinePairReverb {
public:
    RecordingEngine();
    ~RecordingEngine() override;

    // The engine's log since the last call; clears it.
    Log Take();
    // The recorded entries that begin with prefix, without taking them.
    Log Entries(const std::string& prefix) const;
    // The buffer's label ("plain1", "3d2", "pair3"), or "" for one this engine did not make.
    std::string Label(const CTLBuffer* buffer) const;
    void Record(const CTLBuffer* buffer, const std::string& entry);
    // The worker's list update, run here: applies what was committed and frees marked buffers.
    void ApplyCommits() { UpdateLists(); }
    // Makes a fake buffer stop playing, as at the end of its sound.
    static void EndPlayback(CTLBuffer* buffer);

    CTLBuffer* CreateBuffer(std::uint32_t sizeBytes, int flags,
                            const WAVEFORMATEX* format) override;
    CTLBuffer* Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) override;
    CTLORVRev3DBuffer* CreatePairReverbBuffer() override;
    void Commit() override;

private:
    void Name(const CTLBuffer* buffer, const char* kind);

    CTLORVRev3DEngine* engine3D_ = nullptr; // owned by the output
    Log log_;
    std::map<const CTLBuffer*, std::string> labels_;
    std::map<std::string, int> counts_;
};

// Empties the sound tables and the loose values they use, as at program start but with every
// sound source out of use (max distance -1); the tables hold the whole design (nothing is kept
// from disk) and the current design is "ambe_2.umv".
void ClearSoundTables();

// Installs a recording engine as SoundEngine, with the slots registered and the sound tables
// cleared, for one test; clears and puts everything back afterwards and checks that no message
// box was left unread.
class RecordingEngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<RecordingEngine> engine_;
    std::unique_ptr<DataFolder> data_;
};

// --- The real library ---------------------------------------------------------------------------

// SDL's dummy driver for the library's device, its output captured to a file of the data folder
// (UMV_SOUND_CAPTURE), while the object lives.
class DummyAudio {
public:
    explicit DummyAudio(const std::filesystem::path& capture);
    ~DummyAudio();
    DummyAudio(const DummyAudio&) = delete;
    DummyAudio& operator=(const DummyAudio&) = delete;
};

// Registers the slots once per program, as the game does at its plug-in event.
void RegisterSlotsOnce();

// Makes the window system's scripted backend the one in use, so that message boxes are recorded.
void UseBoxRecorder();
// The box that names a WAV file a pair could not take, as "caption | text".
std::string PairBox(const char* path);
// The message boxes shown since the last call, as "caption | text"; clears the record.
std::vector<std::string> TakeBoxes();

} // namespace soundtest
