#include "hrtf_engine/TLORVPairVoice.h"

#include "hrtf_engine/TLORVBufferHost.h"
#include "kestgeometry/Polar.h"
#include "kestgeometry/Vector.h"
#include "orv_util/OrvRender.h"
#include "tessaline/TL3DListener.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace {

constexpr int kDryBytesPerSample = 2;
constexpr int kWetBytesPerFrame = 4;

// Levels beyond this magnitude (far past any use) are held to it, so that a product with a
// 16-bit sample always fits in 32 bits; a level that is not a number counts as silence.
constexpr double kMaxLevel = 32768.0;

double UsableLevel(double level) {
    return std::isfinite(level) ? std::clamp(level, -kMaxLevel, kMaxLevel) : 0.0;
}

// The 16-bit limits of a mixed sample: a sum beyond them saturates rather than wrapping round
// into a loud click of the opposite sign.
inline std::int16_t Saturate(std::int32_t sample) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(sample, INT16_MIN, INT16_MAX));
}

// out[kStep * i] := (kFirst ? 0 : out[kStep * i]) + trunc(in[i] x level) for i < count,
// saturated; a unit level adds the samples as they are. Products are formed in double and cut
// toward zero, so that 10 at 0.7 gives 6 as the exact product says, not 7 as a single
// precision product would. The step and the first-voice choice are constants of each loop, so
// that the compiler can vectorise it.
template <int kStep, bool kFirst>
void AddScaledLoop(std::int16_t* out, const std::int16_t* in, int count, double level) {
    if (level == 1.0) {
        for (int i = 0; i < count; ++i) {
            const std::int32_t base = kFirst ? 0 : out[kStep * i];
            out[kStep * i] = Saturate(base + in[i]);
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::int32_t base = kFirst ? 0 : out[kStep * i];
        out[kStep * i] =
            Saturate(base + static_cast<std::int32_t>(static_cast<double>(in[i]) * level));
    }
}

template <int kStep>
void AddScaled(std::int16_t* out, const std::int16_t* in, int count, double level, bool first) {
    if (first) {
        AddScaledLoop<kStep, true>(out, in, count, level);
    } else {
        AddScaledLoop<kStep, false>(out, in, count, level);
    }
}

} // namespace

CTLORVPairVoice::CTLORVPairVoice(PairRenderState* state, COrvRender* renderer)
    : state_(state), renderer_(renderer) {}

CTLORVPairVoice::~CTLORVPairVoice() = default;

void CTLORVPairVoice::SetData(const std::int16_t* dry, const std::int16_t* wet, int count) {
    dry_ = dry;
    wet_ = wet;
    sampleCount_ = count;
}

void CTLORVPairVoice::Reset() {
    if (renderer_ != nullptr) {
        renderer_->Reset();
    }
}

bool CTLORVPairVoice::IsAudible() const {
    if (std::fabs(record_.wetLevel) > kAudibleThreshold) {
        return true;
    }
    return std::fabs(record_.dryLevel) > kAudibleThreshold;
}

void CTLORVPairVoice::SetParameters(PairRecord* record) {
    if (record->dryLevel != record_.dryLevel && std::fabs(record->dryLevel) < kAudibleThreshold) {
        record->dryLevel = 0.0f;
        Reset();
    }
    if (record->wetLevel != record_.wetLevel && std::fabs(record->wetLevel) < kAudibleThreshold) {
        record->wetLevel = 0.0f;
    }
    record_ = *record;
}

double CTLORVPairVoice::GetRateRatio() const {
    // A frequency of 0 stands for the data's own rate, which is the engine's.
    if (state_->frequency <= 0) {
        return 1.0;
    }
    return static_cast<double>(state_->sampleRateHz) / state_->frequency;
}

bool CTLORVPairVoice::PlacePosition(float* x, float* y, float* z) const {
    *x = record_.position[0];
    *y = record_.position[1];
    *z = record_.position[2];
    // Without a listener (the host deletes it at shutdown while the worker still renders) the
    // pair's position counts as already relative to a listener at the origin.
    if (CTL3DListener* listener = state_->host->GetListener()) {
        listener->ToListenerSpace(x, y, z);
    }
    return std::isfinite(*x) && std::isfinite(*y) && std::isfinite(*z);
}

