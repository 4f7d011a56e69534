#include "game/Footsteps.h"

float LastStepTime = 0.0f;
int LeftStepNext = 0;
int RightStepNext = 1;

int UpdateFootsteps(std::uint32_t /*now*/) {
    return 0;
}

platform::scene::Vector2 NearestPointOnLine(const StepSegment& segment,
                                            platform::scene::Vector2 /*listener*/) {
    return segment.p;
}
