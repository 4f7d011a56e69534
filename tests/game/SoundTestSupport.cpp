/*
 * Implements the recording engine, the fixture around it and the helpers for the real library and
 * for message boxes. Template layers wrap each kind of buffer: a wrapper first writes an entry to
 * the engine's log and then calls the operation it overrides. Plain and 3D buffers rest on an
 * in-memory device, while pair buffers keep their real base class. The engine labels each buffer
 * as it makes it, and the log uses these labels to name buffers. The fixture installs the engine
 * as the global SoundEngine for one test and takes it down in reverse order.
 */
#include "tests/game/SoundTestSupport.h"

#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/sound/TestDevice.h"
#include "platform/window/ScriptedBackend.h"
#include "platform/window/Window.h"
#include "tests/support/PairReverbRig.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace soundtest {

// --- The recording engine -----------------------------------------------------------------------

namespace {

// The cast is unchecked: the buffer's engine has to be a RecordingEngine, which holds for the
// buffers that its create methods wrap.
RecordingEngine* Recorder(CTLBuffer* buffer) {
    return static_cast<RecordingEngine*>(buffer->GetEngine());
}

std::string Number(float value) {
    // Default stream format, with up to six significant digits: 1.0f gives "1" and 0.25f gives
    // "0.25", where std::to_string would give "1.000000".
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
        // The entry is written before the base acts, so that anything the base call logs in turn
        // comes after it.
        Recorder(this)->Record(this, loop ? "Play loop" : "Play once");
        Base::Play(loop);
    }
    void Stop() override {
        // Set only while MarkForDelete runs; a stop made in that time goes through but leaves no
        // entry.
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
        // Cleared again so that a later Stop from the binding is recorded.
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
        // Logs the coordinates as the binding passes them, that is, already in engine space.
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
    // The sample memory gets the full buffer size at once and is never resized, so the pointer
    // from Lock stays valid as long as the buffer lives.
    FakeDevice(CTessaline* engine, const WAVEFORMATEX* format, std::uint32_t sizeBytes, int flags)
        : Base(engine, format, sizeBytes, flags), samples_(sizeBytes) {}

    // Time does not pass for a fake buffer: both cursors stay at 0, and the sound ends only by
    // ApplyStop or End.
    std::uint32_t GetWriteCursor() override { return 0; }
    std::uint32_t GetPlayCursor() override { return 0; }
    void* Lock() override { return samples_.data(); }
    double GetTimeLeft() override { return 0.0; }
    bool IsStreaming() override { return false; }
    void* GetNativeBuffer() override { return nullptr; }
    // As the device buffers: a committed play request counts as playing until it is applied.
    bool IsPlaying() override {
        // After a play request is committed but before ApplyCommits, playing_ is still false, yet
        // the pending request already answers true. Once it is applied, playing_ takes over.
        const TLBufferParams committed = this->ReadCommitted();
        return playing_ || (committed.play && committed.playChanged);
    }
    // The loop flag is ignored, so a sound played once also goes on until it is stopped or ended.
    void ApplyPlay(bool) override { playing_ = true; }
    void ApplyCurrentPosition(int) override {}
    void ApplyFrequency(int) override {}
    void ApplyVolume(float) override {}
    void ApplyPan(float) override {}
    void ApplyStop() override { playing_ = false; }
    void ApplyFormat(const WAVEFORMATEX&) override {}
    // Ends playback without going through Stop, so no entry appears in the log.
    void End() { playing_ = false; }

private:
    std::vector<std::uint8_t> samples_;
    bool playing_ = false;
};

// Completes the fake device for 3D buffers. The apply steps do nothing, because the tests read
// positions and distances from the log and not from a device.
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

// Unlike the other two kinds, this one wraps the real pair buffer. Its selections share the log
// with the positions, so a test can see which voice a SetPosition was meant for: "pair1 SelectPair
// 2" precedes the position of voice 2.
class RecordingPair final : public Recording3D<CTLORVRev3DBuffer> {
public:
    using Recording3D<CTLORVRev3DBuffer>::Recording3D;

