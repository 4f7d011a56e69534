#include "orv_util/wzil22050hrtfdbase.h"

#include "orv_util/Zil22050Grid.h"
#include "orv_util/Zil22050Table.h"

namespace {

constexpr int kRingCount = kZil22050RingCount;
constexpr int kAzimuthCount = kZil22050AzimuthCount;

struct Steps {
    float elevationStep;
    float azimuthStep;
};

// The set's two steps, computed once in single precision when the library is loaded.
Steps InitSteps() {
    return Steps{180.0f / static_cast<float>(kRingCount - 1),
                 360.0f / static_cast<float>(kAzimuthCount)};
}

const Steps kSteps = InitSteps();

} // namespace

CwZil22050HrtfdBase::CwZil22050HrtfdBase() : HrtfTapSet(nullptr) {
    name = "zil";
    tapCount = kZil22050TapCount;
    filterCount = kZil22050FilterCount;
    ringCount = kRingCount;
    elevationStep = kSteps.elevationStep;
    azimuthStep = kSteps.azimuthStep;
    azimuthCount = kAzimuthCount;
    rings.resize(kRingCount);
    for (int r = 0; r < kRingCount; ++r) {
        rings[static_cast<size_t>(r)] = HrtfRing{
            -90.0f + kSteps.elevationStep * static_cast<float>(r), kZil22050RingAzimuths[r]};
    }
    // Q15 values as floats are exact, so the records hold the table's taps unchanged.
    samples.resize(static_cast<size_t>(filterCount) * tapCount);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(kZil22050Taps[i]) / 32768.0f;
    }
    BuildRecords();
}

CwZil22050HrtfdBase::~CwZil22050HrtfdBase() = default;
