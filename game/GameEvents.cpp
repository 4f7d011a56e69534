/*
 * Turns application events and keys into calls on the scene, the menu and the player. HandleKey
 * splits key events between PressKey and ReleaseKey, and PressKey passes Esc and Enter to handlers
 * that choose by MenuState. The handlers reach the frame through shared state: the title and wipe
 * entries of GameState, WalkKeyHeld and JumpHoldsWalk are set here and read when an idle event
 * updates and draws. Each idle event runs the frame first and the quit test after it.
 */
#include "game/GameEvents.h"

#include "game/Camera.h"
#include "game/GameFrame.h"
#include "game/Menu.h"
#include "game/Player.h"
#include "game/PlayerMotion.h"
#include "game/Prompts.h"
#include "game/SceneSetup.h"
#include "game/SoundBinding.h"
#include "game/TitleOverlay.h"
#include "game/records.h"
#include "game/win.h"
#include "platform/scene/Camera.h"

namespace {

// The camera-size event's view: half width of the view window at distance 1, and width over
// height.
constexpr float kViewSize = 0.7f;
constexpr float kViewAspect = 1.3333334f;
// Degrees per second of the held turn; positive turns left.
constexpr float kTurnRate = 50.0f;
// F2 to F4 are derived from KeyF1, so the four key codes must be consecutive.
constexpr int kKeyF2 = KeyF1 + 1;
constexpr int kKeyF3 = KeyF1 + 2;
constexpr int kKeyF4 = KeyF1 + 3;

int Answer(bool success) {
    return success ? kEventHandled : kEventFailed;
}

// The request keeps the overlay wanted, the wipe state starts it moving in, and the active flag,
// already set, makes RenderFrame draw it without its own start of the wipe.
void RequestTitle() {
    GameState[kGameTitleRequested] = 1;
    GameState[kGameWipeState] = kWipeIn;
    GameState[kGameOverlayActive] = 1;
}

void WipeTitleOutIfRequested() {
    if (GameState[kGameTitleRequested] != 0) {
        GameState[kGameWipeState] = kWipeOut;
    }
}

// Each press goes one state further: playing to paused, paused to title, title to quitting. While
// quitting a press does nothing, so another Esc cannot restart the quit delay.
void PressEsc() {
    switch (MenuState) {
    case kMenuPlaying:
        PlayPrompt(kPromptEsc);
        MenuState = kMenuPaused;
        return;
    case kMenuPaused:
        StopPrompt();
        PlayPrompt(kPromptTitle);
        MenuState = kMenuTitle;
        RequestTitle();
        return;
    case kMenuTitle:
        StopPrompt();
        PlayPrompt(kPromptQuit);
        BeginQuitting(ReadAppTimer());
        return;
    default:
        return;
    }
}

void PressEnter() {
    // The menu cannot be left before its prompt has ended.
    if (IsPromptPlaying()) {
        return;
    }
    // The prompt test above covers playing as well, so Enter starts no jump while a prompt is
    // speaking.
    switch (MenuState) {
    case kMenuPlaying:
        // With no walk key down the jump borrows WalkKeyHeld, which keeps UpdateRestingFlags from
        // switching gravity and contact tests off while the player is still on the floor.
        // JumpHoldsWalk marks the loan for EndJumpWalkOnLanding to end; a walk key already held is
        // not marked, so that walk goes on after landing.
        if (WalkKeyHeld == 0) {
            JumpHoldsWalk = 1;
        }
        WalkKeyHeld = 1;
        GravityOn = 1;
        ContactTestsOn = 1;
        RequestJump(Player);
        WipeTitleOutIfRequested();
        return;
    case kMenuPaused:
        StopPrompt();
        PlayPrompt(kPromptResume);
        MenuState = kMenuPlaying;
        return;
    case kMenuTitle:
        StopPrompt();
        PlayPrompt(kPromptPlay);
        MenuState = kMenuPlaying;
        WipeTitleOutIfRequested();
        return;
    default:
        return;
    }
}

void PlayIfKnown(const char* prompt) {
    if (prompt != nullptr) {
        PlayPrompt(prompt);
    }
}

int PressKey(int keyCode) {
    const bool playing = MenuState == kMenuPlaying;
    switch (keyCode) {
    case KeyEsc:
        PressEsc();
        return kEventHandled;
    case KeyEnter:
        PressEnter();
        return kEventHandled;
    case KeyF1:
        StopPrompt();
        PlayPrompt(kPromptHelp);
        return kEventHandled;
    case kKeyF2:
        if (playing) {
            // LastCollectedIndex counts from zero: with a BandSize of 5 and an index of 1, two are
            // collected and the prompt for 5 - 2 = 3 is asked for.
            PlayIfKnown(MissingInstrumentPrompt(BandSize - (LastCollectedIndex + 1)));
        }
        return kEventHandled;
    case kKeyF3:
        if (playing) {
            PlayIfKnown(EnergyPrompt(GameState[kGameEnergy]));
        }
        return kEventHandled;
    case kKeyF4:
        if (playing) {
            PlayPrompt(kPromptTask);
        }
        return kEventHandled;
    case KeyUp:
    case KeyDown:
        if (playing) {
            const float speed = GetGameWalkSpeed();
            SetWalkSpeed(Player, keyCode == KeyUp ? speed : -speed);
            WalkKeyHeld = 1;
            // A real walk key takes over the hold from a jump, so landing no longer ends the walk.
            JumpHoldsWalk = 0;
        }
        return kEventHandled;
    case KeyLeft:
    case KeyRight:
        if (playing) {
            SetTurnSpeed(Player, keyCode == KeyLeft ? kTurnRate : -kTurnRate);
            TurnKeyHeld = 1;
        }
        return kEventHandled;
    default:
        return kEventNotHandled;
    }
}

// A release stops the request whatever the state, so a press ignored in a menu leaves nothing
// held.
int ReleaseKey(int keyCode) {
    switch (keyCode) {
    case KeyUp:
    case KeyDown:
        WalkKeyHeld = 0;
        JumpHoldsWalk = 0;
        SoundStopHook();
        StopWalking(Player);
        StopStrafing(Player);
        return kEventHandled;
    case KeyLeft:
    case KeyRight:
        StopTurning(Player);
        StopStrafing(Player);
        TurnKeyHeld = 0;
        return kEventHandled;
    case KeyEnter:
    case KeyLeftShift:
    case KeyRightShift:
        return kEventHandled;
    default:
        return kEventNotHandled;
    }
}

} // namespace

