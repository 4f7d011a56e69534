#include "game/Energy.h"

float LastHitTime = 0.0f;
int GameOverSpoken = 0;

int ApplyCollisionEnergy(int /*kind*/, std::uint32_t /*now*/) {
    return 0;
}
