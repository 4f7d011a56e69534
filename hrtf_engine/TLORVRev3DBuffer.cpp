#include "hrtf_engine/TLORVRev3DBuffer.h"

#include "hrtf_engine/TLMessage.h"
#include "hrtf_engine/TLORVBufferHost.h"
#include "tessaline/TLWaveLoader.h"
#include "tessaline/Tessaline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

constexpr int kRingChannels = 2;
constexpr int kDryBytesPerSample = 2;
constexpr int kWetBytesPerFrame = 4;
constexpr std::uint32_t kPairRateHz = 22050;

// The samples of one WAV file and whether its format is the one asked for.
struct WaveSamples {
    std::vector<std::uint8_t> bytes;
    bool formatMatches = false;
};

WaveSamples ReadWave(const char* fileName, int channels) {
    CTLWaveLoader loader(std::make_unique<CTLWaveFileSource>(fileName));
    WAVEFORMATEX format{};
    loader.GetFormat(&format);
    WaveSamples samples;
    samples.formatMatches = format.channels == channels && format.samplesPerSec == kPairRateHz &&
                            format.bitsPerSample == 16;
    samples.bytes.resize(loader.GetDataSize());
    if (!samples.bytes.empty()) {
        loader.ReadData(samples.bytes.data());
    }
    return samples;
}

// count items of itemSamples 16-bit samples each from bytes, cut or padded with silence.
std::vector<std::int16_t> ToSamples(const std::vector<std::uint8_t>& bytes, std::size_t count,
                                    std::size_t itemSamples) {
    std::vector<std::int16_t> samples(count * itemSamples, 0);
    const std::size_t copyBytes =
        std::min(bytes.size() / (2 * itemSamples) * 2 * itemSamples, samples.size() * 2);
    std::memcpy(samples.data(), bytes.data(), copyBytes);
    return samples;
}

// A new pair's record: heard at full levels at the listener until the caller places it; the
// distances of the renderers' own defaults; the cone of a 3D buffer.
PairRecord NewRecord(const char* name) {
    PairRecord record;
    record.name = name;
    record.cone[0] = std::numbers::pi_v<float>;
    record.cone[1] = std::numbers::pi_v<float>;
    record.cone[2] = 1.0f;
    record.distances[0] = 1.0f;
    record.distances[1] = 5000.0f;
    record.distances[2] = 1.0f;
    record.wetLevel = 1.0f;
    record.dryLevel = 1.0f;
    return record;
}

} // namespace

CTLORVRev3DBuffer::CTLORVRev3DBuffer(CTLORVBufferHost* host)
    : CTL3DBuffer(host->GetEngine(), nullptr, 0, 0), host_(host),
      ring_(host->GetEngine(), host->GetOutputBufferSize(), host->GetSampleRate(),
            std::max(host->GetBlockSize(), 1)),
      pairs_([host](COrvRender* renderer) { host->GiveBackRenderer(renderer); }) {
    state_.host = host;
    state_.sampleRateHz = host->GetSampleRate();
    host_->AddSource();
    const auto blockFrames = static_cast<std::size_t>(ring_.GetBlockFrames());
    state_.left.assign(blockFrames, 0);
    state_.right.assign(blockFrames, 0);
}

CTLORVRev3DBuffer::~CTLORVRev3DBuffer() {
    host_->RemoveSource();
    // The pair list and the ring go with the members: the voices' renderers are given back and
    // the ring is marked for deletion.
}

// --- Pairs.

int CTLORVRev3DBuffer::GetPairCount() {
    return pairs_.GetPairCount();
}

void CTLORVRev3DBuffer::SelectPair(const char* name) {
    pairs_.Select(name);
}

void CTLORVRev3DBuffer::RemovePair(const char* name) {
    pairs_.Remove(name);
}

void CTLORVRev3DBuffer::AddWavePair(const char* dryFileName, const char* wetFileName,
                                    const char* name) {
    const WaveSamples dry = ReadWave(dryFileName, 1);
    if (!dry.formatMatches) {
        TLShowMessage(kDryFormatText, dryFileName);
    }
    const std::size_t dryCount = dry.bytes.size() / kDryBytesPerSample;
    const std::size_t count = dryCount;
    WaveSamples wet;
    if (wetFileName != nullptr) {
        wet = ReadWave(wetFileName, 2);
        if (!wet.formatMatches) {
            TLShowMessage(kWetFormatText, wetFileName);
        }
        const std::size_t wetCount = wet.bytes.size() / kWetBytesPerFrame;
        if (wetCount != dryCount) {
            TLShowMessage(kSizeText, kSizeCaption);
        }
    }
    // The pair is as long as its dry part: a longer wet part is cut there, a shorter one is
    // padded with silence, so that the voice never reads past either.
    // A pair without samples would leave the shared read position nothing to wrap at.
    if (count == 0 || count > static_cast<std::size_t>(INT32_MAX / kWetBytesPerFrame)) {
        throw CTLWaveException(CTLWaveException::kReadFailed);
    }

    auto data = std::make_unique<PairVoiceData>();
    data->dry = ToSamples(dry.bytes, count, 1);
    if (wetFileName != nullptr) {
        data->wet = ToSamples(wet.bytes, count, 2);
    }
    COrvRender* renderer = host_->TakeRenderer();
    std::unique_ptr<CTLORVPairVoice> voice;
    try {
        voice = std::make_unique<CTLORVPairVoice>(&state_, renderer);
    } catch (...) {
        host_->GiveBackRenderer(renderer);
        throw;
    }
    voice->SetData(data->dry.data(), data->wet.empty() ? nullptr : data->wet.data(),
                   static_cast<int>(count));
    // The length first: a block rendered meanwhile reads the older voices as shorter (silence
    // past their data) rather than ending a one-shot at an old length.
    sampleCount_.store(static_cast<std::int32_t>(count), std::memory_order_release);
    pairs_.Add(NewRecord(name), std::move(voice), std::move(data));
}