bool (*EditorKeyHook)(int keyCode) = nullptr;
void (*EditorMouseHook)(int event, const MouseEventData* mouse) = nullptr;

int HandleKey(AppEvent event, void* data) {
    if (data == nullptr) {
        return kEventNotHandled;
    }
    const int keyCode = static_cast<const KeyEventData*>(data)->keyCode;
    switch (event) {
    case AppKeyDown:
        // The hook is offered presses only; a release reaches the game even when the hook took its
        // press.
        if (EditorKeyHook != nullptr && EditorKeyHook(keyCode)) {
            return kEventHandled;
        }
        return PressKey(keyCode);
    case AppKeyUp:
        return ReleaseKey(keyCode);
    default:
        return kEventNotHandled;
    }
}

bool AttachInputHandlers() {
    AttachInputHandler(kKeyboardDevice, HandleKey);
    AttachInputHandler(kMouseDevice, HandleAppEvent);
    return true;
}

int HandleAppEvent(AppEvent event, void* data) {
    switch (event) {
    case AppCameraSize:
        ResizeCamera(MainCamera, static_cast<AppRect*>(data), kViewSize, kViewAspect);
        platform::scene::SetCurrentCamera(MainCamera);
        return kEventHandled;
    case AppFileLoad:
    case AppNoOp:
        return kEventHandled;
    case AppInputAttach:
        AttachInputHandlers();
        return kEventHandled;
    case AppLeftButtonDown:
    case AppLeftButtonUp:
    case AppMouseMove:
    case AppRightButtonDown:
    case AppRightButtonUp:
        if (EditorMouseHook != nullptr) {
            EditorMouseHook(event, static_cast<const MouseEventData*>(data));
        }
        return kEventHandled;
    case AppPluginAttach:
        return Answer(AttachPlugins());
    case AppEngineStart:
        return Answer(LoadScene(static_cast<WindowHandle>(data)));
    case AppEngineStop:
        OpenCounterPage();
        UnloadScene();
        return kEventHandled;
    case AppInitialise:
        return Answer(InitGameDefaults());
    case AppIdle:
        TickFrame();
        RunQuitTest();
        return kEventHandled;
    case AppCommandLineWord:
    case AppDebugInit:
    case AppImageReaders:
    case AppSelectDevice:
    case AppTerminate:
    // Keys are left to HandleKey, which gets them through the keyboard slot.
    case AppKeyDown:
    case AppKeyUp:
    case AppQuit:
    case AppStartWord:
        return kEventNotHandled;
    }
    return kEventNotHandled;
}
