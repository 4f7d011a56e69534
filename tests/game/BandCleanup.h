#pragma once
// The band's markers and speaker belong to nobody in the game (the program ends with them); a
// test that set up a band frees them, while the engine whose buffers they hold is still there.

#include "game/records.h"
#include "platform/scene/Clump.h"

namespace testsupport {

inline void FreeBandClumps() {
    for (BandMarker& marker : BandMarkers) {
        delete marker.clump;
        marker.clump = nullptr;
    }
    delete BandPlayers[0].bandSpeaker;
    BandPlayers[0].bandSpeaker = nullptr;
}

} // namespace testsupport
