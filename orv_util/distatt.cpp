/*
 * Clamps the distance, then applies the law: with limits 1 and 5000 and rolloff 1, distance 4
 * gives 1 / (1 + 3) = 0.25.
 */
#include "orv_util/distatt.h"

float distatt(float distance, float minDistance, float maxDistance, float rolloff) {
    // Stays in place for NaN, which fails both comparisons.
    float d = minDistance;
    if (distance > maxDistance) {
        d = maxDistance;
    } else if (distance >= minDistance) {
        d = distance;
    }
    return minDistance / (minDistance + rolloff * (d - minDistance));
}
