#pragma once
// Scene asset helpers shared by the scene set-up, the design loaders, the band and the editor:
// loading clumps, worlds and splines by path, taking a clump out of the scene for good, an
// atomic's bounding box, the car-path helpers and the first atomic of a clump.
//
// File names follow the kit's rules: "\" and "/" both separate, and a name that does not exist
// as written is matched without regard to case; LoadWorld follows them like every other loader.
// Thread safety: the game core's thread only. Loaded objects belong to the caller.

#include "platform/scene/Clump.h"
#include "platform/scene/Collision.h"
#include "platform/scene/Spline.h"
#include "platform/scene/World.h"

#include <cstddef>

// The clump in the file, or null when it cannot be opened or holds no clump. The path goes
// through MakeAppPath; with useModelTextures the image path becomes the model's own texture
// folder (SetTexturePathFromModel: "UMV\models\Speaker2.dff" looks in "UMV\models\Speaker2\").
platform::scene::Clump* LoadClump(const char* path, bool useModelTextures);
// LoadClump with the model's texture folder and the path as it is.
platform::scene::Clump* LoadClumpFile(const char* path);
// The world in the file, or null.
platform::scene::World* LoadWorld(const char* path);
// The spline in the file (the path through MakeAppPath), or null.
platform::scene::Spline* LoadSpline(const char* path);

// Takes the clump out of the scene for good: every sound slot stopped and released, every
// reference that a record, the band, the collision speaker or the editor (EditorForgetClumpHook)
// holds to it emptied, then removed from its world and destroyed, so that nothing sounds from it
// or reaches it afterwards. A null clump is ignored. The editor's clear-all and the design
// readers (whose reload replaces the speakers of the design) both take speakers out this way.
void DestroySceneClump(platform::scene::Clump* clump);
// Handed every clump that DestroySceneClump takes out, before it goes, so that a pick of it is
// let go. The program installs the editor's here; null (the default) hands nothing on.
extern void (*EditorForgetClumpHook)(platform::scene::Clump* clump);

// The longest image path plus dictionary name that LoadTextureDictionary takes.
constexpr std::size_t kMaxTextureDictionaryPathChars = 253;
// Reads the texture dictionary named by the image path followed by the name and makes it the
// current one; the dictionary it replaces is destroyed. True when the new one became current.
// The current dictionary is then owned here.
bool LoadTextureDictionary(const char* name);
// Writes the clump that owns the atomic to the file, with a warning box for each outcome ("No
// atomic to export!", "Couldn't open stream!", "Couldn't write model!" when the data did not
// all reach the file, "Wrote model!"). True when it was written whole.
bool SaveAtomicClump(const platform::scene::Atomic* atomic, const char* path);

// Writes the largest x, y and z of the atomic's vertices into box->sup and the smallest into
// box->inf; answers box, or null (box unchanged) for a missing atomic or one without vertices.
platform::scene::BBox* GetAtomicBounds(const platform::scene::Atomic* atomic,
                                       platform::scene::BBox* box);
// Adds the world's origin vector to every control point of the spline.
bool OffsetSplinePoints(const platform::scene::World* world, platform::scene::Spline* spline);
// The matrix at the parameter along the spline's smooth path with up (0, 1, 0); false when the
// matrix or the spline is missing.
bool GetSplineMatrix(platform::scene::Matrix* matrix, const platform::scene::Spline* spline,
                     float parameter);
// Sets every control point's height to the highest surface of the world met by the vertical
// line from the point down to height 0, or to 0 when nothing is met; false when the spline or
// the world is missing.
bool DropSplineToGround(platform::scene::Spline* spline, platform::scene::World* world);
platform::scene::CollisionTriangle* DropPointCallback(platform::scene::Intersection* intersection,
                                                      platform::scene::WorldSector* sector,
                                                      platform::scene::CollisionTriangle* triangle,
                                                      float distance, void* data);
// The first atomic of the clump, or null.
platform::scene::Atomic* GetFirstClumpAtomic(platform::scene::Clump* clump);
platform::scene::Atomic* FirstAtomicCallback(platform::scene::Atomic* atomic, void* data);
// The kit's next random number divided by 2^31: a value in [0, 1).
float RandomUnit();
