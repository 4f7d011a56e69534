#pragma once
// Everything the game does over time: TickFrame runs once per idle event. Before play it draws
// the loading frame behind the logo and loads the sound design "ambe_2.umv" one step every five
// counted seconds; once play has started it updates the footsteps and the game (UpdateGame),
// draws the frame (RenderFrame) and hands every sound position to the engine. It also counts the
// seconds left down and writes a status line into the window title.
//
// Sections: frame and game globals; the frame; loading.
//
// Thread safety: the game core's thread only.

#include <cstdint>

namespace platform::scene {
class Camera;
class World;
} // namespace platform::scene

// --- Frame and game globals ---------------------------------------------------------------------

// The frame clock: the previous update's time in ms, whether it has been started, and the frame
// time in seconds since the previous update. The clock in seconds (ms x 0.001) that the footsteps
// read in the next frame, GameClockSeconds, is in records.h.
extern std::uint32_t FramePreviousMs;
extern int FrameClockStarted;
extern float FrameTime;

// The last countdown step, in milliseconds of ReadAppTimer; set when the scene loads.
extern std::uint32_t CountdownLastStepMs;

// Loading: the step to do next (0 sectors, 1 pickups, 2 sound sources, 3 band, 4 done), and the
// seconds left at the last step (-5 before the first loading frame).
extern int LoadingStep;
extern int LoadingStepMark;
constexpr int kLoadingStepMarkUnset = -5;
constexpr int kLoadingDone = 4;

// Score state values.
constexpr int kScoreNotSpoken = 0;
constexpr int kScoreSpoken = 1;
constexpr int kScoreFinished = 3;

// Only ever rise: the band's finale has begun; the score's progress; the game-over prompt spoken.
extern int FinaleFlag;
extern int ScoreState;
extern int GameOverFlag;

struct FogSettings {
    int on = 1;
    int type = 1;         // 1 linear
    int lastAccepted = 1; // the last type the kit accepted
    float red = 0.1f;
    float green = 0.1f;
    float blue = 0.1f;
    float alpha = 1.0f;
    float density = 1.0f;
    std::uint32_t packed = 0; // ARGB, recomputed in every RenderFrame
};
extern FogSettings Fog;

// --- The frame ----------------------------------------------------------------------------------

// What the frame asks of the editor, through hooks the program installs (null in the game alone):
// EditorStepHook runs in every game update, after the reverb pairs and just before the camera is
// placed at the player (the editor drags its pick there); EditorDrawHook draws over the world in
// every frame of play, inside the camera's update; EditorTitleHook's text follows the status
// line in the window title.
extern void (*EditorStepHook)();
extern void (*EditorDrawHook)();
extern const char* (*EditorTitleHook)();

// One idle event's work: footsteps, game update, drawing and sound positions once play has
// started, the loading frame and steps before; the countdown and the window title always.
void TickFrame();
// The game's rules for one frame at now (ms): frame time, ambience, resting, cars, audibility,
// the finale, game over, the score, reverb pairs, the editor's step, the camera and the player.
// True.
bool UpdateGame(std::uint32_t nowMs);
// Clears the camera to the fog colour and draws the title overlay or the world, then presents.
void RenderFrame(platform::scene::World* world, platform::scene::Camera* camera);
// The kit's fog render states from Fog.
void ApplyFog();

// --- Loading ------------------------------------------------------------------------------------

inline constexpr char kDesignName[] = "ambe_2.umv";
// Counted seconds between two loading steps, less one: a step runs when the mark is more than
// this above the seconds left.
constexpr int kLoadingStepSeconds = 4;
