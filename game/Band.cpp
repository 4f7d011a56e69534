#include "game/Band.h"

long long BandSeed = -1;
int BandFinaleSet = 0;

const BandSpot kBandSpots[kBandSpotCount] = {
    {{358.8f, 114.2f, 290.6f}, {1, 2, 3, 4}, 4},
    {{400.4f, 108.0f, 271.5f}, {13, 12, 11, 10, 9}, 5},
    {{402.5f, 108.4f, 290.3f}, {7, 8, 9, 10, 11, 12}, 6},
    {{418.7f, 111.5f, 239.9f}, {44, 45, 22, 43, 42, 41}, 6},
    {{381.2f, 113.3f, 236.4f}, {40, 41, 42, 39, 43, 34, 35}, 7},
    {{383.3f, 113.3f, 207.7f}, {37, 38, 36, 35, 30}, 5},
    {{429.6f, 118.4f, 206.9f}, {27, 28, 25, 24, 22}, 5},
    {{438.3f, 111.1f, 235.9f}, {20, 19, 21, 18, 22}, 5},
    {{486.5f, 110.7f, 259.8f}, {15, 14}, 2},
    {{466.8f, 111.3f, 295.2f}, {15, 14}, 2},
};

const platform::scene::Vector3 kStageSpots[5] = {
    {436.5f, 111.4f, 293.9f}, {431.9f, 111.4f, 295.6f}, {442.9f, 111.0f, 297.2f},
    {442.3f, 111.0f, 291.7f}, {437.2f, 110.9f, 289.8f},
};

int InitBand() {
    return SetupBand();
}

int SetupBand() {
    return 1;
}

int UpdateBandPlayers(int /*bandSize*/, float /*dt*/) {
    return 0;
}

void FadeBandPlayer(int /*player*/, float /*dt*/) {}
