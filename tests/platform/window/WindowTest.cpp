/*
 * Drives the window layer through a scripted backend whose clock the tests move themselves.
 * Messages posted by the backend wait in a queue, PeekMessage takes them out one at a time, and
 * DispatchMessage hands them to the window's procedure, which notes them in gHeard. gHeard and the
 * backend outlive a single test, so the fixture sets up both again before each one.
 */
#include "platform/window/Window.h"

#include "platform/window/ScriptedBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::window {
namespace {

// Every message a window's procedure hears, in order.
std::vector<Message> gHeard;

std::intptr_t RecordingProc(WindowHandle window, MessageType type, std::uintptr_t wParam,
                            std::intptr_t lParam) {
    // Noting the message before acting on it keeps nested messages in order: a Close stands ahead
    // of the Destroy that its default handling sends.
    gHeard.push_back({window, type, wParam, lParam});
    if (type == MessageType::SizeQuery) {
        // For SizeQuery, lParam carries a pointer to limits that are filled in place. The message
        // still goes on to the default procedure below.
        reinterpret_cast<SizeLimits*>(lParam)->maxTrackSize = {800, 600};
    }
    if (type == MessageType::DropFiles) {
        // Whoever takes a DropFiles message has to finish the drop, so this case answers by itself
        // and does not reach the default procedure.
        FinishDrop(reinterpret_cast<DropHandle>(wParam));
        return 0;
    }
    return DefaultWindowProc(window, type, wParam, lParam);
}

class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        gHeard.clear();
        backend = &UseScriptedBackend();
        // A class name that is already taken answers 0, so this also relies on an earlier test's
        // TestClass being gone.
        ASSERT_NE(RegisterWindowClass({"TestClass", RecordingProc}), 0);
        window = CreateWindow("TestClass", "title", kStyleOverlapped, kDefaultPosition,
                              kDefaultPosition, 320, 200);
        ASSERT_NE(window, nullptr);
        // Creating the window has already sent SizeQuery and Create; clearing again lets the tests
        // count from zero.
        gHeard.clear();
    }
    void TearDown() override { SetBackend(nullptr); }

    // Takes every waiting message and dispatches it; answers the types taken.
    std::vector<MessageType> DrainQueue() {
        // The queue is looked at again after each dispatch, so messages posted by the procedure
        // are taken too. Quit is listed but not dispatched, and ends the loop with anything behind
        // it left waiting.
        std::vector<MessageType> types;
        Message message;
        while (PeekMessage(&message)) {
            types.push_back(message.type);
            if (message.type == MessageType::Quit) {
                break;
            }
            DispatchMessage(message);
        }
        return types;
    }

    ScriptedBackend* backend = nullptr;
    WindowHandle window = nullptr;
};

TEST_F(WindowSystemTest, ClassesNeedANewNameAndAProcedure) {
    EXPECT_EQ(RegisterWindowClass({"TestClass", RecordingProc}), 0);
    EXPECT_EQ(RegisterWindowClass({"Other", nullptr}), 0);
    EXPECT_EQ(RegisterWindowClass({"", RecordingProc}), 0);
    // "Other" was refused above for its null procedure; a refused registration must not use up the
    // name.
    EXPECT_NE(RegisterWindowClass({"Other", RecordingProc}), 0);
    EXPECT_EQ(CreateWindow("Unknown", "", kStyleOverlapped, 0, 0, 10, 10), nullptr);
}

TEST_F(WindowSystemTest, CreationAsksForSizeLimitsThenSendsCreateAndDestroyEndsIt) {
    WindowHandle second = CreateWindow("TestClass", "two", kStylePopup, 5, 6, 64, 48);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[0].type, MessageType::SizeQuery);
    EXPECT_EQ(gHeard[1].type, MessageType::Create);
    // The 800 was written by RecordingProc, so the procedure's answer has travelled back to the
    // backend.
    EXPECT_EQ(backend->LastSizeLimits().maxTrackSize.x, 800);
    Rect client;
    ASSERT_TRUE(GetClientRect(second, &client));
    // The size given to CreateWindow is that of the client area: 64 by 48 comes back unchanged.
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 48);

    gHeard.clear();
    EXPECT_TRUE(DestroyWindow(second));
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].type, MessageType::Destroy);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_FALSE(DestroyWindow(second));
}

