#pragma once
// The distance law of the HRTF renderers.

// The gain of a source at distance (engine length units): 1 up to minDistance, then
// minDistance / (minDistance + rolloff x (d - minDistance)), no longer falling beyond
// maxDistance. A distance that is not a number counts as minDistance.
float distatt(float distance, float minDistance, float maxDistance, float rolloff);
