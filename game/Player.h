#pragma once
// The player: a frame of the scene kit that stands in the walk world and carries the player's
// pose (its at vector is the walking and the view direction), the motion globals shared with
// PlayerMotion.h, the start points and the motion requests that the keyboard handler files and
// MovePlayer carries out once per frame.
//
// Sections: the record and its globals; start points; life and placing; requests.
//
// Thread safety: the game core's thread only.

#include "platform/scene/Frame.h"
#include "platform/scene/Math.h"

#include <cstdint>

namespace platform::scene {
class World;
}

// --- The record and its globals -----------------------------------------------------------------

struct PlayerRecord {
    platform::scene::Frame* frame = nullptr; // owned; its matrix is the player's pose
    platform::scene::Vector3 eyeOffset;      // in the player's own axes; (0, 0, 0)
};
// The one player, made by the scene set-up.
extern PlayerRecord* Player;

// World units per second.
extern platform::scene::Vector3 PlayerVelocity;
// Degrees, -180..180: rotation of the pose about the world's up axis.
extern float PlayerHeading;
// Degrees, -89..89: elevation of the view direction.
extern float PlayerTilt;

// Request bits. Held requests stay until their stop operation; one-frame requests are cleared
// by MovePlayer at the end of every call.
constexpr std::uint32_t kRequestForwardPush = 0x1;   // one-frame, speed
constexpr std::uint32_t kRequestWalk = 0x2;          // held, signed speed
constexpr std::uint32_t kRequestTurnOnce = 0x4;      // one-frame, signed rate
constexpr std::uint32_t kRequestTurn = 0x8;          // held, signed rate
constexpr std::uint32_t kRequestTiltOnce = 0x10;     // one-frame, signed rate
constexpr std::uint32_t kRequestTilt = 0x20;         // held, signed rate
constexpr std::uint32_t kRequestSidewaysPush = 0x40; // one-frame, speed
constexpr std::uint32_t kRequestStrafe = 0x80;       // held, signed speed
constexpr std::uint32_t kRequestJump = 0x100;        // one-frame, no value
constexpr std::uint32_t kOneFrameRequests =
    kRequestForwardPush | kRequestTurnOnce | kRequestTiltOnce | kRequestSidewaysPush | kRequestJump;

struct MotionRequestSet {
    std::uint32_t bits = 0;
    float forwardPush = 0.0f;
    float walk = 0.0f;
    float turnOnce = 0.0f;
    float turn = 0.0f;
    float tiltOnce = 0.0f;
    float tilt = 0.0f;
    float sidewaysPush = 0.0f;
    float strafe = 0.0f;
};
extern MotionRequestSet MotionRequests;

// --- Start points -------------------------------------------------------------------------------

struct StartPoint {
    platform::scene::Vector3 offset; // from the walk world's origin
    platform::scene::Vector3 view;   // used as stored, not normalised
};
constexpr int kStartPointCount = 5;
extern const StartPoint StartPointTable[kStartPointCount];

// --- Life and placing ---------------------------------------------------------------------------

// A new player with its own frame and a zero eye offset, or null when either cannot be made.
PlayerRecord* CreatePlayer();
// Destroys the frame and frees the record; a null player is ignored.
void DestroyPlayer(PlayerRecord* player);
// Puts the player at start point index with its view direction and derives the view angles;
// 1 when placed, 0 (nothing changed) for a null player, no frame or an index of 5 or more as an
// unsigned number.
int PlacePlayerAtStart(PlayerRecord* player, int index);
// Sets PlayerTilt and PlayerHeading from the matrix's at vector.
void ComputeViewAngles(const platform::scene::Matrix& matrix);
// The tilt (elevation) and heading (about the up axis from +z, positive towards +x) of a view
// direction, in degrees, as ComputeViewAngles derives them.
void ViewAnglesOf(platform::scene::Vector3 at, float* tilt, float* heading);
// PlayerVelocity = (0, 0, 0).
void ResetPlayerVelocity(PlayerRecord* player);
// The position of the player frame's matrix, or null without a player or frame.
platform::scene::Vector3* GetPlayerPosition(PlayerRecord* player);

// --- Requests (the player argument is ignored: there is one set of requests) -------------------

void SetWalkSpeed(PlayerRecord* player, float speed);
void StopWalking(PlayerRecord* player);
void SetTurnSpeed(PlayerRecord* player, float rate);
void StopTurning(PlayerRecord* player);
void SetTiltSpeed(PlayerRecord* player, float rate);
void StopTilting(PlayerRecord* player);
void SetStrafeSpeed(PlayerRecord* player, float speed);
void StopStrafing(PlayerRecord* player);
void PushForward(PlayerRecord* player, float speed);
void PushSideways(PlayerRecord* player, float speed);
void TurnOnce(PlayerRecord* player, float rate);
void TiltOnce(PlayerRecord* player, float rate);
void RequestJump(PlayerRecord* player);
