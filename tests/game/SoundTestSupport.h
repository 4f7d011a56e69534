#pragma once
// What the sound binding's tests share: a data folder of their own to work in, small WAV files,
// a recording engine that stands in for the engine library, and the real library on SDL's dummy
// audio driver with its output captured to a WAV file.
//
// The recording engine is the paired-reverb output on a test device with the paired-reverb 3D
// engine, whose worker is never released. Its plain and 3D buffers are fakes and its pair
// buffers real ones; all three record what the binding asks of them, in order, in one log
// ("3d1 SetPosition -1 3 2", "commit"). A buffer starts playing when the test applies the
// commits (ApplyCommits) and stops when the test ends it (EndPlayback).

#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "orv_util/OrvRender.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TLBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace soundtest {

// --- Files --------------------------------------------------------------------------------------

// A 16-bit WAV file at 22050 Hz of interleaved samples.
void WriteWav(const std::filesystem::path& path, int channels,
              const std::vector<std::int16_t>& samples);
// frames of white noise (none of them 0) for each channel, from a seed.
std::vector<std::int16_t> Noise(std::size_t frames, int channels, int amplitude, unsigned seed);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);

// A folder laid out like the install folder, made the working folder while the object lives:
// UMV/ with the design sub-folders, the speaker model "UMV/models/Speaker2.dff", a mono and a
// stereo WAV of equal length ("UMV/Wave/mono.wav", "UMV/Wave/stereo.wav") and a file that is no
// WAV ("UMV/Wave/broken.wav"). WithBuiltInWaves adds every file of the built-in wave table.
class DataFolder {
public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    void WithBuiltInWaves();
    // The folder's path of a name written as the game writes it ("UMV\Wave\x.wav").
    std::filesystem::path Path(const std::string& gameName) const;
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

inline constexpr char kMonoWav[] = "UMV\\Wave\\mono.wav";
inline constexpr char kStereoWav[] = "UMV\\Wave\\stereo.wav";
inline constexpr char kBrokenWav[] = "UMV\\Wave\\broken.wav";
inline constexpr char kMissingWav[] = "UMV\\Wave\\missing.wav";
inline constexpr int kWavFrames = 2048;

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

    COrvRenderPool pool_{1};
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

// The interleaved 16-bit stereo samples of a captured WAV file.
std::vector<std::int16_t> ReadCapture(const std::filesystem::path& path);

// Registers the slots once per program, as the game does at its plug-in event.
void RegisterSlotsOnce();

// Makes the window system's scripted backend the one in use, so that message boxes are recorded.
void UseBoxRecorder();
// The box that names a WAV file a pair could not take, as "caption | text".
std::string PairBox(const char* path);
// The message boxes shown since the last call, as "caption | text"; clears the record.
std::vector<std::string> TakeBoxes();

} // namespace soundtest
