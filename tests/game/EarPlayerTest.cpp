// The ear-only player's parts: its listening against sounds the engine renders on its test
// device (a band voice placed round the listener, a remark at one side, prompts over music), and
// the rig that plays the game in a child process.

#include "tests/game/EarGame.h"
#include "tests/game/EarListening.h"

#include "directsound/DSTessalinePairReverb.h"
#include "game/FootstepSets.h"
#include "game/Footsteps.h"
#include "game/records.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "hrtf_engine/TLORVRev3DEngine.h"
#include "orv_util/OrvRender.h"
#include "platform/sound/TestDevice.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace earplayer;

const std::string kWave = std::string(UMV_INSTALL_FOLDER) + "/UMV/Wave/";

KnownSound Known(const std::string& file) {
    KnownSound sound = LoadKnownSound(kWave + file, file);
    EXPECT_FALSE(sound.samples.empty()) << file;
    return sound;
}

// The engine as the game has it (paired-reverb output and HRTF engine on the built-in set) on a
// test device, its worker held: Render runs the worker's steps and pumps the device, and what
// the device mixes goes to the ears. Engine space: x to the right, y ahead.
class EngineEars : public ::testing::Test {
protected:
    void SetUp() override {
        ears = std::make_unique<EarHistory>(8.0);
        spectra = std::make_unique<EarSpectra>();
        buffers_.clear();
        auto device = std::make_unique<platform::sound::TestDevice>();
        device_ = device.get();
        engine_ = std::make_unique<CDSTessalinePairReverb>(nullptr, kEarRateHz, std::move(device));
        auto engine3D = std::make_unique<CTLORVRev3DEngine>(engine_.get());
        engine3D->AdoptRendererPool(std::make_unique<COrvRenderPool>(1), nullptr);
        engine_->Set3DEngine(engine3D.release());
        CTL3DListener* listener = engine_->CreateListener();
        ASSERT_NE(listener, nullptr);
        listener->SetOrientation(0, 1, 0, 0, 0, 1);
        listener->SetPosition(0, 0, 0);
    }
    void TearDown() override {
        for (CTLBuffer* buffer : buffers_) {
            buffer->MarkForDelete();
        }
        // The buffers go at the first update, the rings they mark at the second.
        engine_->UpdateLists();
        engine_->UpdateLists();
        engine_->DeleteListener();
        engine_.reset();
    }

    // A band voice playing round and round at (x, y), from `fromSample` of its file.
    void PlayVoice(const std::string& file, float x, float y, int fromSample = 0) {
        CTLORVRev3DBuffer* buffer = engine_->CreatePairReverbBuffer();
        ASSERT_NE(buffer, nullptr);
        buffers_.push_back(buffer);
        buffer->AddWavePair((kWave + file).c_str(), nullptr, "1");
        buffer->SelectPair("1");
        buffer->SetPosition(x, y, 0.0f);
        buffer->SetDistances(5.0f, 100.0f, 2.0f);
        buffer->SetPairLevels(0.0f, 0.5f);
        buffer->SetCurrentPosition(2 * fromSample);
        buffer->Play(true);
        engine_->Commit();
    }
    // A sound played once at (x, y), as the game plays a remark where the player touched a wall.
    void PlayOnce(const std::string& file, float x, float y) {
        CTLBuffer* buffer = engine_->Create3DBufferFromFile((kWave + file).c_str());
        ASSERT_NE(buffer, nullptr);
        buffers_.push_back(buffer);
        auto* placed = static_cast<CTL3DBuffer*>(buffer);
        placed->SetPosition(x, y, 0.0f);
        placed->SetDistances(1.0f, 25.0f, 1.0f);
        buffer->Play(false);
        engine_->Commit();
    }
    // A step as the game plays it: the stereo half in 2D at 0.2 and the mono half at 0.7 from a
    // speaker at (x, y), with the step speakers' distances and wet floor.
    void PlayStep(const KnownStep& step, float x, float y) {
        CTLORVRev3DBuffer* buffer = engine_->CreatePairReverbBuffer();
        ASSERT_NE(buffer, nullptr);
        buffers_.push_back(buffer);
        buffer->AddWavePair((kWave + "trin/mono/" + step.mono.name + ".wav").c_str(),
                            (kWave + "trin/stereo/" + step.stereo.name + ".wav").c_str(), "1");
        buffer->SelectPair("1");
        buffer->SetPosition(x, y, 0.0f);
        buffer->SetDistances(1.0f, 50.0f, 2.0f);
        buffer->SetPairWetFloor(1.0f);
        buffer->SetPairLevels(0.2f, 0.7f);
        buffer->Play(false);
        engine_->Commit();
    }
    // A sector's ambience as the game plays it: a plain buffer, looped, at the design's volume.
    void PlayAmbience(const std::string& file) {
        CTLBuffer* buffer = engine_->CreateBufferFromFile((kWave + file).c_str(), 11);
        ASSERT_NE(buffer, nullptr);
        buffers_.push_back(buffer);
        buffer->SetVolume(0.045f);
        buffer->Play(true);
        engine_->Commit();
    }
    // seconds of the engine's output into the ears (and the listeners, when given).
    void Render(double seconds, std::vector<LoopListener*> listeners = {}) {
        const int pieces = static_cast<int>(seconds * kEarRateHz / 441);
        for (int i = 0; i < pieces; ++i) {
            engine_->UpdateLists();
            engine_->RenderDueBlocks(CTessaline::kMaxBlocksPerPass,
                                     CTessaline::kRenderHorizonSeconds);
            const std::vector<std::int16_t> mixed = device_->Pump(441);
            ears->Hear(mixed.data(), mixed.size() / 2);
            for (const EarWindow& window : spectra->Take(*ears)) {
                for (LoopListener* listener : listeners) {
                    listener->Hear(window);
                }
            }
            if (steps != nullptr) {
                for (StepHeard& step : steps->Hear(*ears)) {
                    stepsHeard.push_back({std::move(step), ears->Heard()});
                }
            }
        }
    }

