/*
 * Turns the device operations that reach a Recording3DBuffer into lines of text, so that a test
 * can compare a whole sequence of calls with expected strings. The Apply functions append to
 * applied_, those with three floats by way of Record, and TakeApplied hands the list over. The
 * ListenerEngine functions replace and drop the one listener it holds.
 */
#include "tests/support/Test3DBases.h"

#include <cstdio>
#include <utility>

namespace tessaline_test {

namespace {

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

} // namespace

// Leaves the record empty, so a second call returns just what was applied since the first.
std::vector<std::string> Recording3DBuffer::TakeApplied() {
    return std::exchange(applied_, {});
}

void Recording3DBuffer::Record(const char* name, float a, float b, float c) {
    applied_.push_back(std::string(name) + " " + Number(a) + " " + Number(b) + " " + Number(c));
}

void Recording3DBuffer::ApplyPlay(bool loop) {
    applied_.emplace_back(loop ? "play loop" : "play once");
}

void Recording3DBuffer::ApplyCurrentPosition(int positionBytes) {
    applied_.push_back("position bytes " + std::to_string(positionBytes));
}

void Recording3DBuffer::ApplyFrequency(int samplesPerSec) {
    applied_.push_back("frequency " + std::to_string(samplesPerSec));
}

void Recording3DBuffer::ApplyVolume(float gain) {
    applied_.push_back("volume " + Number(gain));
}

void Recording3DBuffer::ApplyPan(float pan) {
    applied_.push_back("pan " + Number(pan));
}

void Recording3DBuffer::ApplyStop() {
    applied_.emplace_back("stop");
}

void Recording3DBuffer::ApplyFormat(const WAVEFORMATEX& format) {
    applied_.push_back("format " + std::to_string(format.channels) + " channels");
}

void Recording3DBuffer::ApplyPosition(float x, float y, float z) {
    Record("position", x, y, z);
}

void Recording3DBuffer::ApplyVelocity(float x, float y, float z) {
    Record("velocity", x, y, z);
}

void Recording3DBuffer::ApplyOrientation(float x, float y, float z) {
    Record("orientation", x, y, z);
}

void Recording3DBuffer::ApplyDistances(float minDistance, float maxDistance, float rolloff) {
    Record("distances", minDistance, maxDistance, rolloff);
}

void Recording3DBuffer::ApplyCone(float innerRad, float outerRad, float factor) {
    Record("cone", innerRad, outerRad, factor);
}

CTL3DListener* ListenerEngine::CreateListener() {
    // Deleting null does nothing, so the first call needs no check. A pointer from an earlier call
    // is invalid from here on.
    delete listener_;
    listener_ = new TestListener(GetEngine(), this);
    return listener_;
}

void ListenerEngine::DeleteListener() {
    delete listener_;
    // Cleared because the destructor deletes listener_ again and GetListener hands it out.
    listener_ = nullptr;
}

} // namespace tessaline_test
