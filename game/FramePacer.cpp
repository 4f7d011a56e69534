#include "game/FramePacer.h"

#include <algorithm>

namespace {

// A display that does not tell its refresh is taken to refresh 60 times a second.
constexpr double kAssumedRefreshPeriodMs = 1000.0 / 60.0;
// Frames held back by the display come a whole refresh period apart, give or take the clock's
// millisecond; frames shorter than this share of it were not held back.
constexpr double kFastFrameShare = 0.75;

} // namespace

FramePacer::FramePacer(bool swapIntervalTaken, double refreshPeriodMs)
    : pacing_(!swapIntervalTaken),
      fastFrameMs_(kFastFrameShare *
                   (refreshPeriodMs > 0.0 ? refreshPeriodMs : kAssumedRefreshPeriodMs)) {}

std::uint32_t FramePacer::MsUntilDue(std::uint64_t nowMs) const {
    const std::uint64_t nowThirds = 3 * nowMs;
    if (!pacing_ || !started_ || nowThirds >= dueThirdsMs_) {
        return 0;
    }
    return static_cast<std::uint32_t>((dueThirdsMs_ - nowThirds + 2) / 3);
}

void FramePacer::FrameBegins(std::uint64_t nowMs) {
    if (!pacing_) {
        Measure(nowMs);
    }
    const std::uint64_t nowThirds = 3 * nowMs;
    if (pacing_) {
        const bool late = !started_ || nowThirds >= dueThirdsMs_ + kStepThirdsMs;
        dueThirdsMs_ = (late ? nowThirds : dueThirdsMs_) + kStepThirdsMs;
    }
    started_ = true;
    lastFrameMs_ = nowMs;
}

void FramePacer::Measure(std::uint64_t nowMs) {
    if (!started_) {
        return;
    }
    measuredMs_[static_cast<std::size_t>(measured_++)] = static_cast<double>(nowMs - lastFrameMs_);
    if (measured_ < kMeasuredFrames) {
        return;
    }
    measured_ = 0;
    std::array<double, kMeasuredFrames> sorted = measuredMs_;
    auto middle = sorted.begin() + kMeasuredFrames / 2;
    std::nth_element(sorted.begin(), middle, sorted.end());
    if (*middle < fastFrameMs_) {
        pacing_ = true;
        // The frame that shows it is the first paced one: the next comes a step after it.
        started_ = false;
    }
}