double CTLORVPairVoice::GetWetGain() {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!PlacePosition(&x, &y, &z)) {
        return 0.0;
    }
    const Polar polar(Vector(x, y, z));
    const float reference = record_.distances[0];
    const float maximum = record_.distances[1];
    const float rolloff = record_.distances[2];
    if (renderer_ != nullptr) {
        // The position first, then the distance model: the renderer takes the new distances
        // with its next position, so a change of distances reaches the dry gain a block later.
        constexpr float kDegPerRad = static_cast<float>(180.0 * (1.0 / std::numbers::pi));
        renderer_->SetPosition(polar.azimuth * kDegPerRad, polar.elevation * kDegPerRad,
                               polar.distance);
        renderer_->SetDistanceModel(reference, maximum, rolloff);
    }
    double d = polar.distance;
    if (d > maximum) {
        d = maximum;
    }
    if (reference > d) {
        d = reference;
    }
    const double floor = record_.wetFloor;
    const double denominator = reference + rolloff * (d - reference);
    // A reference distance at or below zero has no fall-off to speak of.
    const double falloff = denominator > 0.0 ? reference / denominator : 1.0;
    return record_.wetLevel * (floor + (1.0 - floor) * falloff);
}

const void* CTLORVPairVoice::Fetch(int bytes, bool wet) {
    const int unitBytes = wet ? kWetBytesPerFrame : kDryBytesPerSample;
    const std::int64_t p =
        static_cast<std::int64_t>(state_->readPosition) / kDryBytesPerSample * unitBytes;
    const std::int64_t total = static_cast<std::int64_t>(sampleCount_) * unitBytes;
    // The buffer's shared period: the read position wraps there, whatever this voice's length.
    const std::int64_t period = state_->periodSamples > 0
                                    ? static_cast<std::int64_t>(state_->periodSamples) * unitBytes
                                    : total;
    const std::uint8_t* source =
        reinterpret_cast<const std::uint8_t*>(wet ? static_cast<const void*>(wet_) : dry_);
    if (p >= 0 && p + bytes <= std::min(total, period)) {
        return source + p;
    }
    std::vector<std::uint8_t>& work = wet ? state_->wetWork : state_->dryWork;
    if (work.size() < static_cast<std::size_t>(bytes)) {
        work.resize(static_cast<std::size_t>(bytes));
    }
    std::uint8_t* out = work.data();
    // Up to the end of the period the voice's own data, silence past them (a voice shorter than
    // the buffer never reads outside its data); a looping buffer then starts the period again, so a
    // sound shorter than a block repeats within it, and a one-shot reads silence.
    std::int64_t pos = std::max<std::int64_t>(p, 0);
    for (std::int64_t copied = 0; copied < bytes;) {
        if (pos >= period) {
            if (!state_->loop || period <= 0) {
                std::memset(out + copied, 0, static_cast<std::size_t>(bytes - copied));
                break;
            }
            pos %= period;
        }
        const std::int64_t segmentEnd = std::min(period, pos + (bytes - copied));
        const std::int64_t dataEnd = std::clamp(total, pos, segmentEnd);
        std::memcpy(out + copied, source + pos, static_cast<std::size_t>(dataEnd - pos));
        std::memset(out + copied + (dataEnd - pos), 0,
                    static_cast<std::size_t>(segmentEnd - dataEnd));
        copied += segmentEnd - pos;
        pos = segmentEnd;
    }
    return out;
}

void CTLORVPairVoice::Mix(std::int16_t* out, int n, bool first) {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (!PlacePosition(&x, &y, &z)) {
        // A listener whose front and top are zero or parallel places nothing: nobody hears it.
        if (first) {
            std::fill(out, out + 2 * n, std::int16_t{0});
        }
        return;
    }
    const double wetGain = GetWetGain();
    const auto* dry = static_cast<const std::int16_t*>(Fetch(n * kDryBytesPerSample, false));
    const std::int16_t* left = state_->left.data();
    const std::int16_t* right = state_->right.data();
    if (renderer_ != nullptr) {
        renderer_->Process(dry, state_->left.data(), state_->right.data(), n);
    } else {
        // Without a renderer the dry path is silent.
        std::fill(state_->left.begin(), state_->left.begin() + n, std::int16_t{0});
        std::fill(state_->right.begin(), state_->right.begin() + n, std::int16_t{0});
    }
    const double dryLevel = UsableLevel(record_.dryLevel);
    AddScaled<2>(out, left, n, dryLevel, first);
    AddScaled<2>(out + 1, right, n, dryLevel, first);
    if (wet_ == nullptr) {
        return;
    }
    const auto* wetSamples = static_cast<const std::int16_t*>(Fetch(n * kWetBytesPerFrame, true));
    AddScaled<1>(out, wetSamples, 2 * n, UsableLevel(wetGain), false);
}
