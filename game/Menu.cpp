/*
 * Ends the walk that a jump holds, and sends the quit event once the quit delay has passed.
 */
#include "game/Menu.h"

#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/records.h"
#include "game/skeleton.h"
#include "game/win.h"

std::uint32_t QuitStartedMs = 0;
int JumpHoldsWalk = 0;

void EndJumpWalkOnLanding() {
    // While the jump request is still pending the player stands on the floor, which must not count
    // as a landing.
    const bool kicked = (MotionRequests.bits & kRequestJump) == 0;
    if (JumpHoldsWalk == 0 || !kicked || PlayerOnFloor == 0 || PlayerVelocity.y > 0.0f) {
        return;
    }
    JumpHoldsWalk = 0;
    WalkKeyHeld = 0;
}

void BeginQuitting(std::uint32_t nowMs) {
    MenuState = kMenuQuitting;
    QuitStartedMs = nowMs;
}

void RunQuitTest() {
    // Unsigned difference: right across the wrap of the millisecond clock.
    if (MenuState == kMenuQuitting && ReadAppTimer() - QuitStartedMs >= kQuitDelayMs) {
        RouteAppEvent(AppQuit, nullptr);
    }
}
