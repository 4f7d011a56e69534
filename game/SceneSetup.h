#pragma once
// The game's world: what the initialise event sets up (framework defaults, the 640 x 480 window,
// the sound engine), the plug-ins of the scene kit, the scene built when the render engine starts
// (game tables, camera, player, the three worlds, the speaker model and its clones, the car path
// and the cars, the light, the barrel organ) and its teardown when the engine stops, with the
// counter page opened once at shutdown.
//
// Sections: the scene's objects; the events' answers; the counter page.
//
// Thread safety: the game core's thread only.

#include "game/records.h"
#include "game/skeleton.h"
#include "platform/scene/Math.h"

namespace platform::scene {
class Camera;
class Clump;
class Light;
class Spline;
class World;
} // namespace platform::scene

// --- The scene's objects ------------------------------------------------------------------------

// The camera, the three worlds and the speaker model, which the sound code and the rules read
// too, are in records.h.
extern platform::scene::Spline* CarSpline;
extern platform::scene::Light* SceneLight;
// Cars put on the path: 0 at program start, 2 once the scene stands.
extern int CarsOnPath;

// The files of the scene, relative to the install folder.
inline constexpr char kTextureFolder[] = "UMV\\textures\\ancient1\\";
inline constexpr char kWalkWorldFile[] = "UMV\\scenes\\ancient113.BSP";
inline constexpr char kCollisionWorldFile[] = "UMV\\scenes\\zoner14.BSP";
inline constexpr char kSectorWorldFile[] = "UMV\\scenes\\sektorer13.BSP";
inline constexpr char kSpeakerModelFile[] = "UMV\\models\\Speaker2.dff";
inline constexpr char kCarModelFile[] = "UMV\\models\\Rhino.DFF";
inline constexpr char kCarSplineFile[] = "UMV/Splines/vekspline.SPL";
inline constexpr char kBarrelOrganWav[] = "UMV\\Wave\\bands\\Lirekasse.wav";

// The barrel organ by the stage (car 0): where it plays, and the sum of axis distances from the
// camera within which it is heard.
inline constexpr platform::scene::Vector3 kBarrelOrganSpot{433.2f, 111.0f, 287.2f};
inline constexpr float kBarrelOrganRadius = 65.0f;

// The count of seconds left that a game starts with: 30 minutes.
constexpr int kCountSeconds = 1800;
// The test setting, beside the band seed's (Band.h), that starts the count lower so that a test
// can play past its end: kShortestCountSeconds (the loading takes 20 counted seconds) up to
// kCountSeconds; any other value is ignored.
inline constexpr char kCountSecondsValue[] = "CountSeconds";
constexpr int kShortestCountSeconds = 25;

// --- The events' answers ------------------------------------------------------------------------

// The initialise event: InitApp (false when it fails), 640 x 480 where no size is set, the sound
// engine; true. A game that could not be played is not started: without its data folder (UMV
// missing, empty or no folder) or without a sound device the error box says why and the answer
// is false.
bool InitGameDefaults();
// The box of a data folder that is missing, empty or no folder; formatted with the folder the
// game runs in.
inline constexpr char kNoDataFolderText[] =
    "The data folder \"UMV\" in \"%s\" is missing, empty or not a folder; the game cannot start";
// The box of a sound engine that did not start; formatted with the engine's reason.
inline constexpr char kNoSoundText[] =
    "The sound engine did not start, and the game is played by ear: %s";
// The plug-in event: the kit's random-number, world, collision and spline plug-ins (false as
// soon as one fails), then the clump-name and sound-slot extensions; true.
bool AttachPlugins();
// The engine-start event: resets the game tables, starts the render engine and builds the scene.
// False, which ends the program, when the engine, the camera, the image readers, the walk or the
// sector world (the camera is destroyed first) or the car spline cannot be had.
bool LoadScene(WindowHandle window);
// A new closed path 1.5 units to the right of the spline's smooth path, through 100 points; null
// when the points cannot be had.
platform::scene::Spline* BuildSplinePath(const platform::scene::Spline* spline);
// The engine-stop event's teardown: the sound engine, the walk world's clumps, the light, the
// walk world, the player and the camera, then the render engine. True.
bool UnloadScene();
// UnloadScene's visit: takes the clump out of the walk world and destroys it; answers the clump
// so that the visit goes on.
platform::scene::Clump* DestroyWorldClump(platform::scene::Clump* clump, void* data);

// --- The counter page ---------------------------------------------------------------------------

// 1 at program start, 0 once the engine-stop event has run.
extern int CounterPagePending;
// The settings key and value naming the counter host; empty (the default) opens no page.
inline constexpr char kCounterKey[] = "Software\\Umbrivane\\Counter";
inline constexpr char kCounterHostValue[] = "Host";
// Opens the counter page once, when still pending and a host is set; clears the pending flag
// whether or not the page opened. Nothing waits for the browser.
void OpenCounterPage();
