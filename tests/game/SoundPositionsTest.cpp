/*
 * Places clumps in the game's global sound tables, runs one position update and compares what the
 * recording engine logged, entry by entry, with the expected text. The log also holds the order of
 * voice selections and the closing commit, so the tests pin sequence as well as coordinates.
 * Listener values never enter that log and are read back from the engine's listener instead. The
 * last test plays through the real library and compares the loudness of both channels in the
 * captured output.
 */
#include "game/SoundPositions.h"

#include "game/FootstepSets.h"
#include "game/SoundBinding.h"
#include "game/records.h"
#include "platform/scene/Camera.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"
#include "tests/game/SoundTestSupport.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ps = platform::scene;
using soundtest::kMonoWav;
using soundtest::Log;

namespace {

// Takes engine coordinates, already mapped from the scene. The default stream format matches the
// one the recording engine uses, so -11, 30, 20 gives "SetPosition -11 30 20" with no trailing
// decimals, and whole strings can be compared.
std::string Position(float x, float y, float z) {
    std::ostringstream text;
    text << "SetPosition " << x << " " << y << " " << z;
    return text.str();
}

// A clump at a scene position.
std::unique_ptr<ps::Clump> ClumpAt(float x, float y, float z) {
    auto clump = std::make_unique<ps::Clump>();
    // Writes the frame's own matrix. While the frame has no parent this is also its world
    // position.
    clump->GetFrame()->GetMatrix().pos = {x, y, z};
    return clump;
}

// Adds a camera and a store of clumps to the recording engine fixture. The clumps live here
// because the global tables hold only raw pointers to them.
class SoundPositionsTest : public soundtest::RecordingEngineTest {
protected:
    void SetUp() override {
        RecordingEngineTest::SetUp();
        camera_.SetFrame(&cameraFrame_);
        // Has to follow the base SetUp, which clears the tables and with them MainCamera.
        MainCamera = &camera_;
        // The base SetUp leaves 0 here, which is a material of a footstep group; 5 is in none, so
        // footsteps stay out of a log until a test asks for them.
        FloorMaterial = 5; // no footstep group
    }
    void TearDown() override {
        // The clumps go while the engine still lives, because their slots refer to its buffers.
        // The tables point at destroyed clumps until the base TearDown clears them, so no position
        // update may run in between.
        clumps_.clear();
        RecordingEngineTest::TearDown();
    }

    // A clump at the position whose slot holds a 3D buffer; answers the buffer's label.
    ps::Clump* Source(float x, float y, float z, int slot = 0) {
        // The vector owns the clump and the caller gets a plain pointer. It stays valid when the
        // vector grows, since only the owning pointers move.
        clumps_.push_back(ClumpAt(x, y, z));
        // The mono file yields a buffer labelled "3d" plus a number that counts up in order of
        // loading. EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_EQ(LoadSlotSound(clumps_.back().get(), slot, kMonoWav), kSlotDone);
        return clumps_.back().get();
    }
    // A clump with nothing in its slots; a test gives it a buffer with PairIn or leaves it silent
    // on purpose.
    ps::Clump* Speaker(float x, float y, float z) {
        clumps_.push_back(ClumpAt(x, y, z));
        return clumps_.back().get();
    }
    // A pair buffer in the clump's slot.
    std::string PairIn(ps::Clump* clump, int slot) {
        EXPECT_EQ(CreateSlotPairBuffer(clump, slot), kSlotDone);
        return Label(clump, slot);
    }
    std::string Label(const ps::Clump* clump, int slot) {
        return engine_->Label(GetSlotBuffer(clump, slot));
    }
    // The log of one frame without its listener.
    Log Frame() {
        // Drops what the setup logged, such as entries from loading and pair creation, so that the
        // second Take returns this update alone.
        engine_->Take();
        EXPECT_EQ(UpdateSoundPositions(), kSlotDone);
        return engine_->Take();
    }

