/*
 * These tests pin down how a 3D listener stores its pose and turns world points into right, ahead
 * and up coordinates. Setters write a pending block that the plain getters and ToListenerSpace
 * read at once, while Commit followed by Apply is what carries values into the staged block. The
 * tests start with the defaults, go on to the transform and the angle form of the orientation, and
 * then follow the staging, including the mirrored x axis. The last one runs setters and transforms
 * on two threads to show that a single setter is never seen half done.
 */
#include "tessaline/TL3DListener.h"

#include "tests/support/Test3DBases.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace tessaline_test {
namespace {

struct Point {
    float x, y, z;
};

// ToListenerSpace overwrites the three coordinates in place, so the by-value copy keeps the
// caller's point intact and lets table rows stay const.
Point Transformed(CTL3DListener& listener, Point p) {
    listener.ToListenerSpace(&p.x, &p.y, &p.z);
    return p;
}

// The tolerance is absolute, which leaves room for rounding in normalised vectors and in sines and
// cosines such as that of 90 degrees. The text in what names the table row or the value that
// failed.
void ExpectNear(Point actual, Point expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
}

void ExpectOrientation(const CTL3DListener& listener, Point front, Point top, const char* what) {
    Point f{}, t{};
    listener.GetOrientation(&f.x, &f.y, &f.z, &t.x, &t.y, &t.z);
    ExpectNear(f, front, what);
    ExpectNear(t, top, what);
}

TEST(TL3DListenerTest, StartsAtTheOriginFacingAheadWithZUp) {
    TestListener listener;
    ExpectOrientation(listener, {0, 1, 0}, {0, 0, 1}, "pending");
    // The nines make a getter that writes nothing fail, because zero is the expected answer for
    // these three points.
    Point p{9, 9, 9}, v{9, 9, 9}, f{}, t{}, last{9, 9, 9};
    listener.GetPosition(&p.x, &p.y, &p.z);
    listener.GetVelocity(&v.x, &v.y, &v.z);
    ExpectNear(p, {0, 0, 0}, "position");
    ExpectNear(v, {0, 0, 0}, "velocity");
    listener.GetStagedPosition(&p.x, &p.y, &p.z);
    listener.GetStagedOrientation(&f.x, &f.y, &f.z, &t.x, &t.y, &t.z);
    ExpectNear(p, {0, 0, 0}, "staged position");
    ExpectNear(f, {0, 1, 0}, "staged front");
    ExpectNear(t, {0, 0, 1}, "staged top");
    listener.GetLastTransformed(&last.x, &last.y, &last.z);
    ExpectNear(last, {0, 0, 0}, "last transformed");
    EXPECT_FALSE(listener.IsMarkedForDelete());
}

TEST(TL3DListenerTest, ToListenerSpaceGivesRightAheadUpFromTheListener) {
    // Each row gives a pose, a world point and its listener coordinates. Right is front x top:
    // facing left, (-1, 0, 0) x (0, 0, 1) = (0, 1, 0), so +y lies to the right. In the diagonal
    // row the offset is (1, 1, 0), which has no part along the right axis (1, -1, 0) and length
    // sqrt(2) along the normalised front.
    struct {
        Point position, front, top, in, out;
        const char* what;
    } cases[] = {
        {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 3, 2}, {0, 2, 2}, "offset listener"},
        {{0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, "facing left, +y is right"},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}, "facing right, -y is right"},
        {{0, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, -2, 0}, {0, 2, 0}, "facing back"},
        {{0, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 2}, {0, 2, 0}, "looking up"},
        {{0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 1}, {-1, 0, -1}, "upside down"},
        {{0, 0, 0}, {0, 5, 0}, {0, 0, 3}, {1, 3, 2}, {1, 3, 2}, "vectors need not be unit"},
        {{2, -3, 4}, {1, 1, 0}, {0, 0, 1}, {3, -2, 4}, {0, std::sqrt(2.0f), 0}, "diagonal"},
    };
    for (const auto& c : cases) {
        // A new listener for each row keeps the pose and last result of one row out of the next.
        TestListener listener;
        // There is no Commit or Apply here: the transform has to use the pending pose as soon as
        // it is set.
        listener.SetPosition(c.position.x, c.position.y, c.position.z);
        listener.SetOrientation(c.front.x, c.front.y, c.front.z, c.top.x, c.top.y, c.top.z);
        const Point out = Transformed(listener, c.in);
        ExpectNear(out, c.out, c.what);
        Point last{};
        listener.GetLastTransformed(&last.x, &last.y, &last.z);
        ExpectNear(last, out, c.what);
    }
}