void CTLORVRev3DBuffer::SetPairLevels(float wetLevel, float dryLevel) {
    if (PairRecord* record = pairs_.Selected()) {
        record->wetLevel = wetLevel;
        record->dryLevel = dryLevel;
    }
}

void CTLORVRev3DBuffer::SetPairWetFloor(float floor) {
    if (PairRecord* record = pairs_.Selected()) {
        record->wetFloor = floor;
    }
}

void CTLORVRev3DBuffer::GetPairLevels(float* wetLevel, float* dryLevel) {
    const PairRecord* record = pairs_.Selected();
    *wetLevel = record != nullptr ? record->wetLevel : 0.0f;
    *dryLevel = record != nullptr ? record->dryLevel : 0.0f;
}

void CTLORVRev3DBuffer::GetPairWetFloor(float* floor) {
    const PairRecord* record = pairs_.Selected();
    *floor = record != nullptr ? record->wetFloor : 0.0f;
}

double CTLORVRev3DBuffer::GetRateRatio() {
    if (state_.frequency <= 0) {
        return 1.0;
    }
    return static_cast<double>(host_->GetSampleRate()) / state_.frequency;
}

void CTLORVRev3DBuffer::ReserveWorkBuffers(int dryBytes, int wetBytes) {
    if (state_.dryWork.size() != static_cast<std::size_t>(dryBytes)) {
        state_.dryWork.assign(static_cast<std::size_t>(dryBytes), 0);
    }
    if (state_.wetWork.size() != static_cast<std::size_t>(wetBytes)) {
        state_.wetWork.assign(static_cast<std::size_t>(wetBytes), 0);
    }
}

// --- The selected pair's 3D values.

void CTLORVRev3DBuffer::SetSelected(float (PairRecord::*field)[3], float a, float b, float c) {
    if (PairRecord* record = pairs_.Selected()) {
        (record->*field)[0] = a;
        (record->*field)[1] = b;
        (record->*field)[2] = c;
    }
}

void CTLORVRev3DBuffer::GetSelected(float (PairRecord::*field)[3], float* a, float* b,
                                    float* c) const {
    const PairRecord* record = pairs_.Selected();
    *a = record != nullptr ? (record->*field)[0] : 0.0f;
    *b = record != nullptr ? (record->*field)[1] : 0.0f;
    *c = record != nullptr ? (record->*field)[2] : 0.0f;
}

void CTLORVRev3DBuffer::SetDistances(float referenceDistance, float maxDistance, float rolloff) {
    SetSelected(&PairRecord::distances, referenceDistance, maxDistance, rolloff);
}

void CTLORVRev3DBuffer::SetPosition(float x, float y, float z) {
    SetSelected(&PairRecord::position, x, y, z);
}

void CTLORVRev3DBuffer::SetVelocity(float x, float y, float z) {
    SetSelected(&PairRecord::velocity, x, y, z);
}

void CTLORVRev3DBuffer::SetOrientation(float x, float y, float z) {
    SetSelected(&PairRecord::orientation, x, y, z);
}

void CTLORVRev3DBuffer::SetCone(float innerRad, float outerRad, float factor) {
    SetSelected(&PairRecord::cone, innerRad, outerRad, factor);
}

void CTLORVRev3DBuffer::GetPosition(float* x, float* y, float* z) const {
    GetSelected(&PairRecord::position, x, y, z);
}

void CTLORVRev3DBuffer::GetVelocity(float* x, float* y, float* z) const {
    GetSelected(&PairRecord::velocity, x, y, z);
}

void CTLORVRev3DBuffer::GetOrientation(float* x, float* y, float* z) const {
    GetSelected(&PairRecord::orientation, x, y, z);
}

void CTLORVRev3DBuffer::GetCone(float* innerRad, float* outerRad, float* factor) const {
    GetSelected(&PairRecord::cone, innerRad, outerRad, factor);
}

// --- Buffer state.

std::uint32_t CTLORVRev3DBuffer::GetWriteCursor() {
    return ring_.HasOutput() ? ring_.GetOutput()->GetWriteCursor() : 0;
}