TEST_F(WindowSystemTest, FailingBackendCreatesNoWindow) {
    backend->FailNextCreate();
    EXPECT_EQ(CreateWindow("TestClass", "", kStyleOverlapped, 0, 0, 10, 10), nullptr);
    // Not even SizeQuery is heard, so the procedure never learns of a window that the backend
    // could not make.
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(WindowSystemTest, QueueHandsOutPostedMessagesThenTimersThenQuit) {
    // The timer falls due and the quit is posted before the other two messages, yet both must come
    // out after them: Activate, Close, Timer, Quit. Posted messages keep their own order.
    ASSERT_TRUE(SetTimer(window, 7, 20));
    backend->AdvanceMs(20);
    PostQuitMessage(3);
    backend->PostActivate(window, false);
    backend->Post({window, MessageType::Close, 0, 0});

    Message message;
    ASSERT_TRUE(PeekMessage(&message));
    EXPECT_EQ(message.type, MessageType::Activate);
    ASSERT_TRUE(PeekMessage(&message));
    EXPECT_EQ(message.type, MessageType::Close);
    ASSERT_TRUE(PeekMessage(&message));
    EXPECT_EQ(message.type, MessageType::Timer);
    // wParam holds the timer's id here, and the exit code in the Quit message below.
    EXPECT_EQ(message.wParam, 7u);
    ASSERT_TRUE(PeekMessage(&message));
    EXPECT_EQ(message.type, MessageType::Quit);
    EXPECT_EQ(message.wParam, 3u);
    // Quit is handed out once, and the timer is not due again while the clock stands still.
    EXPECT_FALSE(PeekMessage(&message));
}

TEST_F(WindowSystemTest, WaitRunsTheClockToTheNextTimerAndKillStopsIt) {
    ASSERT_TRUE(SetTimer(window, 1, 20));
    Message message;
    EXPECT_FALSE(PeekMessage(&message));
    for (int tick = 0; tick < 3; ++tick) {
        WaitMessage();
        ASSERT_TRUE(PeekMessage(&message));
        EXPECT_EQ(message.type, MessageType::Timer);
        EXPECT_EQ(message.window, window);
    }
    // Each of the three waits moved the clock by one full period: 3 * 20 = 60.
    EXPECT_EQ(backend->WaitedMs(), 60u);
    EXPECT_TRUE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 1));
    // With the timer killed and nothing queued, the scripted wait still has to return, with no
    // message to show for it.
    WaitMessage();
    EXPECT_FALSE(PeekMessage(&message));
}

TEST_F(WindowSystemTest, AWaitWithATimeOutEndsAtItsEndAtTheNextTimerOrWhenAMessageComes) {
    // The shortest of the three times ends the wait. In the fourth row the message is due at 4,
    // the timer at 9 and the time-out at 17, so 4 ms are waited and the key is found.
    struct {
        const char* what;
        std::uint32_t timerMs;   // 0: no timer
        std::uint64_t messageMs; // from now; 0: none
        std::uint64_t waitedMs;  // of a wait of 17 ms
        MessageType then;        // the message waiting after it
    } cases[] = {
        {"nothing comes", 0, 0, 17, MessageType::None},
        {"a timer falls due first", 5, 0, 5, MessageType::Timer},
        {"a message comes first", 0, 3, 3, MessageType::KeyDown},
        {"a message before the timer", 9, 4, 4, MessageType::KeyDown},
        {"the time-out before both", 20, 30, 17, MessageType::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.timerMs != 0) {
            ASSERT_TRUE(SetTimer(window, 1, c.timerMs));
        }
        if (c.messageMs != 0) {
            // PostAt takes a time on the message clock, not a delay, hence the sum.
            backend->PostAt(GetMessageClockMs() + c.messageMs,
                            ScriptedBackend::KeyMessage(window, 0x1E, false, true));
        }
        const std::uint64_t before = backend->WaitedMs();
        WaitMessageTimeout(17);
        EXPECT_EQ(backend->WaitedMs() - before, c.waitedMs);
        Message message;
        EXPECT_EQ(PeekMessage(&message) ? message.type : MessageType::None, c.then);
        // Leaves nothing for the next row. In the last row the message is still 13 ms away after
        // the wait, so the clock is moved past it before the queue is drained.
        KillTimer(window, 1);
        backend->AdvanceMs(100);
        DrainQueue();
    }
}

