/*
 * Drives a 3D sound buffer through its three steps and checks what each one shows. Setters change
 * pending values, which the getters answer at once; Commit copies them to the stage; Apply hands
 * the staged values to the device operations, which the recording buffer notes as text for
 * TakeApplied to return. Most tests call these steps on one thread, so the expected texts are
 * exact; the last one applies on a second thread and checks that no commit arrives torn. The cone
 * tests read a gain computed from the buffer's values and the listener's current position.
 */
#include "tessaline/TL3DBuffer.h"

#include "tests/support/Test3DBases.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace tessaline_test {
namespace {

using Calls = std::vector<std::string>;

// A float, so that the default cone angles can be compared exactly with EXPECT_EQ. In the recorded
// calls the same value reads 3.14159.
constexpr float kPi = std::numbers::pi_v<float>;

// The device operations that a commit of the default 3D block hands over, in apply order.
const Calls kDefault3DCalls = {"distances 1e+06 1e+07 1", "position 0 0 10", "orientation 0 0 0",
                               "velocity 0 0 0", "cone 3.14159 3.14159 1"};

// Takes the first list by value, so appending to it leaves a shared constant such as
// kDefault3DCalls unchanged.
Calls Concat(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 3D buffer on an engine whose worker is never released, so the test drives Commit and Apply
// itself; the engine's 3D engine holds a real listener.
class Buffer3D : public ::testing::Test {
protected:
    Buffer3D() {
        // The 3D engine goes in before CreateListener is called, since it is what holds the
        // listener.
        engine_.Set3DEngine(new ListenerEngine(&engine_));
        listener_ = engine_.CreateListener();
    }

    void CommitAndApply() {
        buffer_.Commit();
        buffer_.Apply();
    }

    // The order of these members matters: the engine takes the tracker's address, and the buffer
    // takes those of the engine and the format. Destruction runs in reverse, so the buffer goes
    // while all three still exist.
    BufferTracker tracker_;
    TestTessaline engine_{&tracker_};
    CTL3DListener* listener_ = nullptr;
    WAVEFORMATEX format_ = PcmFormat(22050, 1, 16);
    Recording3DBuffer buffer_{&engine_, &format_};
};

TEST_F(Buffer3D, NewBufferAnswersTheDefaultsAndStagesZero) {
    float x = 0, y = 0, z = 0;
    buffer_.GetPosition(&x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 10.0f);
    buffer_.GetOrientation(&x, &y, &z);
    EXPECT_TRUE(x == 0 && y == 0 && z == 0);
    buffer_.GetVelocity(&x, &y, &z);
    EXPECT_TRUE(x == 0 && y == 0 && z == 0);
    float inner = 0, outer = 0, factor = 0;
    buffer_.GetCone(&inner, &outer, &factor);
    EXPECT_EQ(inner, kPi);
    EXPECT_EQ(outer, kPi);
    EXPECT_EQ(factor, 1.0f);
    EXPECT_EQ(buffer_.GetMinDistance(), 1e6f);
    EXPECT_EQ(buffer_.GetMaxDistance(), 1e7f);
    EXPECT_EQ(buffer_.GetRolloff(), 1.0f);
    // The length of the default position (0, 0, 10).
    EXPECT_EQ(buffer_.GetDistance(), 10.0f);

    // Nothing was committed yet, so the stage still holds zeros while the getters already answer
    // the defaults.
    const TL3DParameters& staged = buffer_.Staged3D();
    EXPECT_TRUE(staged.position.z == 0 && staged.coneInnerRad == 0 && staged.minDistance == 0 &&
                staged.rolloff == 0);
}

TEST_F(Buffer3D, GettersAnswerWhatWasSetBeforeAnyCommit) {
    buffer_.SetPosition(3, 4, 12);
    buffer_.SetDistances(2, 50, 0.5f);
    buffer_.SetCone(0.5f, 1.5f, 0.25f);
    // The length of (3, 4, 12): 9 + 16 + 144 = 169, whose root is 13.
    EXPECT_EQ(buffer_.GetDistance(), 13.0f);
    EXPECT_EQ(buffer_.GetMinDistance(), 2.0f);
    EXPECT_EQ(buffer_.GetMaxDistance(), 50.0f);
    EXPECT_EQ(buffer_.GetRolloff(), 0.5f);
    float inner = 0, outer = 0, factor = 0;
    buffer_.GetCone(&inner, &outer, &factor);
    EXPECT_TRUE(inner == 0.5f && outer == 1.5f && factor == 0.25f);
    EXPECT_EQ(buffer_.TakeApplied(), Calls{});
    buffer_.Apply();
    EXPECT_EQ(buffer_.TakeApplied(), Calls{}) << "nothing committed";
}

// One row of the staging table: the steps run on a new buffer, then a single Apply must record
// exactly the calls in applied.
struct StagingCase {
    const char* name;
    std::function<void(Recording3DBuffer&)> steps; // setters and commits before one Apply
    Calls applied;
};

TEST_F(Buffer3D, ApplyHandsAll3DValuesBeforeThePlainValuesOfTheSameCommit) {
    const StagingCase cases[] = {
        {"no commit: nothing", [](Recording3DBuffer& b) { b.SetPosition(1, 2, 3); }, {}},
        {"a commit without changes still carries the whole 3D block",
         [](Recording3DBuffer& b) { b.Commit(); }, kDefault3DCalls},
        {"3D stage first, in its order, then the plain stage in its order",
         [](Recording3DBuffer& b) {
             // The setters run in another order than the one expected below, so the recorded order
             // can only come from the stages themselves.
             b.Play(true);
             b.SetVolume(0.5f);
             b.SetPan(-0.5f);
             b.SetVelocity(4, 5, 6);
             b.SetCone(0.5f, 1.5f, 0.25f);
             b.SetOrientation(0, 1, 0);
             b.SetPosition(1, 2, 3);
             b.SetDistances(1, 100, 2);
             b.Commit();
         },
         {"distances 1 100 2", "position 1 2 3", "orientation 0 1 0", "velocity 4 5 6",
          "cone 0.5 1.5 0.25", "pan -0.5", "volume 0.5", "play loop"}},
        {"two commits before one apply: only the second position, plain changes merged",
         [](Recording3DBuffer& b) {
             // The second commit replaces the 3D block whole, so position 1 1 1 is never applied.
             // Plain changes add up instead: the volume of the first commit and the play of the
             // second both arrive.
             b.SetPosition(1, 1, 1);
             b.SetVolume(0.5f);
             b.Commit();
             b.SetPosition(2, 2, 2);
             b.Play(false);
             b.Commit();
         },
         Concat({"distances 1e+06 1e+07 1", "position 2 2 2"},
                {"orientation 0 0 0", "velocity 0 0 0", "cone 3.14159 3.14159 1", "volume 0.5",
                 "play once"})},
        {"a value set after the last commit waits",
         [](Recording3DBuffer& b) {
             b.Commit();
             b.SetPosition(5, 5, 5);
         },
         kDefault3DCalls},
    };
    for (const auto& c : cases) {
        // A new buffer for each case, so that no pending or staged value carries over from the
        // case before.
        Recording3DBuffer buffer(&engine_, &format_);
        c.steps(buffer);
        buffer.Apply();
        EXPECT_EQ(buffer.TakeApplied(), c.applied) << c.name;
    }
}

TEST_F(Buffer3D, BothStagesRideOnOneTakingOfTheReadyFlag) {
    buffer_.SetVolume(0.5f);
    buffer_.Commit();
    buffer_.Apply();
    EXPECT_EQ(buffer_.TakeApplied(), Concat(kDefault3DCalls, {"volume 0.5"}));
    // The flag is taken: a second apply runs neither stage.
    buffer_.Apply();
    EXPECT_EQ(buffer_.TakeApplied(), Calls{});
    // A plain-only change brings the 3D block along.
    buffer_.Stop();
    CommitAndApply();
    // The volume is not sent again: the plain stage carries only what changed since, the 3D block
    // all its values.
    EXPECT_EQ(buffer_.TakeApplied(), Concat(kDefault3DCalls, {"stop"}));
}

TEST_F(Buffer3D, MirrorXNegatesTheAppliedXButNotThePendingValues) {
    engine_.SetMirrorX(true);
    buffer_.SetPosition(3, 4, 5);
    buffer_.SetOrientation(1, 2, 3);
    buffer_.SetVelocity(-1, 0, 2);
    buffer_.SetDistances(1, 10, 1);
    CommitAndApply();
    EXPECT_EQ(buffer_.TakeApplied(),
              (Calls{"distances 1 10 1", "position -3 4 5", "orientation -1 2 3", "velocity 1 0 2",
                     "cone 3.14159 3.14159 1"}));
    float x = 0, y = 0, z = 0;
    buffer_.GetPosition(&x, &y, &z);
    EXPECT_TRUE(x == 3 && y == 4 && z == 5);
    // The stage holds the negated x, while GetPosition above still answers 3.
    EXPECT_EQ(buffer_.Staged3D().position.x, -3.0f);

    // No setter is called again: the new commit alone brings back x = 3, because the pending value
    // was never negated.
    engine_.SetMirrorX(false);
    CommitAndApply();
    EXPECT_EQ(buffer_.TakeApplied()[1], "position 3 4 5");
}

// One row of the cone table. The gain is 1 up to innerRad, 1 - factor from outerRad on, and linear
// between. With 0.5, 1.5 and factor 0.4, an angle of 0.75 is a quarter of the way, so the gain is
// 1 - 0.25 * 0.4 = 0.9.
struct ConeCase {
    const char* name;
    float innerRad, outerRad, factor;
    Vector orientation;
    double angleRad; // from the orientation to the listener, in the x-y plane
    double listenerDistance;
    float gain;
};

// Places the listener at angleRad from the buffer's orientation (assumed along +y) and answers
// the cone gain once the buffer's values are applied.
float ConeGain(Recording3DBuffer& buffer, CTL3DListener* listener, const ConeCase& c) {
    const float sx = 2, sy = -1, sz = 0.5f; // the source, away from the origin
    buffer.SetPosition(sx, sy, sz);
    buffer.SetOrientation(c.orientation.x, c.orientation.y, c.orientation.z);
    buffer.SetCone(c.innerRad, c.outerRad, c.factor);
    buffer.Commit();
    buffer.Apply();
    // Turns the +y axis by angleRad and goes listenerDistance along it from the source. At pi/2
    // and distance 3 the listener stands at (-1, -1, 0.5). The same z as the source keeps the
    // angle in the x-y plane; distance 0 puts the listener on the source.
    listener->SetPosition(static_cast<float>(sx - c.listenerDistance * std::sin(c.angleRad)),
                          static_cast<float>(sy + c.listenerDistance * std::cos(c.angleRad)), sz);
    return buffer.GetConeGain();
}

TEST_F(Buffer3D, ConeGainFollowsTheTrueAngleToTheListener) {
    const ConeCase cases[] = {
        {"default cone, no orientation", kPi, kPi, 1, {0, 0, 0}, 2.0, 5, 1.0f},
        {"default cone, listener straight behind", kPi, kPi, 1, {0, 1, 0}, kPi, 5, 1.0f},
        {"inside the inner angle", 0.5f, 1.5f, 0.5f, {0, 1, 0}, 0.25, 3, 1.0f},
        {"halfway between inner and outer", 0.5f, 1.5f, 0.5f, {0, 1, 0}, 1.0, 3, 0.75f},
        {"a quarter of the way", 0.5f, 1.5f, 0.4f, {0, 1, 0}, 0.75, 3, 0.9f},
        {"at the outer angle", 0.5f, 1.5f, 0.5f, {0, 1, 0}, 1.5, 3, 0.5f},
        {"beyond the outer angle stays at 1 - factor", 0.5f, 1.5f, 0.5f, {0, 1, 0}, 2.5, 3, 0.5f},
        {"equal angles: a hard edge, inside", 1, 1, 0.75f, {0, 1, 0}, 0.9, 3, 1.0f},
        {"equal angles: a hard edge, outside", 1, 1, 0.75f, {0, 1, 0}, 1.1, 3, 0.25f},
        // Axes and distances of other lengths than 1: the sum of the lengths in place of their
        // product would give other angles (for the short axis 1.53 rad and a gain of 0.5).
        {"long axis, far listener: the angle, not the lengths",
         0.5f,
         1.5f,
         0.5f,
         {0, 4, 0},
         1.0,
         9,
         0.75f},
        {"short axis, near listener", 0.5f, 1.5f, 0.5f, {0, 0.1f, 0}, 1.0, 0.5, 0.75f},
        {"listener on the axis of a long vector", 0.5f, 1.5f, 0.5f, {0, 3, 0}, 0.0, 5, 1.0f},
        {"listener on the source: the angle counts as pi/2",
         0.5f,
         1.5f,
         0.5f,
         {0, 1, 0},
         1.0,
         0,
         0.5f},
    };
    for (const auto& c : cases) {
        // The cases can share one buffer because ConeGain sets position, orientation and cone anew
        // each time. The tolerance absorbs the rounding of the listener's position to float.
        EXPECT_NEAR(ConeGain(buffer_, listener_, c), c.gain, 1e-5f) << c.name;
    }
}

TEST_F(Buffer3D, ConeGainUsesTheListenerWhereItIsAndTheOriginWithoutOne) {
    // The source at (0, 0, 5) points down at the origin; a listener beside it is at 90 degrees.
    buffer_.SetPosition(0, 0, 5);
    buffer_.SetOrientation(0, 0, -1);
    buffer_.SetCone(0.5f, 1.0f, 0.5f);
    CommitAndApply();
    listener_->SetPosition(3, 0, 5); // set, never committed or applied
    // The angle of pi/2, about 1.57, lies beyond the outer angle of 1.0, so the gain is 1 - 0.5.
    EXPECT_FLOAT_EQ(buffer_.GetConeGain(), 0.5f);
    engine_.DeleteListener();
    // Without a listener the direction runs from (0, 0, 5) to the origin, straight along the axis:
    // angle 0, full gain.
    EXPECT_FLOAT_EQ(buffer_.GetConeGain(), 1.0f);
}

// The source at x = 3 faces the listener at x = 5, so the angle is 0. Were the gain taken from the
// mirrored values, a source at -3 facing -x would have the listener straight behind it, and the
// gain would be 0.5.
TEST_F(Buffer3D, MirrorXLeavesTheConeGainAsItIs) {
    buffer_.SetPosition(3, 0, 0);
    buffer_.SetOrientation(1, 0, 0);
    buffer_.SetCone(0.5f, 1.0f, 0.5f);
    listener_->SetPosition(5, 0, 0);
    for (bool mirror : {false, true}) {
        engine_.SetMirrorX(mirror);
        // A change of the mirror reaches the stage only with a new commit.
        CommitAndApply();
        EXPECT_FLOAT_EQ(buffer_.GetConeGain(), 1.0f) << "mirror " << mirror;
    }
}

TEST_F(Buffer3D, WorkerAppliesOnlyWholeCommittedBlocks) {
    // The caller commits (i, 2i, 3i) with distances (i, i, i) while a second thread applies; every
    // applied position must come from one commit, and the last commit must arrive.
    constexpr int kCommits = 5000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        while (!done.load()) {
            buffer_.Apply();
        }
        // The loop may see done right after an Apply that missed the last commit. done is set
        // after that commit, so one more Apply is sure to find it.
        buffer_.Apply();
    });
    for (int i = 1; i <= kCommits; ++i) {
        // The largest value, 3 * 5000 = 15000, is recorded as a plain integer, which the %d below
        // can read. From a million on the text turns to the form 1e+06 and the parsing would fail.
        const float v = static_cast<float>(i);
        buffer_.SetPosition(v, 2 * v, 3 * v);
        buffer_.SetDistances(v, v, v);
        buffer_.Commit();
    }
    done = true;
    // The join comes before TakeApplied, so the recorded calls are read when no other thread adds
    // to them.
    worker.join();

    const Calls applied = buffer_.TakeApplied();
    ASSERT_FALSE(applied.empty());
    int last = 0;
    // Each applied block is five calls, distances first and position second, because no plain
    // value is ever set here. A plain setter in the loop above would break this step of five.
    for (std::size_t k = 0; k + 1 < applied.size(); k += 5) {
        int d1 = 0, d2 = 0, d3 = 0, x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(applied[k].c_str(), "distances %d %d %d", &d1, &d2, &d3), 3);
        ASSERT_EQ(std::sscanf(applied[k + 1].c_str(), "position %d %d %d", &x, &y, &z), 3);
        EXPECT_TRUE(d1 == x && d2 == x && d3 == x && y == 2 * x && z == 3 * x) << applied[k + 1];
        // Numbers may be skipped, since a commit can replace one that was not applied yet, but
        // they must not go back.
        EXPECT_GE(x, last) << "commits arrive in order";
        last = x;
    }
    EXPECT_EQ(last, kCommits);
}

} // namespace
} // namespace tessaline_test
