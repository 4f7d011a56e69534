#pragma once
// The game core on the virtual clock with the recording engine: a data folder holding every
// prompt the menu and the frame speak (each of its own length, so that the prompt buffer tells
// which file it was made from), the main window on the scripted backend, and the game's state as
// the scene load leaves it. The engine's worker never runs; Settle applies what the game
// committed, as the worker's next list update would.

#include "game/skeleton.h"
#include "platform/system/VirtualClock.h"
#include "tests/game/SoundTestSupport.h"

#include "platform/scene/Render.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace frametest {

// The kit opened without a window, with every draw call recorded, while the object lives; the
// title overlay's picture is let go at the end.
class HeadlessKit {
public:
    HeadlessKit();
    ~HeadlessKit();
    HeadlessKit(const HeadlessKit&) = delete;
    HeadlessKit& operator=(const HeadlessKit&) = delete;

    bool Opened() const { return opened_; }
    std::vector<platform::scene::DrawCall> calls;

private:
    bool opened_ = false;
};

class FrameFixture : public soundtest::RecordingEngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The file name (without folder) of the prompt held now, "" for none.
    std::string Prompt() const;
    // Ends the prompt that plays, as at the end of its sound.
    void EndPrompt();
    // Applies the commits, so that a prompt just started counts as playing.
    void Settle();
    // Key down or up through the keyboard slot, then Settle; answers the handler's result.
    int Press(int keyCode);
    int Release(int keyCode);
    // One idle event ms after the last, then Settle.
    void Idle(std::uint32_t ms);
    // Plays a prompt that is not one the key being tested plays, and lets it sound.
    void PlayOtherPrompt();
    std::string Title() const;

    platform::system::VirtualClock clock{100000};
    platform::system::ScopedClock useClock{clock};
    std::map<std::uint32_t, std::string> promptBySize;
};

} // namespace frametest