TEST_F(WindowSystemTest, CloseDestroysTheWindowByDefault) {
    backend->Post({window, MessageType::Close, 0, 0});
    DrainQueue();
    // The two are Close itself and the Destroy that the default procedure brings about.
    ASSERT_EQ(gHeard.size(), 2u);
    EXPECT_EQ(gHeard[1].type, MessageType::Destroy);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowSystemTest, SizeMessagesUpdateTheClientRectangle) {
    backend->PostSize(window, 1024, 768);
    DrainQueue();
    Rect client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    // The new size travels in lParam packed like a point, with the width in the place of x.
    EXPECT_EQ(PointLParamX(gHeard.at(0).lParam), 1024);
}

TEST(WindowMessageParameters, KeyAndPointFieldsRoundTrip) {
    const std::intptr_t key = MakeKeyLParam(0x48, true, true, false);
    // The first argument sits in bits 16 to 23, clear of the flag bits tested below.
    EXPECT_EQ((key >> 16) & 0xFF, 0x48);
    EXPECT_NE(key & kKeyExtendedBit, 0);
    EXPECT_NE(key & kKeyWasDownBit, 0);
    EXPECT_EQ(key & kKeyReleasedBit, 0);
    // A negative x must keep its sign through the packing and must not disturb y, which still
    // reads 300.
    const std::intptr_t point = MakePointLParam(-5, 300);
    EXPECT_EQ(PointLParamX(point), -5);
    EXPECT_EQ(PointLParamY(point), 300);
}

TEST_F(WindowSystemTest, DroppedFilesAreCopiedWithinTheCallersBuffer) {
    backend->PostDroppedFiles(window, {"first.wav", "a/much/longer/name.wav"});
    Message message;
    ASSERT_TRUE(PeekMessage(&message));
    ASSERT_EQ(message.type, MessageType::DropFiles);
    auto drop = reinterpret_cast<DropHandle>(message.wParam);
    ASSERT_EQ(GetDroppedFileCount(drop), 2);
    // Eight bytes hold seven characters and the terminating null, so the longer name is cut to
    // "a/much/" and the answer, 7, leaves the null out.
    char buffer[8];
    EXPECT_EQ(GetDroppedFile(drop, 1, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "a/much/");
    // Two files have the indexes 0 and 1, so 2 is past the end and answers 0.
    EXPECT_EQ(GetDroppedFile(drop, 2, buffer, sizeof buffer), 0);
    // The message was never dispatched, so RecordingProc did not finish this drop and the test
    // does. A null handle is accepted as well.
    FinishDrop(drop);
    FinishDrop(nullptr);
}

TEST_F(WindowSystemTest, CursorCaptureAndBoxesReachTheBackend) {
    // ShowCursor keeps a count and answers its new value: hiding takes it from 0 to -1, showing
    // brings it back to 0, and the cursor is seen again at 0.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_FALSE(backend->CursorVisible());
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_TRUE(backend->CursorVisible());

    Point point{10, 20};
    ASSERT_TRUE(ClientToScreen(window, &point));
    EXPECT_TRUE(SetCursorPos(point.x, point.y));
    ASSERT_EQ(backend->CursorWarps().size(), 1u);
    // The scripted client area starts at (100, 50) on the screen, so (10, 20) becomes (110, 70).
    EXPECT_EQ(backend->CursorWarps()[0].x, 110);
    EXPECT_EQ(backend->CursorWarps()[0].y, 70);

    SetCapture(window);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_EQ(backend->Captured(), window);
    ReleaseCapture();
    EXPECT_EQ(backend->Captured(), nullptr);

    EXPECT_EQ(MessageBox("text", "caption", kBoxIconWarning | kBoxTopmost), kBoxAnswerOk);
    ASSERT_EQ(backend->Boxes().size(), 1u);
    EXPECT_EQ(backend->Boxes()[0].caption, "caption");
    EXPECT_EQ(backend->Boxes()[0].flags, kBoxIconWarning | kBoxTopmost);

    SetWindowText(window, "new title");
    EXPECT_EQ(GetWindowText(window), "new title");
    SetWindowStyle(window, kStylePopup);
    EXPECT_EQ(GetWindowStyle(window), kStylePopup);
}

TEST_F(WindowSystemTest, MessagesOfADestroyedWindowAreDropped) {
    backend->PostDroppedFiles(window, {"x.wav"});
    backend->PostKey(window, 0x1E, false, true);
    Message message;
    ASSERT_TRUE(PeekMessage(&message));
    DispatchMessage(message); // the drop; the key stays queued
    DestroyWindow(window);
    // The key was queued while the window lived; handing it out now would give the caller a dead
    // handle.
    EXPECT_FALSE(PeekMessage(&message));
}

} // namespace
} // namespace platform::window