    void SelectPair(const char* name) override {
        Recorder(this)->Record(this, std::string("SelectPair ") + name);
        CTLORVRev3DBuffer::SelectPair(name);
    }
    void AddWavePair(const char* dry, const char* wet, const char* name) override {
        // The wet file may be null and is then logged as "-"; adding a null pointer to a string
        // would be undefined.
        Recorder(this)->Record(this, std::string("AddWavePair ") + dry + " " +
                                         (wet != nullptr ? wet : "-") + " " + name);
        CTLORVRev3DBuffer::AddWavePair(dry, wet, name);
    }
    void RemovePair(const char* name) override {
        Recorder(this)->Record(this, std::string("RemovePair ") + name);
        CTLORVRev3DBuffer::RemovePair(name);
    }
    // Takes and logs wet before dry, the opposite of the order in AddWavePair.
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
    : CDSTessalinePairReverb(nullptr, testsupport::kRigRateHz,
                             std::make_unique<platform::sound::TestDevice>()) {
    // In the body: the engine and the listener may already ask this object for buffers.
    engine3D_ = testsupport::UsePairReverbEngine(*this);
}

RecordingEngine::~RecordingEngine() {
    // The cleanup runs in this body, while the log and labels still exist and virtual calls still
    // reach this class.
    if (GetListener() != nullptr) {
        DeleteListener();
    }
    // Marked buffers go at the first update, the rings of pair buffers at the second.
    UpdateLists();
    UpdateLists();
}

Log RecordingEngine::Take() {
    Log taken;
    // Swapping with an empty log hands each entry out once and leaves the engine ready for the
    // next step.
    taken.swap(log_);
    return taken;
}

Log RecordingEngine::Entries(const std::string& prefix) const {
    Log found;
    for (const std::string& entry : log_) {
        // A plain text prefix: "3d1" also matches entries of 3d10, so a test that means one buffer
        // should add the space after the label. An empty prefix matches everything.
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

std::string RecordingEngine::Label(const CTLBuffer* buffer) const {
    // Uses find because indexing the map would insert an entry, which a const method cannot do.
    auto it = labels_.find(buffer);
    return it != labels_.end() ? it->second : "";
}

void RecordingEngine::Record(const CTLBuffer* buffer, const std::string& entry) {
    // A buffer without a label gives an entry that begins with the space.
    log_.push_back(Label(buffer) + " " + entry);
}

void RecordingEngine::EndPlayback(CTLBuffer* buffer) {
    static_cast<RecordingPlain*>(buffer)->End();
}

void RecordingEngine::Name(const CTLBuffer* buffer, const char* kind) {
    // Each kind counts by itself from 1, giving "plain1", "3d1", "3d2". Labels of freed buffers
    // stay in the map; if a new buffer gets the same address, this assignment replaces the old
    // label.
    labels_[buffer] = kind + std::to_string(++counts_[kind]);
}

CTLBuffer* RecordingEngine::CreateBuffer(std::uint32_t sizeBytes, int flags,
                                         const WAVEFORMATEX* format) {
    // The output rings of pair buffers (every control, flags -1) are the device's own.
    if (flags == -1) {
        return CDSTessalinePairReverb::CreateBuffer(sizeBytes, flags, format);
    }
    auto* buffer = new RecordingPlain(this, format, sizeBytes, flags);
    // Named before it joins the engine's list, so that it already has a label when the engine
    // first handles it.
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
    // Built on the 3D engine that the constructor set up, so it cannot be made before engine3D_ is
    // assigned.
    auto* buffer = new RecordingPair(engine3D_);
    Name(buffer, "pair");
    AddBuffer(buffer);
    return buffer;
}

void RecordingEngine::Commit() {
    // A commit concerns the whole engine, so its entry has no label in front.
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
    // Outside the sizes 2 to 5 for which band voices are placed, so a fresh test has no band.
    BandSize = -5;
    // This value does belong to a footstep group; a test that wants no footsteps has to set
    // another.
    FloorMaterial = 0;
    ReverbPairCount = 0;
    SourceFileSpare = 0;
    LoadedSourceCount = 0;
    // Only the pointers are dropped. Cameras and clumps belong to the tests that made them.
    MainCamera = nullptr;
    CollisionClump = nullptr;
    // The tables hold the whole design, and the current design is the game's.
    DesignKeptOnDisk = DesignOnDisk{};
    // Bounded by the array's size and always terminated, even if the name were too long.
    std::snprintf(CurrentDesignName, sizeof CurrentDesignName, "%s", kDefaultDesignName);
}

void RecordingEngineTest::SetUp() {
    // Comes first so that nothing left by an earlier test, such as a pointer to a dead clump, is
    // seen by the steps below.
    ClearSoundTables();
    UseBoxRecorder();
    data_ = std::make_unique<DataFolder>();
    data_->WithBuiltInWaves();
    RegisterSlotsOnce();
    engine_ = std::make_unique<RecordingEngine>();
    // A plain pointer for the game code; engine_ keeps the ownership.
    SoundEngine = engine_.get();
}

void RecordingEngineTest::TearDown() {
    // Empties every slot and the prompt, as at shutdown, but the engine is the test's.
    for (int i = 0; i < 2; ++i) {
        StopPrompt();
    }
    // Cleared before the engine is destroyed, so that the global never points at a dead engine.
    SoundEngine = nullptr;
    engine_.reset();
    data_.reset();
    ClearSoundTables();
    // Checked last, so boxes shown during the teardown count too. A test that expects a box must
    // take it itself.
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{}) << "a message box nobody expected";
}

// --- The real library ---------------------------------------------------------------------------

DummyAudio::DummyAudio(const fs::path& capture) {
    // Both variables overwrite existing values and must be set before the library opens its
    // device.
    EXPECT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
    EXPECT_EQ(setenv("UMV_SOUND_CAPTURE", capture.c_str(), 1), 0);
}

DummyAudio::~DummyAudio() {
    // Only the capture variable is removed; the dummy driver stays selected for the rest of the
    // process.
    unsetenv("UMV_SOUND_CAPTURE");
}

void RegisterSlotsOnce() {
    // A positive offset means the slots are already registered, so fixtures can call this for each
    // test. A failing ASSERT leaves only this function, not the test that called it.
    if (SoundSlotsOffset <= 0) {
        ASSERT_GT(RegisterSoundSlotsPlugin(), 0);
    }
}

namespace {

// Not owned, and null until UseBoxRecorder has run.
platform::window::ScriptedBackend* gBoxBackend = nullptr;
// Index of the first box not yet handed out.
std::size_t gBoxesTaken = 0;

} // namespace

std::string PairBox(const char* path) {
    char text[256];
    // The failure text serves as the format and takes the path. Text beyond 255 characters is cut,
    // which a comparison with a longer box would show.
    std::snprintf(text, sizeof text, kWavePairFailedText, path);
    return std::string(kWavePairFailedCaption) + " | " + text;
}

void UseBoxRecorder() {
    gBoxBackend = &platform::window::UseScriptedBackend();
    // Reading starts again at the first box of the backend just installed.
    gBoxesTaken = 0;
}

std::vector<std::string> TakeBoxes() {
    std::vector<std::string> boxes;
    if (gBoxBackend == nullptr) {
        return boxes;
    }
    const auto& shown = gBoxBackend->Boxes();
    // The backend keeps its list and only the index advances: with three boxes shown and two
    // already taken, the next call returns just the third.
    for (; gBoxesTaken < shown.size(); ++gBoxesTaken) {
        boxes.push_back(shown[gBoxesTaken].caption + " | " + shown[gBoxesTaken].text);
    }
    return boxes;
}

} // namespace soundtest