TEST(TL3DListenerTest, OrientationAnglesTurnAboutZThenXThenY) {
    // Angles are in degrees and turn the default front (0, 1, 0) and top (0, 0, 1). For (90, 90,
    // 0) the x turn takes the top to (0, -1, 0), and the z turn then takes that to (1, 0, 0); the
    // front goes to (0, 0, 1) and stays there, as it lies on the z axis.
    struct {
        float a, b, c;
        Point front, top;
        const char* what;
    } cases[] = {
        {0, 0, 0, {0, 1, 0}, {0, 0, 1}, "no turn"},
        {90, 0, 0, {-1, 0, 0}, {0, 0, 1}, "a turns left about z"},
        {0, 90, 0, {0, 0, 1}, {0, -1, 0}, "b tilts up about x"},
        {0, 0, 90, {0, 1, 0}, {1, 0, 0}, "c rolls about y"},
        {180, 0, 0, {0, -1, 0}, {0, 0, 1}, "about face"},
        {-90, 0, 0, {1, 0, 0}, {0, 0, 1}, "negative turns right"},
        {90, 90, 0, {0, 0, 1}, {1, 0, 0}, "z after x"},
        // Ry is applied first: the reverse order would give front (0, 0, 1).
        {90, 0, 90, {-1, 0, 0}, {0, 1, 0}, "z after y"},
    };
    for (const auto& c : cases) {
        TestListener listener;
        listener.SetOrientationAngles(c.a, c.b, c.c);
        ExpectOrientation(listener, c.front, c.top, c.what);
    }
}

TEST(TL3DListenerTest, OrientationAnglesGiveAnOrthonormalPairThatTransformsConsistently) {
    TestListener listener;
    // Three unrelated angles, none a multiple of 90, so that every term of the combined rotation
    // takes part.
    listener.SetOrientationAngles(37, -12, 71);
    Point f{}, t{};
    listener.GetOrientation(&f.x, &f.y, &f.z, &t.x, &t.y, &t.z);
    EXPECT_NEAR(f.x * f.x + f.y * f.y + f.z * f.z, 1, 1e-6);
    EXPECT_NEAR(t.x * t.x + t.y * t.y + t.z * t.z, 1, 1e-6);
    EXPECT_NEAR(f.x * t.x + f.y * t.y + f.z * t.z, 0, 1e-6);
    // The listener's own front and top come out as ahead and up.
    ExpectNear(Transformed(listener, f), {0, 1, 0}, "front is ahead");
    // Front and top can be passed as points only because the listener is still at the origin;
    // elsewhere the position would be subtracted from them first.
    ExpectNear(Transformed(listener, t), {0, 0, 1}, "top is up");
}

TEST(TL3DListenerTest, CommitAndApplyMoveThePendingBlockToTheStagedBlock) {
    TestListener listener;
    listener.SetPosition(1, 2, 3);
    listener.SetOrientation(-1, 0, 0, 0, 0, 1);
    listener.Apply(); // nothing committed yet
    Point p{}, f{}, t{};
    listener.GetStagedPosition(&p.x, &p.y, &p.z);
    ExpectNear(p, {0, 0, 0}, "before commit");

    listener.Commit();
    // The committed values must be a copy: this later set may change the pending position but not
    // the (1, 2, 3) already on its way to the staged block.
    listener.SetPosition(7, 8, 9); // after the commit: stays pending
    listener.Apply();
    listener.GetStagedPosition(&p.x, &p.y, &p.z);
    listener.GetStagedOrientation(&f.x, &f.y, &f.z, &t.x, &t.y, &t.z);
    ExpectNear(p, {1, 2, 3}, "staged position");
    ExpectNear(f, {-1, 0, 0}, "staged front");
    ExpectNear(t, {0, 0, 1}, "staged top");
    listener.GetPosition(&p.x, &p.y, &p.z);
    ExpectNear(p, {7, 8, 9}, "pending position");
}