    ps::Frame cameraFrame_;
    ps::Camera camera_;
    std::vector<std::unique_ptr<ps::Clump>> clumps_;
};

// Fixes the axis mapping (x, y, z) to (-x, z, y), first on the function itself and then on the
// logged result of a full update. Three different values make any swapped pair of axes visible.
TEST_F(SoundPositionsTest, SceneXyzReachesTheEngineAsMinusXZY) {
    const EngineVector mapped = ToEngineSpace({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(mapped.x, -1.0f);
    EXPECT_EQ(mapped.y, 3.0f);
    EXPECT_EQ(mapped.z, 2.0f);
    SoundSources[0].clump = Source(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(Frame(), (Log{"3d1 SetPosition -1 3 2", "commit"}));
}

TEST_F(SoundPositionsTest, AClumpsPositionIsItsWorldPosition) {
    ps::Clump* source = Source(1.0f, 0.0f, 0.0f);
    SoundSources[3].clump = source;
    ps::Frame parent;
    parent.GetMatrix().pos = {10.0f, 20.0f, 30.0f};
    parent.AddChild(source->GetFrame());
    // Parent (10, 20, 30) plus the clump's own (1, 0, 0) is (11, 20, 30) in the scene, which maps
    // to (-11, 30, 20). The local position alone would log -1 0 0.
    EXPECT_EQ(Frame(), (Log{"3d1 " + Position(-11, 30, 20), "commit"}));
    // The parent is a local and dies before the clump, which lives until TearDown, so the link
    // must be cut here.
    parent.RemoveChild(source->GetFrame());
}

// Fills one or more entries of each table at once and expects a single fixed sequence. Every item
// has its own x, so each logged position tells which entry it came from.
TEST_F(SoundPositionsTest, EveryGroupInItsOrderThenTheListenerAndOneCommit) {
    CollisionClump = Source(1, 0, 0);
    // Entry 39 is loaded before entry 4 and so gets the lower label, 3d2. The expected log has 3d3
    // first, which shows that table order counts and not order of creation.
    SoundSources[39].clump = Source(2, 0, 0);
    SoundSources[4].clump = Source(3, 0, 0);
    SoundSources[7].clump = Speaker(3, 1, 0); // no sound: skipped
    Cars[2].clump = Source(4, 0, 0);
    // Material 27 uses slot 0 of record 0 and one speaker place, so voices 1 and 2 both stand at x
    // 5.
    FloorMaterial = 27;
    PlayerSounds[0].speakers[0].clump = Speaker(5, 0, 0);
    const std::string steps = PairIn(PlayerSounds[0].speakers[0].clump, 0);
    ReverbPairs[6].firstClump = Speaker(6, 0, 0);
    ReverbPairs[6].secondClump = Speaker(7, 0, 0);
    // One buffer, held by the first clump, serves both places: voice 1 stands at the first clump
    // and voice 2 at the second, which needs no buffer of its own.
    const std::string pair = PairIn(ReverbPairs[6].firstClump, 0);
    ReverbPairs[8].firstClump = Speaker(8, 0, 0); // no buffer: skipped
    BandSize = 2;
    // The speaker only carries the buffer. It stands at 0 while the players stand at 9 and 10, so
    // the log shows that the voices follow the players.
    BandPlayers[0].bandSpeaker = Speaker(0, 0, 0);
    const std::string band = PairIn(BandPlayers[0].bandSpeaker, 0);
    BandPlayers[0].x = 9;
    BandPlayers[1].x = 10;
    cameraFrame_.GetMatrix().pos = {1.0f, 2.0f, 3.0f};

    EXPECT_EQ(Frame(), (Log{
                           "3d1 " + Position(-1, 0, 0), // the collision remarks
                           "3d3 " + Position(-3, 0, 0), // source 4
                           "3d2 " + Position(-2, 0, 0), // source 39
                           "3d4 " + Position(-4, 0, 0), // car 2
                           steps + " SelectPair 1",
                           steps + " " + Position(-5, 0, 0),
                           steps + " SelectPair 2",
                           steps + " " + Position(-5, 0, 0),
                           pair + " SelectPair 1",
                           pair + " " + Position(-6, 0, 0),
                           pair + " SelectPair 2",
                           pair + " " + Position(-7, 0, 0),
                           band + " SelectPair 1",
                           band + " " + Position(-9, 0, 0),
                           band + " SelectPair 2",
                           band + " " + Position(-10, 0, 0),
                           "commit",
                       }));
    // The listener leaves no entry in the log, so its position is read back here: camera (1, 2, 3)
    // becomes (-1, 3, 2).
    float x = 0, y = 0, z = 0;
    SoundEngine->GetListener()->GetPosition(&x, &y, &z);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, 3.0f);
    EXPECT_EQ(z, 2.0f);
}

// Gives the camera an at and an up vector whose components differ, so that a swapped axis shows up
// in the listener's orientation.
TEST_F(SoundPositionsTest, TheListenerFacesTheCamerasMappedAtWithItsMappedUpOnTop) {
    ps::Matrix& view = cameraFrame_.GetMatrix();
    view.right = {0.0f, 0.0f, -1.0f};
    view.up = {0.0f, 0.6f, 0.8f};
    view.at = {1.0f, 2.0f, 3.0f}; // need not be unit length: the engine normalises
    ASSERT_EQ(UpdateListener(), kSlotDone);
    float f[3];
    float t[3];
    SoundEngine->GetListener()->GetOrientation(&f[0], &f[1], &f[2], &t[0], &t[1], &t[2]);
    // The values come back as they were set, at their full length. Vectors compare all three
    // components in one check.
    EXPECT_EQ(std::vector<float>(f, f + 3), (std::vector<float>{-1.0f, 3.0f, 2.0f}));
    // Up (0, 0.6, 0.8) becomes (-0, 0.8, 0.6). Negative and positive zero compare equal, so the
    // sign of the first component does not decide the result.
    EXPECT_EQ(std::vector<float>(t, t + 3), (std::vector<float>{-0.0f, 0.8f, 0.6f}));
    EXPECT_EQ(engine_->Take(), Log{}) << "the listener does not commit";
}

// Tries band sizes on both sides of the accepted range, with the speaker and its buffer present
// throughout, so that the size alone decides whether voices are placed.
TEST_F(SoundPositionsTest, NoBandVoiceUntilABandOfTwoToFiveIsChosen) {
    BandPlayers[0].bandSpeaker = Speaker(0, 0, 0);
    const std::string band = PairIn(BandPlayers[0].bandSpeaker, 0);
    for (int n = 0; n < kBandPlayerCount; ++n) {
        // Player n stands at x n + 1, which equals the number of its voice: voice 3 belongs to
        // player 2 and is logged at -3.
        BandPlayers[n].x = static_cast<float>(n + 1);
    }
    // -5 is the value that clearing the tables leaves; 1 and 6 lie just outside the range.
    for (int size : {-5, 0, 1, 6}) {
        BandSize = size;
        EXPECT_EQ(Frame(), Log{"commit"}) << "band size " << size;
    }
    for (int size = 2; size <= kBandPlayerCount; ++size) {
        BandSize = size;
        Log expected;
        for (int n = 1; n <= size; ++n) {
            expected.push_back(band + " SelectPair " + std::to_string(n));
            expected.push_back(band + " " + Position(static_cast<float>(-n), 0, 0));
        }
        expected.push_back("commit");
        EXPECT_EQ(Frame(), expected) << "band size " << size;
    }
}

// The footstep voice groups by floor material as the game lists them: the buffer is on speaker
// place 0 of the record in the slot; voices 2k+1 and 2k+2 stand at speaker place k.
struct StepGroup {
    // Values of FloorMaterial that select this group. They also index a table of 256 flags in the
    // test, so they must stay within 0 to 255.
    std::vector<int> materials;
    // Index into PlayerSounds.
    int record;
    int slot;
    // Number of speaker places used, counted from place 0. Each takes two voices.
    int speakers;
};
// No material occurs twice and no two rows share both record and slot, so a buffer's label
// identifies its row. Row {88, 48, 96} reads: the buffer in slot 2 of record 0, four places,
// voices 1 to 8.
const StepGroup kStepGroups[] = {
    {{27, 44, 45, 93, 80, 18}, 0, 0, 1},
    {{20, 21, 23, 17, 66, 16, 15, 14, 9,  7,  25, 67, 26, 37, 29, 31, 49, 32, 38, 39,
      41, 46, 64, 6,  65, 4,  1,  0,  24, 92, 91, 81, 79, 89, 97, 90, 34, 11, 82},
     0,
     1,
     2},
    {{78, 98, 62, 63}, 3, 1, 2},
    {{88, 48, 96}, 0, 2, 4},
    {{87, 85, 101, 84, 86, 100, 102, 60, 59, 104, 105, 106, 107, 108}, 1, 0, 1},
    {{75, 69, 99, 70, 61, 73}, 2, 0, 1},
    {{95}, 2, 1, 2},
    {{53, 50, 51, 94, 52}, 3, 0, 2},
};

TEST_F(SoundPositionsTest, FootstepVoicesStandAtTheSpeakersOfTheFloorsGroup) {
    // Four step sets, each with four speakers and a pair buffer in slots 0 to 2 of place 0;
    // speaker place j of record k stands at x = 10k + j + 1.
    std::string labels[4][3];
    // Fills slots and places that no group uses as well. A wrong choice of record, slot or place
    // then logs another label or position instead of being skipped unseen.
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) {
            PlayerSounds[k].speakers[j].clump = Speaker(static_cast<float>(10 * k + j + 1), 0, 0);
        }
        for (int slot = 0; slot < 3; ++slot) {
            labels[k][slot] = PairIn(PlayerSounds[k].speakers[0].clump, slot);
        }
    }
    std::vector<bool> listed(256, false);
    for (const StepGroup& group : kStepGroups) {
        for (int material : group.materials) {
            SCOPED_TRACE("floor material " + std::to_string(material));
            listed[material] = true;
            FloorMaterial = material;
            Log expected;
            const std::string& label = labels[group.record][group.slot];
            // For material 95, with record 2, slot 1 and two places, voices 1 and 2 are expected
            // at -21 and voices 3 and 4 at -22.
            for (int place = 0; place < group.speakers; ++place) {
                const std::string at = Position(-(10.0f * group.record + place + 1), 0, 0);
                expected.push_back(label + " SelectPair " + std::to_string(2 * place + 1));
                expected.push_back(label + " " + at);
                expected.push_back(label + " SelectPair " + std::to_string(2 * place + 2));
                expected.push_back(label + " " + at);
            }
            expected.push_back("commit");
            EXPECT_EQ(Frame(), expected);
            const StepBuffer* found = FindStepBuffer(material);
            // Stops the test before a null result is dereferenced on the next line.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->record, group.record);
        }
    }
    // Goes over the remaining values, with -1 below the range. All buffers are still in place, so
    // only the material can keep the footsteps silent. The sign is tested first because -1 must
    // not index the flags.
    for (int material = -1; material < 256; ++material) {
        if (material < 0 || !listed[material]) {
            FloorMaterial = material;
            EXPECT_EQ(Frame(), Log{"commit"}) << "floor material " << material;
        }
    }
}

// Builds up one group step by step: first no speaker, then a buffer in the wrong slot, then the
// right slot but only one of the two places. Only the last step places voices.
TEST_F(SoundPositionsTest, AFootstepGroupWithoutItsSpeakerOrBufferIsSkipped) {
    FloorMaterial = 95; // record 2, slot 1
    EXPECT_EQ(Frame(), Log{"commit"}) << "no speaker";
    PlayerSounds[2].speakers[0].clump = Speaker(1, 0, 0);
    // Material 95 reads slot 1, so a buffer in slot 0 must not stand in for it.
    PairIn(PlayerSounds[2].speakers[0].clump, 0);
    EXPECT_EQ(Frame(), Log{"commit"}) << "the group's slot is empty";
    const std::string steps = PairIn(PlayerSounds[2].speakers[0].clump, 1);
    // Speaker place 1 is missing: its voices keep their place.
    EXPECT_EQ(Frame(), (Log{steps + " SelectPair 1", steps + " " + Position(-1, 0, 0),
                            steps + " SelectPair 2", steps + " " + Position(-1, 0, 0), "commit"}));
}

// --- By ear, through the engine library ---------------------------------------------------------

double Rms(const std::vector<std::int16_t>& stereo, std::size_t first, std::size_t last,
           int channel) {
    // Samples are interleaved, two to a frame, so frame f of channel c is at 2f + c. The range
    // excludes last and must not be empty, because its length is the divisor.
    double sum = 0;
    for (std::size_t frame = first; frame < last; ++frame) {
        const double v = stereo[2 * frame + channel];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(last - first));
}

// The first and one-past-last frame that sound, from a frame on.
std::pair<std::size_t, std::size_t> NextSound(const std::vector<std::int16_t>& stereo,
                                              std::size_t from) {
    // With nothing left to hear, both results equal the frame count and the range is empty.
    const std::size_t frames = stereo.size() / 2;
    std::size_t first = from;
    while (first < frames && stereo[2 * first] == 0 && stereo[2 * first + 1] == 0) {
        ++first;
    }
    std::size_t last = first;
    std::size_t silent = 0;
    // A sound ends once 1500 silent frames follow it; a shorter gap counts as part of the sound.
    // The silent tail is left out, because last moves only on a frame that sounds.
    for (std::size_t f = first; f < frames && silent < 1500; ++f) {
        if (stereo[2 * f] != 0 || stereo[2 * f + 1] != 0) {
            last = f + 1;
            silent = 0;
        } else {
            ++silent;
        }
    }
    return {first, last};
}

// Plays the same noise first from the left and then from the right of a turned camera, and finds
// both in the captured file by the silence between them. This checks positions and listener
// together, which the log tests cannot do.
TEST(SoundPositionsByEarTest, ASourceOnTheScenesLeftOfTheCameraIsHeardOnTheLeft) {
    soundtest::UseBoxRecorder();
    soundtest::DataFolder data;
    data.WithBuiltInWaves();
    testsupport::WriteWav(data.Path(kMonoWav), 1, testsupport::NonZeroNoise(6615, 8000, 5));
    const auto capture = data.Root() / "capture.wav";
    {
        // Must exist before the engine starts, since it sets the environment that chooses the
        // driver and the capture file.
        soundtest::DummyAudio audio(capture);
        soundtest::RegisterSlotsOnce();
        ASSERT_EQ(StartSoundEngine(), kSlotDone);
        // A camera turned away from the axes: looking along scene (1, 0, 1), so that a sign lost
        // in any component of the mapping moves the sound to the other side. Its right vector
        // points to the left of the picture.
        ps::Frame frame;
        ps::Camera camera;
        camera.SetFrame(&frame);
        // About 0.7071, which gives at and right unit length. They are perpendicular to each other
        // and to up.
        const float h = std::sqrt(0.5f);
        frame.GetMatrix().at = {h, 0.0f, h};
        frame.GetMatrix().up = {0.0f, 1.0f, 0.0f};
        frame.GetMatrix().right = {h, 0.0f, -h};
        frame.GetMatrix().pos = {5.0f, 1.0f, 5.0f};
        MainCamera = &camera;
        const ps::Vector3 eye = frame.GetMatrix().pos;
        const ps::Vector3 left = frame.GetMatrix().right;
        // A side of 2 puts the source at about (6.41, 1, 3.59), on the left, and -2 at about
        // (3.59, 1, 6.41), on the right, with the eye at (5, 1, 5).
        for (float side : {2.0f, -2.0f}) {
            auto clump = ClumpAt(eye.x + side * left.x, eye.y, eye.z + side * left.z);
            ASSERT_EQ(LoadSlotSound(clump.get(), 0, kMonoWav), kSlotDone);
            ASSERT_EQ(SetSlotDistance(clump.get(), 0, 1.0f, 100.0f, 1.0f), kSlotDone);
            SoundSources[0].clump = clump.get();
            ASSERT_EQ(StartSlotSound(clump.get(), 0, 0), kSlotDone);
            ASSERT_EQ(UpdateSoundPositions(), kSlotDone);
            // Waits for the sound to end, for about five seconds at least (1000 rounds of 5 ms),
            // so that an endless sound fails the check below instead of hanging the test.
            for (int i = 0; i < 1000 && IsSlotPlaying(clump.get(), 0); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_FALSE(IsSlotPlaying(clump.get(), 0)) << "the sound never ended";
            // The table entry is emptied before its clump is destroyed, so that it never points at
            // a dead one.
            SoundSources[0].clump = nullptr;
            clump.reset();
            // Leaves silence in the capture between the two sounds. NextSound needs more than its
            // 1500 silent frames here to tell them apart.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        // The camera is a local of this block, so the global pointer has to be cleared before the
        // block ends.
        MainCamera = nullptr;
        StopSoundEngine();
    }
    const std::vector<std::int16_t> heard = testsupport::ReadWav(capture).samples;
    const auto [leftFirst, leftLast] = NextSound(heard, 0);
    // Starts where the left sound ended, so the second range is the right source.
    const auto [rightFirst, rightLast] = NextSound(heard, leftLast);
    // These two checks also keep the ranges below from being empty, which Rms requires.
    ASSERT_GT(leftLast - leftFirst, 6000u) << "the left source was heard";
    ASSERT_GT(rightLast - rightFirst, 6000u) << "the right source was heard";
    const double leftDb =
        20 * std::log10(Rms(heard, leftFirst, leftLast, 0) / Rms(heard, leftFirst, leftLast, 1));
    // The ratio is turned round here, right over left, so both results are positive when the sides
    // are correct.
    const double rightDb = 20 * std::log10(Rms(heard, rightFirst, rightLast, 1) /
                                           Rms(heard, rightFirst, rightLast, 0));
    EXPECT_GT(leftDb, 3.0) << "the source on the picture's left is louder in the left ear";
    EXPECT_GT(rightDb, 3.0) << "the source on the picture's right is louder in the right ear";
    EXPECT_EQ(soundtest::TakeBoxes(), std::vector<std::string>{});
}

} // namespace