    // The steps told while rendering, when a spotter listens, and when each was told.
    struct StepTold {
        StepHeard step;
        std::int64_t toldAt;
    };
    std::unique_ptr<StepSpotter> steps;
    std::vector<StepTold> stepsHeard;

    std::unique_ptr<EarHistory> ears;
    std::unique_ptr<EarSpectra> spectra;
    std::unique_ptr<CDSTessalinePairReverb> engine_;
    platform::sound::TestDevice* device_ = nullptr; // owned by the engine
    std::vector<CTLBuffer*> buffers_;
};

constexpr char kVoice[] = "bands/three/1.wav";
constexpr char kOtherVoice[] = "bands/three/2.wav";

TEST_F(EngineEars, AVoiceIsFoundInItsLoopAndASilentVoiceOfTheBandIsNotHeard) {
    // Where a second of the voice sounds much like a second elsewhere in its loop.
    PlayVoice(kVoice, 0.0f, 8.0f, 7 * kEarRateHz);
    LoopListener voice(Known(kVoice));
    LoopListener silent(Known(kOtherVoice));
    Render(6.5);
    ASSERT_TRUE(voice.Acquire(*ears));
    silent.FollowPlace(voice);
    Render(3.0, {&voice, &silent});
    voice.Refine(2.0);
    silent.FollowPlace(voice);
    Render(3.0, {&voice, &silent});
    EXPECT_GT(voice.Listen(2.0).presence, 0.8);
    EXPECT_LT(silent.Listen(2.0).presence, 0.25);
}