std::uint32_t CTLORVRev3DBuffer::GetPlayCursor() {
    return ring_.HasOutput() ? ring_.GetOutput()->GetPlayCursor() : 0;
}

double CTLORVRev3DBuffer::GetTimeLeft() {
    return ring_.GetTimeLeft();
}

bool CTLORVRev3DBuffer::IsPlaying() {
    // A play request committed but not yet applied counts, as it does for every other buffer:
    // otherwise a caller that plays and commits would see the buffer silent until the worker's
    // next list update.
    const TLBufferParams committed = ReadCommitted();
    if ((committed.playChanged && committed.play) ||
        state_.streaming.load(std::memory_order_acquire)) {
        return true;
    }
    return ring_.IsPlaying();
}

// --- Commit and apply.

void CTLORVRev3DBuffer::Commit() {
    // The buffer's own 3D block carries nothing: the pairs have their own records.
    CTLBuffer::Commit();
}

void CTLORVRev3DBuffer::CommitOwnStage() {
    pairs_.Commit();
}

void CTLORVRev3DBuffer::Apply() {
    const bool ready = TakeReadyFlag();
    if (ready) {
        // A play request counts as streaming from here on, before the block copy clears it from
        // the committed block: to a caller polling IsPlaying the buffer never looks silent
        // between its commit and the first rendered block. ApplyPlay or ApplyStop settles it.
        const TLBufferParams committed = ReadCommitted();
        if (committed.playChanged && committed.play) {
            state_.streaming.store(true, std::memory_order_release);
        }
        StageCommitted();
    }
    pairs_.Apply();
    if (ready) {
        ApplyStagedChanges();
    }
}

// --- Rendering.

void CTLORVRev3DBuffer::WriteSilence(std::int16_t* out, int frames) {
    std::memset(out, 0, static_cast<std::size_t>(frames) * kRingChannels * sizeof(std::int16_t));
}

void CTLORVRev3DBuffer::RenderBlock() {
    if (!ring_.HasOutput()) {
        return;
    }
    const int n = ring_.GetBlockFrames();
    const int blockBytes = n * static_cast<int>(CTLOutputRing::kBytesPerFrame);
    if (state_.ended) {
        if (ring_.PlayCursorPassedEnd() && state_.streaming) {
            ApplyStop();
        }
        ring_.WriteSilentBlock();
        return;
    }
    std::int16_t* out = ring_.BeginBlock();
    ReserveWorkBuffers(n * kDryBytesPerSample, n * kWetBytesPerFrame);
    std::int32_t sampleCount = 0;
    bool anyAudible = false;
    // Without a listener (the host deletes it at shutdown while the buffer still streams)
    // nothing can be placed, and the block is silent, as an HRTF buffer's is.
    const bool placed = host_->GetListener() != nullptr;
    pairs_.WithVoices([&](const CTLORVPairList::VoiceList& voices) {
        sampleCount = sampleCount_.load(std::memory_order_acquire);
        state_.periodSamples = sampleCount;
        for (const auto& voice : voices) {
            if (placed && voice->IsAudible()) {
                voice->Mix(out, n, !anyAudible);
                anyAudible = true;
            }
        }
    });
    if (!anyAudible) {
        WriteSilence(out, n);
    }
    ring_.EndBlock();
    const std::int64_t period = 2 * static_cast<std::int64_t>(sampleCount);
    const std::int64_t next = static_cast<std::int64_t>(state_.readPosition) + 2 * n;
    // A one-shot ends in the block that reaches the end of its period, whether a voice was
    // heard there or not: a muted one-shot and one without pairs end too, rather than playing
    // silence for ever.
    if (!state_.loop && next >= period) {
        const std::int64_t silentFrames = period > 0 ? (next - period) / 2 : n;
        state_.tail = static_cast<std::int32_t>(
            std::trunc(static_cast<double>(silentFrames) * blockBytes / n * GetRateRatio()));
        state_.ended = true;
        ring_.MarkEnd(state_.tail);
    }
    if (period > 0) {
        state_.readPosition = static_cast<std::int32_t>(next % period);
    }
}

// --- Device operations.

void CTLORVRev3DBuffer::ApplyPlay(bool loop) {
    state_.loop = loop;
    state_.streaming = true;
    state_.ended = false;
    pairs_.WithVoices([](const CTLORVPairList::VoiceList& voices) {
        for (const auto& voice : voices) {
            voice->Reset();
        }
    });
    RenderBlock();
    ring_.Play();
}

void CTLORVRev3DBuffer::ApplyStop() {
    state_.streaming = false;
    state_.loop = false;
    state_.ended = false;
    ring_.Stop();
}

void CTLORVRev3DBuffer::ApplyVolume(float gain) {
    state_.volume = gain;
    ring_.SetVolume(gain, false);
}

void CTLORVRev3DBuffer::ApplyFrequency(int samplesPerSec) {
    state_.frequency = samplesPerSec;
}

void CTLORVRev3DBuffer::ApplyCurrentPosition(int positionBytes) {
    // Whole dry samples from the start; a position past the data reads silence and wraps.
    state_.readPosition = std::max(positionBytes, 0) & ~1;
}