TEST(TL3DListenerTest, ApplyMirrorsXWhenTheEngineDoes) {
    // The engine gets the tracker's address and the listener the engine's, so this order of
    // declaration makes them go away in the safe reverse order.
    BufferTracker tracker;
    TestTessaline engine(&tracker);
    engine.SetMirrorX(true);
    TestListener listener(&engine, nullptr);
    EXPECT_EQ(listener.GetEngine(), &engine);
    listener.SetPosition(1, 2, 3);
    // Front has a non-zero x and top has none, which shows both that the sign flips, 0.6 to -0.6,
    // and that a zero stays zero.
    listener.SetOrientation(0.6f, 0.8f, 0, 0, 0.6f, 0.8f);
    listener.SetVelocity(-4, 5, 6);
    listener.Commit();
    listener.Apply();
    Point p{}, f{}, t{};
    listener.GetStagedPosition(&p.x, &p.y, &p.z);
    listener.GetStagedOrientation(&f.x, &f.y, &f.z, &t.x, &t.y, &t.z);
    ExpectNear(p, {-1, 2, 3}, "staged position");
    ExpectNear(f, {-0.6f, 0.8f, 0}, "staged front");
    ExpectNear(t, {0, 0.6f, 0.8f}, "staged top, x of zero");
    listener.GetPosition(&p.x, &p.y, &p.z);
    ExpectNear(p, {1, 2, 3}, "pending keeps its sign");
}

TEST(TL3DListenerTest, WorkerNeverSeesHalfAMove) {
    // The caller switches between two whole listener states while the worker transforms a fixed
    // point; every answer must be the answer of one state, never of a mix.
    TestListener listener;
    std::atomic<bool> done{false};
    // The lambda uses the listener and the flag by reference while this thread plays the worker,
    // so both must outlive the join below.
    std::thread caller([&] {
        for (int i = 0; i < 20000; ++i) {
            if (i % 2 == 0) {
                listener.SetPosition(0, 0, 0);
                listener.SetOrientation(0, 1, 0, 0, 0, 1);
            } else {
                listener.SetPosition(10, 10, 10);
                listener.SetOrientation(-1, 0, 0, 0, 0, 1);
            }
        }
        done = true;
    });
    // From (0, 0, 0) facing ahead: (1, 2, 3). From (10, 10, 10) facing left: (-8, 9, -7).
    // Mixes of one state's position with the other's orientation give other points.
    int mixes = 0;
    while (!done) {
        const Point out = Transformed(listener, {1, 2, 3});
        // Exact comparison works because both poses use whole numbers and unit axes, which leave
        // no rounding.
        const bool first = out.x == 1 && out.y == 2 && out.z == 3;
        const bool second = out.x == -8 && out.y == 9 && out.z == -7;
        // Position and orientation are two separate calls, so the worker may run between them.
        // With the position at the origin and the front still to the left, right is +y and ahead
        // is -x, which turns (1, 2, 3) into (2, -1, 3).
        const bool halfway = out.x == 2 && out.y == -1 && out.z == 3; // orientation set first
        const bool otherHalf = out.x == -9 && out.y == -8 && out.z == -7;
        // What is counted is a tear inside one setter. A position of (10, 0, 0) while facing
        // ahead, for example, would give (-9, 2, 3), which matches none of the four accepted
        // answers.
        mixes += !(first || second || halfway || otherHalf);
    }
    caller.join();
    EXPECT_EQ(mixes, 0);
}

} // namespace
} // namespace tessaline_test