TEST_F(EngineEars, TheEarsTellTheSideOfAVoiceAsItsTimeAndLevelDifferences) {
    struct Case {
        const char* where;
        float x, y; // engine space: x right, y ahead
        int side;   // 1 left, -1 right, 0 ahead
    } cases[] = {
        {"ahead", 0.0f, 9.0f, 0},        {"left", -9.0f, 0.0f, 1},
        {"ahead right", 5.0f, 7.0f, -1}, {"behind left", -6.0f, -6.0f, 1},
        {"far right", 30.0f, 4.0f, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TearDown();
        SetUp();
        PlayVoice(kVoice, c.x, c.y);
        LoopListener voice(Known(kVoice));
        // The voice began with the first frame the ears heard.
        voice.StartedAt(0);
        Render(3.0, {&voice});
        const Bearing b = voice.Listen(2.0);
        EXPECT_TRUE(b.heard) << b.presence;
        if (c.side == 0) {
            EXPECT_LT(std::abs(b.itdMs), 0.08);
            EXPECT_LT(std::abs(b.ildDb), 2.0);
        } else {
            EXPECT_GT(c.side * b.itdMs, 0.2);
            EXPECT_GT(c.side * b.ildDb, 2.0);
        }
    }
}

// The player tells the town's landmarks (every sound of the landmark folder) apart by ear: each
// one playing alone is heard as itself, and as no other landmark and no voice of the band.
TEST_F(EngineEars, EachLandmarkIsHeardAsItselfAndNotAsAnotherLandmarkOrAVoice) {
    // What the player takes for heard (its threshold of presence).
    constexpr double kHeard = 0.2;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(kWave + "EA")) {
        files.push_back("EA/" + entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    const std::size_t landmarks = files.size();
    files.insert(files.end(), {kVoice, kOtherVoice});
    std::vector<KnownSound> known;
    for (const std::string& file : files) {
        known.push_back(Known(file));
    }
    for (std::size_t played = 0; played < files.size(); ++played) {
        SCOPED_TRACE(files[played]);
        TearDown();
        SetUp();
        PlayVoice(files[played], 2.0f, 6.0f);
        std::vector<LoopListener> listeners;
        for (const KnownSound& sound : known) {
            listeners.emplace_back(sound);
        }
        Render(6.5);
        std::vector<LoopListener*> acquired;
        for (LoopListener& listener : listeners) {
            if (listener.Acquire(*ears)) {
                acquired.push_back(&listener);
            }
        }
        // Second by second through the longest loop (a bell rings only after it is struck).
        std::vector<double> most(files.size(), 0.0);
        for (int second = 0; second < 8; ++second) {
            Render(1.0, acquired);
            for (std::size_t k = 0; k < files.size(); ++k) {
                if (listeners[k].Acquired()) {
                    most[k] = std::max(most[k], listeners[k].Listen(1.0).presence);
                }
            }
        }
        for (std::size_t k = 0; k < files.size(); ++k) {
            const double presence = most[k];
            if (k == played) {
                EXPECT_GT(presence, 0.5);
            } else if (played < landmarks) {
                EXPECT_LT(presence, kHeard) << "taken for " << files[k];
            }
        }
    }
}

// The player's own steps as the game plays them, over the band and the street's ambience.
class StepSpotting : public EngineEars {
protected:
    void SetUp() override {
        EngineEars::SetUp();
        steps = std::make_unique<StepSpotter>(known);
        stepsHeard.clear();
    }
    // The known step of that stereo file.
    const KnownStep& Step(const std::string& stereoFile) const {
        for (const KnownStep& step : known) {
            if (step.stereo.name == stereoFile) {
                return step;
            }
        }
        ADD_FAILURE() << "no step " << stereoFile;
        return known.front();
    }
    // The band voice at the listener's right, down the street, and the ambience, as the player
    // hears them while it explores.
    void PlayBandAndStreet(float voiceY) {
        PlayVoice(kVoice, 4.0f, voiceY);
        PlayAmbience("sector/street.wav");
    }

    const std::vector<KnownStep> known = LoadKnownSteps(kWave);
};

TEST_F(StepSpotting, TheStepFilesAreKnownByFloorAndFoot) {
    std::vector<std::string> floors;
    for (const KnownStep& step : known) {
        floors.push_back(step.floor + " " + step.stereo.name + " " + step.mono.name);
    }
    EXPECT_EQ(floors,
              (std::vector<std::string>{
                  "Grus GrusDry GrusWet", "Fliser Trin1DryFliser Trin1WetFliser",
                  "Fortov Trin1DryFortov Trin1WetFortov", "Trappe Trin1DryTrappe Trin1WetTrappe",
                  "Vej Trin1DryVej Trin1wetVej", "Fliser Trin2DryFliser Trin2WetFliser",
                  "Fortov Trin2DryFortov Trin2WetFortov", "Trappe Trin2DryTrappe Trin2WetTrappe",
                  "Vej Trin2DryVej Trin2WetVej"}));
}

// Each floor's steps, left and right foot in turn every 0.88 s, the 3D half from a speaker near,
// at the kerb's distance or far down the street: each step told once, as its floor, soon after
// it began. The floors that sound most alike (tiles, pavement and road: short strikes of noise)
// are told apart by the same fit. The stairs' boom is a few low tones, which the band's held
// notes match as well, so it must stand out far more: it is told where nothing else sounds.
TEST_F(StepSpotting, EachStepIsToldAsItsFloorWithinAQuarterOfASecond) {
    struct Case {
        const char* left; // the stereo files of the two feet
        const char* right;
        const char* floor;
        float distance; // of the 3D half's speaker
        bool band;
        int mayMiss; // of the four steps: the road's thud lies where the band and traffic are
    } cases[] = {
        {"Trin1DryFliser", "Trin2DryFliser", "Fliser", 2.0f, true, 0},
        {"Trin1DryFliser", "Trin2DryFliser", "Fliser", 30.0f, true, 0},
        {"Trin1DryFortov", "Trin2DryFortov", "Fortov", 2.0f, true, 0},
        {"Trin1DryFortov", "Trin2DryFortov", "Fortov", 8.0f, true, 0},
        {"Trin1DryVej", "Trin2DryVej", "Vej", 2.0f, true, 1},
        {"Trin1DryVej", "Trin2DryVej", "Vej", 30.0f, true, 1},
        {"GrusDry", "GrusDry", "Grus", 2.0f, true, 0},
        {"GrusDry", "GrusDry", "Grus", 8.0f, true, 0},
        {"Trin1DryTrappe", "Trin2DryTrappe", "Trappe", 3.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.floor) + " at " + std::to_string(c.distance));
        TearDown();
        SetUp();
        if (c.band) {
            PlayBandAndStreet(20.0f);
        }
        Render(1.0);
        std::vector<std::int64_t> played;
        for (int i = 0; i < 4; ++i) {
            played.push_back(ears->Heard());
            PlayStep(Step(i % 2 == 0 ? c.left : c.right), 0.6f * c.distance, 0.8f * c.distance);
            Render(0.88);
        }
        // And two steps' time after the last: where the rhythm expected more, none is told.
        Render(2.0);
        for (const StepTold& told : stepsHeard) {
            // The engine starts a sound at its next list update.
            const auto step = std::find_if(played.begin(), played.end(), [&](std::int64_t at) {
                return told.step.onset >= at && told.step.onset < at + kEarRateHz / 20;
            });
            ASSERT_NE(step, played.end()) << "a step told at " << told.step.onset;
            EXPECT_EQ(told.step.floor, c.floor) << "step " << step - played.begin();
            EXPECT_LE(told.toldAt - told.step.onset, kEarRateHz / 4)
                << "step " << step - played.begin();
        }
        EXPECT_GE(stepsHeard.size() + c.mayMiss, played.size());
        EXPECT_LE(stepsHeard.size(), played.size());
    }
}

TEST_F(StepSpotting, TheBandAndTheAmbienceAloneAreNoStep) {
    for (const float voiceY : {6.0f, 20.0f}) {
        SCOPED_TRACE(voiceY);
        TearDown();
        SetUp();
        PlayBandAndStreet(voiceY);
        Render(20.0);
        for (const StepTold& told : stepsHeard) {
            ADD_FAILURE() << told.step.floor << " at " << told.step.onset << " correlation "
                          << told.step.correlation;
        }
    }
}

TEST_F(EngineEars, ARemarkAtOneSideIsHeardFromThatSide) {
    const KnownSound remark = Known("speak/wallcoli6.wav");
    for (int side : {1, -1}) {
        SCOPED_TRACE(side);
        TearDown();
        SetUp();
        Render(0.5);
        const std::int64_t onset = ears->Heard();
        PlayOnce("speak/wallcoli6.wav", -side * 0.7f, 0.5f);
        Render(1.5);
        // The engine starts it at its next list update, within a few hundredths of a second.
        Bearing best;
        for (std::int64_t late = 0; late < 2048; late += 256) {
            const Bearing b = BearingOfOnce(*ears, remark, onset + late);
            if (b.presence > best.presence) {
                best = b;
            }
        }
        EXPECT_GT(best.presence, 0.5);
        EXPECT_GT(side * best.itdMs, 0.2);
    }
}

// A prompt as the game plays it, at 0.18 and the same in both ears, over a band voice.
class PromptSpotting : public EngineEars {
protected:
    static std::vector<KnownSound> Prompts() {
        std::vector<KnownSound> prompts;
        for (const char* name : {"instmiss02", "instmiss03", "energy04", "energy05", "wallcoli3",
                                 "allinst", "keypress/game01"}) {
            prompts.push_back(Known(std::string("speak/") + name + ".wav"));
            prompts.back().name = name;
        }
        return prompts;
    }
    // Mixes the voice (rendered by the engine) with the prompt from onset; answers the prompts
    // the spotter tells.
    std::vector<PromptHeard> Spot(const std::string& prompt, std::int64_t onset) {
        PromptSpotter spotter(Prompts());
        PlayVoice(kVoice, 3.0f, 6.0f);
        const KnownSound words = Known("speak/" + prompt + ".wav");
        std::vector<PromptHeard> heard;
        const auto end = onset + static_cast<std::int64_t>(words.samples.size()) + 3 * kEarRateHz;
        for (std::int64_t at = 0; at < end; at += 441) {
            engine_->UpdateLists();
            engine_->RenderDueBlocks(CTessaline::kMaxBlocksPerPass,
                                     CTessaline::kRenderHorizonSeconds);
            std::vector<std::int16_t> mixed = device_->Pump(441);
            for (std::size_t i = 0; i < 441; ++i) {
                const std::int64_t k = at + static_cast<std::int64_t>(i) - onset;
                const double said =
                    k >= 0 && k < static_cast<std::int64_t>(words.samples.size())
                        ? 0.18 * 32767.0 * words.samples[static_cast<std::size_t>(k)]
                        : 0.0;
                for (int ear = 0; ear < 2; ++ear) {
                    const double sum = mixed[2 * i + ear] + said;
                    mixed[2 * i + ear] =
                        static_cast<std::int16_t>(std::clamp(sum, -32768.0, 32767.0));
                }
            }
            for (const PromptHeard& p : spotter.Hear(mixed.data(), 441)) {
                heard.push_back(p);
            }
        }
        return heard;
    }
};

TEST_F(PromptSpotting, TellsWhichPromptBeganAndWhenAmongPromptsThatSoundAlike) {
    for (const char* prompt : {"instmiss02", "instmiss03", "energy04", "energy05", "wallcoli3"}) {
        SCOPED_TRACE(prompt);
        TearDown();
        SetUp();
        const std::int64_t onset = 2 * kEarRateHz + 777;
        const std::vector<PromptHeard> heard = Spot(prompt, onset);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].name, prompt);
        EXPECT_LT(std::llabs(heard[0].onset - onset), 40);
    }
}

