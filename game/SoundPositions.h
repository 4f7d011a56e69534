#pragma once
// Once a frame, after rendering, the game hands the engine the position of every sound object
// and the listener, then commits once.
//
// A scene position (x, y, z) reaches the engine as (-x, z, y): the kit has +y up, the engine x
// to the right, y ahead and z up. Directions map the same way. The position of a clump is the
// translation of its frame's world matrix.
//
// Thread safety: the game core's window thread only.

#include "platform/scene/Math.h"

// A point or direction in engine space (x to the right, y ahead, z up).
struct EngineVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The mapping of a scene position or direction into engine space: (x, y, z) -> (-x, z, y).
EngineVector ToEngineSpace(platform::scene::Vector3 scene);

// Positions, in this order: the collision remarks (CollisionClump, slot 0), the sound sources
// 0..39 and the cars 0..9 (slot 0 of their clumps), the voices of the current floor material's
// step buffer at its speakers (game/FootstepSets.h), the reverb pairs 0..9 (voice "1" at the
// first clump, "2" at the second), the band's voices "1".."BandSize" at their players' stored
// positions (only while BandSize is 2 to 5); then UpdateListener and one commit. Empty slots and
// missing clumps are skipped. 2 without an engine, else 0.
int UpdateSoundPositions();
// Sets the listener from MainCamera's world matrix: the mapped position, front = the mapped at
// vector, top = the mapped up vector; no commit. 9 without MainCamera, 0 while the slots are not
// registered, 10 when the engine has no listener, else 0.
int UpdateListener();
