#include "game/Player.h"

PlayerRecord* Player = nullptr;
platform::scene::Vector3 PlayerVelocity;
float PlayerHeading = 0.0f;
float PlayerTilt = 0.0f;
MotionRequestSet MotionRequests;

const StartPoint StartPointTable[kStartPointCount] = {
    {{-10.8f, 1.0f, 17.3f}, {0.9f, 0.0f, -0.014f}},  {{-9.2f, -4.5f, 3.0f}, {0.9f, 0.0f, -0.014f}},
    {{-0.6f, 2.5f, -7.3f}, {-0.35f, -0.4f, -0.85f}}, {{-10.0f, -10.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
    {{64.7f, 10.4f, 47.8f}, {68.7f, 10.4f, 47.8f}},
};

PlayerRecord* CreatePlayer() {
    return nullptr;
}

void DestroyPlayer(PlayerRecord* /*player*/) {}

int PlacePlayerAtStart(PlayerRecord* /*player*/, int /*index*/) {
    return 0;
}

void ComputeViewAngles(const platform::scene::Matrix& /*matrix*/) {}

void ResetPlayerVelocity(PlayerRecord* /*player*/) {
    PlayerVelocity = {};
}

platform::scene::Vector3* GetPlayerPosition(PlayerRecord* /*player*/) {
    return nullptr;
}

void SetWalkSpeed(PlayerRecord* /*player*/, float /*speed*/) {}
void StopWalking(PlayerRecord* /*player*/) {}
void SetTurnSpeed(PlayerRecord* /*player*/, float /*rate*/) {}
void StopTurning(PlayerRecord* /*player*/) {}
void SetTiltSpeed(PlayerRecord* /*player*/, float /*rate*/) {}
void StopTilting(PlayerRecord* /*player*/) {}
void SetStrafeSpeed(PlayerRecord* /*player*/, float /*speed*/) {}
void StopStrafing(PlayerRecord* /*player*/) {}
void PushForward(PlayerRecord* /*player*/, float /*speed*/) {}
void PushSideways(PlayerRecord* /*player*/, float /*speed*/) {}
void TurnOnce(PlayerRecord* /*player*/, float /*rate*/) {}
void TiltOnce(PlayerRecord* /*player*/, float /*rate*/) {}
void RequestJump(PlayerRecord* /*player*/) {}