TEST_F(PromptSpotting, MusicAloneIsNoPrompt) {
    PromptSpotter spotter(Prompts());
    PlayVoice(kVoice, -4.0f, 4.0f);
    for (int piece = 0; piece < 10 * 50; ++piece) {
        engine_->UpdateLists();
        engine_->RenderDueBlocks(CTessaline::kMaxBlocksPerPass, CTessaline::kRenderHorizonSeconds);
        const std::vector<std::int16_t> mixed = device_->Pump(441);
        EXPECT_TRUE(spotter.Hear(mixed.data(), 441).empty());
    }
}

// The rig: the whole game in a child, the same on every run of a seed, and keys that reach it.
TEST(EarGameTest, AGameOfOneSeedSoundsTheSameEveryTimeAndEnterStartsPlay) {
    auto play = [](EarGame& game) {
        std::uint64_t hash = 14695981039346656037ull;
        // Loading takes some 25 counted seconds; Enter counts once the ready prompt has ended.
        for (int frame = 0; frame < 40 * 50 && game.Frame(); ++frame) {
            if (frame >= 35 * 50 && frame % 50 == 0) {
                game.Press(Key::Enter);
            }
            if (frame >= 35 * 50 && frame % 50 == 1) {
                game.Release(Key::Enter);
            }
            for (std::int16_t sample : game.Heard()) {
                hash = (hash ^ static_cast<std::uint16_t>(sample)) * 1099511628211ull;
            }
        }
        GameReport report = game.Report();
        report.note = std::to_string(hash);
        return report;
    };
    const std::vector<GameReport> runs = PlayInChildren(UMV_INSTALL_FOLDER, {26, 26, 2}, 3, play);
    for (const GameReport& run : runs) {
        ASSERT_EQ(run.note.rfind("child failed", 0), std::string::npos) << run.note;
        EXPECT_GT(run.playedMs, 0) << "Enter left the title";
        EXPECT_GE(run.bandSize, 3);
    }
    EXPECT_EQ(runs[0].note, runs[1].note) << "one seed, one sound";
    EXPECT_NE(runs[0].note, runs[2].note);
}

