#include "tests/game/SoundTestSupport.h"

#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/sound/TestDevice.h"
#include "platform/window/ScriptedBackend.h"
#include "platform/window/Window.h"
#include "tests/tessaline/WaveImage.h"
#include "tools/scenebuilder/SceneBuilder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace soundtest {

// --- Files --------------------------------------------------------------------------------------

void WriteWav(const fs::path& path, int channels, const std::vector<std::int16_t>& samples) {
    const wave_image::Bytes image =
        wave_image::PcmWave16(static_cast<std::uint16_t>(channels), 22050, samples);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
}

std::vector<std::int16_t> Noise(std::size_t frames, int channels, int amplitude, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> sample(1, amplitude);
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    for (std::int16_t& s : samples) {
        s = static_cast<std::int16_t>(random() % 2 == 0 ? sample(random) : -sample(random));
    }
    return samples;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

DataFolder::DataFolder() {
    static int count = 0;
    root_ = fs::temp_directory_path() /
            ("umv-sound-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    for (const char* folder :
         {"UMV/Wave/wet", "UMV/Wave/sector", "UMV/models", "UMV/reverbsettings",
          "UMV/playersettings", "UMV/pickupsettings", "UMV/sectorsettings", "UMV/gamesettings"}) {
        fs::create_directories(root_ / folder);
    }
    scenebuilder::SceneBuilder builder;
    std::string error;
    EXPECT_TRUE(builder.Parse("clump\nbox -0.5 0 -0.5 0.5 1 0.5 1\n", &error)) << error;
    EXPECT_TRUE(builder.Write((root_ / "UMV/models/Speaker2.dff").string(), &error)) << error;
    WriteWav(root_ / "UMV/Wave/mono.wav", 1, Noise(kWavFrames, 1, 8000, 1));
    WriteWav(root_ / "UMV/Wave/stereo.wav", 2, Noise(kWavFrames, 2, 3000, 2));
    WriteText(root_ / "UMV/Wave/broken.wav", "this is not a wave file");
    previous_ = fs::current_path();
    fs::current_path(root_);
}

DataFolder::~DataFolder() {
    fs::current_path(previous_);
    fs::remove_all(root_);
}

void DataFolder::WithBuiltInWaves() {
    FillWaveNameTable();
    for (const char* name : WaveNameTable) {
        const fs::path path = Path(name);
        fs::create_directories(path.parent_path());
        const bool stereo = std::strstr(name, "stereo") != nullptr;
        WriteWav(path, stereo ? 2 : 1, Noise(kWavFrames, stereo ? 2 : 1, 4000, 3));
    }
}

fs::path DataFolder::Path(const std::string& gameName) const {
    std::string name = gameName;
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return root_ / name;
}

// --- The recording engine -----------------------------------------------------------------------

namespace {

RecordingEngine* Recorder(CTLBuffer* buffer) {
    return static_cast<RecordingEngine*>(buffer->GetEngine());
}

std::string Number(float value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string Numbers(float a, float b, float c) {
    return Number(a) + " " + Number(b) + " " + Number(c);
}

// Records the buffer-base operations the binding uses, then does them.
template <typename Base> class Recording : public Base {
public:
    using Base::Base;

    void Play(bool loop) override {
        Recorder(this)->Record(this, loop ? "Play loop" : "Play once");
        Base::Play(loop);
    }
    void Stop() override {
        if (!marking_) {
            Recorder(this)->Record(this, "Stop");
        }
        Base::Stop();
    }
    void SetVolume(float gain) override {
        Recorder(this)->Record(this, "SetVolume " + Number(gain));
        Base::SetVolume(gain);
    }
    void SetCurrentPosition(int positionBytes) override {
        Recorder(this)->Record(this, "SetCurrentPosition " + std::to_string(positionBytes));
        Base::SetCurrentPosition(positionBytes);
    }
    // The stop that marking makes is the engine's own, not the binding's.
    void MarkForDelete() override {
        Recorder(this)->Record(this, "MarkForDelete");
        marking_ = true;
        Base::MarkForDelete();
        marking_ = false;
    }

private:
    bool marking_ = false;
};

// Records the 3D operations too.
template <typename Base> class Recording3D : public Recording<Base> {
public:
    using Recording<Base>::Recording;

    void SetPosition(float x, float y, float z) override {
        Recorder(this)->Record(this, "SetPosition " + Numbers(x, y, z));
        Base::SetPosition(x, y, z);
    }
    void SetDistances(float minDistance, float maxDistance, float rolloff) override {
        Recorder(this)->Record(this, "SetDistances " + Numbers(minDistance, maxDistance, rolloff));
        Base::SetDistances(minDistance, maxDistance, rolloff);
    }
    void SetCone(float inner, float outer, float factor) override {
        Recorder(this)->Record(this, "SetCone " + Numbers(inner, outer, factor));
        Base::SetCone(inner, outer, factor);
    }
};

// The device side of a fake buffer: its samples in memory, playing from the apply of a play
// request until the test ends it.
template <typename Base> class FakeDevice : public Base {
public:
    FakeDevice(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes, int flags)
        : Base(engine, format, sizeBytes, flags), samples_(sizeBytes) {}

    std::uint32_t GetWriteCursor() override { return 0; }
    std::uint32_t GetPlayCursor() override { return 0; }
    void* Lock() override { return samples_.data(); }
    double GetTimeLeft() override { return 0.0; }
    bool IsStreaming() override { return false; }
    void* GetNativeBuffer() override { return nullptr; }
    // As the device buffers: a committed play request counts as playing until it is applied.
    bool IsPlaying() override {
        const TLBufferParams committed = this->ReadCommitted();
        return playing_ || (committed.play && committed.playChanged);
    }
    void ApplyPlay(bool) override { playing_ = true; }
    void ApplyCurrentPosition(int) override {}
    void ApplyFrequency(int) override {}
    void ApplyVolume(float) override {}
    void ApplyPan(float) override {}
    void ApplyStop() override { playing_ = false; }
    void ApplyFormat(const WAVEFORMATEX&) override {}
    void End() { playing_ = false; }

private:
    std::vector<std::uint8_t> samples_;
    bool playing_ = false;
};

class FakeSpatialBase : public FakeDevice<CTL3DBuffer> {
public:
    using FakeDevice<CTL3DBuffer>::FakeDevice;
    void ApplyPosition(float, float, float) override {}
    void ApplyVelocity(float, float, float) override {}
    void ApplyOrientation(float, float, float) override {}
    void ApplyDistances(float, float, float) override {}
};

using RecordingPlain = Recording<FakeDevice<CTLBuffer>>;
using RecordingSpatial = Recording3D<FakeSpatialBase>;

class RecordingPair final : public Recording3D<CTLORVRev3DBuffer> {
public:
    using Recording3D<CTLORVRev3DBuffer>::Recording3D;

    void SelectPair(const char* name) override {
        Recorder(this)->Record(this, std::string("SelectPair ") + name);
        CTLORVRev3DBuffer::SelectPair(name);
    }
    void AddWavePair(const char* dry, const char* wet, const char* name) override {
        Recorder(this)->Record(this, std::string("AddWavePair ") + dry + " " +
                                         (wet != nullptr ? wet : "-") + " " + name);
        CTLORVRev3DBuffer::AddWavePair(dry, wet, name);
    }
    void RemovePair(const char* name) override {
        Recorder(this)->Record(this, std::string("RemovePair ") + name);
        CTLORVRev3DBuffer::RemovePair(name);
    }
    void SetPairLevels(float wet, float dry) override {
        Recorder(this)->Record(this, "SetPairLevels " + Number(wet) + " " + Number(dry));
        CTLORVRev3DBuffer::SetPairLevels(wet, dry);
    }
    void SetPairWetFloor(float floor) override {
        Recorder(this)->Record(this, "SetPairWetFloor " + Number(floor));
        CTLORVRev3DBuffer::SetPairWetFloor(floor);
    }
};

} // namespace

RecordingEngine::RecordingEngine()
    : CDSTessalinePairReverb(nullptr, 22050, std::make_unique<platform::sound::TestDevice>()) {
    engine3D_ = new CTLORVRev3DEngine(this);
    engine3D_->SetRendererPool(&pool_, nullptr);
    Set3DEngine(engine3D_);
    CreateListener();
}

RecordingEngine::~RecordingEngine() {
    if (GetListener() != nullptr) {
        DeleteListener();
    }
    // Marked buffers go at the first update, the rings of pair buffers at the second.
    UpdateLists();
    UpdateLists();
}

Log RecordingEngine::Take() {
    Log taken;
    taken.swap(log_);
    return taken;
}

Log RecordingEngine::Entries(const std::string& prefix) const {
    Log found;
    for (const std::string& entry : log_) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

std::string RecordingEngine::Label(const CTLBuffer* buffer) const {
    auto it = labels_.find(buffer);
    return it != labels_.end() ? it->second : "";
}

void RecordingEngine::Record(const CTLBuffer* buffer, const std::string& entry) {
    log_.push_back(Label(buffer) + " " + entry);
}

void RecordingEngine::EndPlayback(CTLBuffer* buffer) {
    static_cast<RecordingPlain*>(buffer)->End();
}

void RecordingEngine::Name(const CTLBuffer* buffer, const char* kind) {
    labels_[buffer] = kind + std::to_string(++counts_[kind]);
}

CTLBuffer* RecordingEngine::CreateBuffer(std::uint32_t sizeBytes, int flags,
                                         const WAVEFORMATEX* format) {
    // The output rings of pair buffers (every control, flags -1) are the device's own.
    if (flags == -1) {
        return CDSTessalinePairReverb::CreateBuffer(sizeBytes, flags, format);
    }
    auto* buffer = new RecordingPlain(this, format, sizeBytes, flags);
    Name(buffer, "plain");
    AddBuffer(buffer);
    return buffer;
}

CTLBuffer* RecordingEngine::Create3DBuffer(std::uint32_t sizeBytes, const WAVEFORMATEX* format) {
    auto* buffer = new RecordingSpatial(this, format, sizeBytes, 0);
    Name(buffer, "3d");
    AddBuffer(buffer);
    return buffer;
}

CTLORVRev3DBuffer* RecordingEngine::CreatePairReverbBuffer() {
    auto* buffer = new RecordingPair(engine3D_);
    Name(buffer, "pair");
    AddBuffer(buffer);
    return buffer;
}

void RecordingEngine::Commit() {
    log_.push_back("commit");
    CDSTessalinePairReverb::Commit();
}

void ClearSoundTables() {
    for (SoundSource& source : SoundSources) {
        source = SoundSource{};
        source.maxDistance = -1.0f;
    }
    for (Car& car : Cars) {
        car = Car{};
    }
    for (BandPlayer& player : BandPlayers) {
        player = BandPlayer{};
    }
    for (ReverbPair& pair : ReverbPairs) {
        pair = ReverbPair{};
    }
    for (SectorSettings& sector : Sectors) {
        sector = SectorSettings{};
    }
    for (PlayerSound& sound : PlayerSounds) {
        sound = PlayerSound{};
    }
    BandSize = -5;
    FloorMaterial = 0;
    ReverbPairCount = 0;
    SourceFileSpare = 0;
    LoadedSourceCount = 0;
    MainCamera = nullptr;
    CollisionClump = nullptr;
    // The tables hold the whole design, and the current design is the game's.
    DesignKeptOnDisk = DesignOnDisk{};
    std::snprintf(CurrentDesignName, sizeof CurrentDesignName, "%s", kDefaultDesignName);
}

void RecordingEngineTest::SetUp() {
    ClearSoundTables();
    UseBoxRecorder();
    data_ = std::make_unique<DataFolder>();
    data_->WithBuiltInWaves();
    RegisterSlotsOnce();
    engine_ = std::make_unique<RecordingEngine>();
    SoundEngine = engine_.get();
}

void RecordingEngineTest::TearDown() {
    // Empties every slot and the prompt, as at shutdown, but the engine is the test's.
    for (int i = 0; i < 2; ++i) {
        StopPrompt();
    }
    SoundEngine = nullptr;
    engine_.reset();
    data_.reset();
    ClearSoundTables();
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{}) << "a message box nobody expected";
}

// --- The real library ---------------------------------------------------------------------------

DummyAudio::DummyAudio(const fs::path& capture) {
    EXPECT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    EXPECT_EQ(setenv("UMV_SOUND_CAPTURE", capture.c_str(), 1), 0);
}

DummyAudio::~DummyAudio() {
    unsetenv("UMV_SOUND_CAPTURE");
}

std::vector<std::int16_t> ReadCapture(const fs::path& path) {
    std::vector<std::int16_t> samples;
    const std::string bytes = ReadText(path);
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            const std::size_t available = std::min<std::size_t>(size, bytes.size() - at - 8);
            samples.resize(available / 2);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

void RegisterSlotsOnce() {
    if (SoundSlotsOffset <= 0) {
        ASSERT_GT(RegisterSoundSlotsPlugin(), 0);
    }
}

namespace {

platform::window::ScriptedBackend* gBoxBackend = nullptr;
std::size_t gBoxesTaken = 0;

} // namespace

std::string PairBox(const char* path) {
    char text[256];
    std::snprintf(text, sizeof text, kWavePairFailedText, path);
    return std::string(kWavePairFailedCaption) + " | " + text;
}

void UseBoxRecorder() {
    gBoxBackend = &platform::window::UseScriptedBackend();
    gBoxesTaken = 0;
}

std::vector<std::string> TakeBoxes() {
    std::vector<std::string> boxes;
    if (gBoxBackend == nullptr) {
        return boxes;
    }
    const auto& shown = gBoxBackend->Boxes();
    for (; gBoxesTaken < shown.size(); ++gBoxesTaken) {
        boxes.push_back(shown[gBoxesTaken].caption + " | " + shown[gBoxesTaken].text);
    }
    return boxes;
}

} // namespace soundtest
