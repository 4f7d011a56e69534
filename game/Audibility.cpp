#include "game/Audibility.h"

float LastSourceDistance = 0.0f;

float AdvanceRamp(FadeRamp /*ramp*/, float /*dt*/, RampStep* step) {
    *step = RampStep::FadedOut;
    return 0.0f;
}

float AxisDistance(platform::scene::Vector3 /*a*/, platform::scene::Vector3 /*b*/) {
    return 0.0f;
}

platform::scene::Vector3 CameraPosition() {
    return {};
}

platform::scene::Vector3 ClumpPosition(const platform::scene::Clump* /*clump*/) {
    return {};
}

int UpdateSectorAmbience(float /*dt*/) {
    return 0;
}

int UpdateCarSounds(int /*carCount*/, float /*dt*/) {
    return 0;
}

int UpdateSoundSourceZones(int /*sourceCount*/, float /*dt*/) {
    return 0;
}

int UpdateReverbPairZones(int /*pairCount*/, float /*dt*/) {
    return 0;
}

void FadeSoundSource(int /*index*/, float /*dt*/) {}
void FadeCarSound(int /*index*/, float /*dt*/) {}
void FadeReverbPair(int /*index*/, float /*dt*/) {}
void FadeSectorChannel(int /*sectorIndex*/, int /*channel*/, float /*dt*/) {}