// A walk in the town through the rig, the real game's whole mix: from the start along the road,
// turning now and then. The harness reads which floor each step sounded on and when it began
// (for the test's own count only); the spotter hears the output alone. Nearly every step is
// found and told right, soon after it began, and no step is heard where none sounded.
TEST(EarGameTest, StepsOfAWalkInTheTownAreToldByTheirFloors) {
    auto walk = [](EarGame& game) {
        EarHistory ears(8.0);
        StepSpotter spotter(LoadKnownSteps(game.InstallFolder() + "/UMV/Wave/"));
        struct Played {
            std::int64_t from; // the frames of the game frame that started it
            std::int64_t to;
            std::string floor;
        };
        std::vector<Played> played;
        std::vector<StepHeard> told;
        std::vector<std::int64_t> late;
        float lastStep = LastStepTime;
        int walked = 0;
        for (int frame = 0; frame < 140 * 50 && game.Frame(); ++frame) {
            const std::int64_t before = ears.Heard();
            ears.Hear(game.Heard().data(), game.Heard().size() / 2);
            for (const StepHeard& step : spotter.Hear(ears)) {
                told.push_back(step);
                late.push_back(ears.Heard() - step.onset);
            }
            if (LastStepTime != lastStep) {
                lastStep = LastStepTime;
                const StepBuffer* buffer = FindStepBuffer(FloorMaterial);
                played.push_back(
                    {before, ears.Heard(), buffer != nullptr ? buffer->floor.name : "?"});
            }
            if (game.Report().playedMs == 0) {
                if (frame >= 35 * 50 && frame % 50 == 0) {
                    game.Press(Key::Enter);
                } else if (frame >= 35 * 50 && frame % 50 == 1) {
                    game.Release(Key::Enter);
                }
                continue;
            }
            // Four seconds ahead, then a little to the left, over and over.
            const int phase = walked++ % 230;
            if (phase == 0) {
                game.Press(Key::Up);
            } else if (phase == 200) {
                game.Release(Key::Up);
                game.Press(Key::Left);
            } else if (phase == 229) {
                game.Release(Key::Left);
            }
        }
        // Each step told is matched with the step that began in the game frame before its onset
        // or up to a tenth of a second earlier (the engine starts a sound at its next update).
        struct Count {
            int played = 0, found = 0, right = 0;
        };
        std::map<std::string, Count> floors;
        for (const Played& p : played) {
            ++floors[p.floor].played;
        }
        int falseSteps = 0;
        std::int64_t latest = 0;
        for (std::size_t i = 0; i < told.size(); ++i) {
            const auto match = std::find_if(played.begin(), played.end(), [&](const Played& p) {
                return told[i].onset >= p.from && told[i].onset <= p.to + kEarRateHz / 10;
            });
            if (match == played.end()) {
                ++falseSteps;
                continue;
            }
            Count& count = floors[match->floor];
            ++count.found;
            count.right += match->floor == told[i].floor ? 1 : 0;
            latest = std::max(latest, late[i]);
        }
        Count all;
        std::string byFloor;
        for (const auto& [floor, count] : floors) {
            all.played += count.played;
            all.found += count.found;
            all.right += count.right;
            byFloor += " " + floor + " " + std::to_string(count.played) + "/" +
                       std::to_string(count.found) + "/" + std::to_string(count.right);
        }
        GameReport report = game.Report();
        report.note = std::to_string(all.played) + " " + std::to_string(all.found) + " " +
                      std::to_string(all.right) + " " + std::to_string(falseSteps) + " " +
                      std::to_string(latest) + " (by floor, played/found/told right:" + byFloor +
                      ")";
        return report;
    };
    const std::vector<GameReport> runs = PlayInChildren(UMV_INSTALL_FOLDER, {26, 41228}, 2, walk);
    for (const GameReport& run : runs) {
        ASSERT_EQ(run.note.rfind("child failed", 0), std::string::npos) << run.note;
        int played = 0, found = 0, right = 0, falseSteps = 0;
        long long latest = 0;
        ASSERT_EQ(std::sscanf(run.note.c_str(), "%d %d %d %d %lld", &played, &found, &right,
                              &falseSteps, &latest),
                  5)
            << run.note;
        std::printf("%d steps, %d found, %d told right, %d false, told at most %.3f s after the "
                    "onset %s\n",
                    played, found, right, falseSteps, static_cast<double>(latest) / kEarRateHz,
                    run.note.substr(run.note.find('(')).c_str());
        SCOPED_TRACE(run.note);
        // The walk stands silent for a while on the kerbs before the houses it meets.
        EXPECT_GT(played, 60) << "the walk stepped most of the way";
        // The road's dull thud is lost under passing cars and the street's traffic about every
        // second step; the other floors are found far more often.
        EXPECT_GE(3 * found, 2 * played);
        EXPECT_GE(10 * right, 9 * found);
        EXPECT_LE(20 * falseSteps, played);
        EXPECT_LE(latest, kEarRateHz / 4);
    }
}

} // namespace
