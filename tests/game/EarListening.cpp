#include "tests/game/EarListening.h"

#include "tests/support/HeardSignal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <numeric>

namespace earplayer {
namespace {

using Complex = std::complex<float>;

// --- Quarter rate -------------------------------------------------------------------------------

// A windowed-sinc low-pass at an eighth of the input rate (the quarter rate's Nyquist), odd length
// so that it delays by a whole number of samples, which Quarter takes back.
constexpr int kQuarterTaps = 31;

const std::vector<float>& QuarterFilter() {
    static const std::vector<float> taps = [] {
        std::vector<float> h(kQuarterTaps);
        const int middle = kQuarterTaps / 2;
        double sum = 0.0;
        for (int i = 0; i < kQuarterTaps; ++i) {
            const double x = i - middle;
            const double sinc =
                x == 0 ? 0.25 : std::sin(std::numbers::pi * 0.25 * x) / (std::numbers::pi * x);
            const double window =
                0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / (kQuarterTaps - 1));
            h[static_cast<std::size_t>(i)] = static_cast<float>(sinc * window);
            sum += sinc * window;
        }
        for (float& tap : h) {
            tap = static_cast<float>(tap / sum);
        }
        return h;
    }();
    return taps;
}

// The quarter-rate sample centred on input sample `centre`; samples outside are silence.
float QuarterAt(const std::vector<float>& samples, std::int64_t centre) {
    const std::vector<float>& h = QuarterFilter();
    float sum = 0.0f;
    for (int i = 0; i < kQuarterTaps; ++i) {
        const std::int64_t at = centre + i - kQuarterTaps / 2;
        if (at >= 0 && at < static_cast<std::int64_t>(samples.size())) {
            sum += h[static_cast<std::size_t>(i)] * samples[static_cast<std::size_t>(at)];
        }
    }
    return sum;
}

// --- FFT ----------------------------------------------------------------------------------------

// The FFT of one size, the inverse scaled by 1/size.
class Fft {
public:
    explicit Fft(std::size_t size) : size_(size) {}
    std::size_t Size() const { return size_; }

    void Forward(std::vector<Complex>& x) const { testsupport::Fft(x, false); }
    void Inverse(std::vector<Complex>& x) const {
        testsupport::Fft(x, true);
        const float scale = 1.0f / static_cast<float>(size_);
        for (Complex& value : x) {
            value *= scale;
        }
    }

private:
    std::size_t size_;
};

std::size_t PowerOfTwoAtLeast(std::size_t n) {
    std::size_t size = 1;
    while (size < n) {
        size <<= 1;
    }
    return size;
}

double Energy(const float* x, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += static_cast<double>(x[i]) * x[i];
    }
    return sum;
}

} // namespace

// --- Known sounds -------------------------------------------------------------------------------

KnownSound LoadKnownSound(const std::string& path, const std::string& name) {
    KnownSound known;
    known.name = name;
    const heard::Sound sound = heard::ReadWav(path);
    if (sound.rateHz != kEarRateHz) {
        return known;
    }
    known.samples.assign(sound.samples.begin(), sound.samples.end());
    return known;
}

std::vector<float> Quarter(const std::vector<float>& samples) {
    std::vector<float> quarter(samples.size() / 4);
    for (std::size_t i = 0; i < quarter.size(); ++i) {
        quarter[i] = QuarterAt(samples, static_cast<std::int64_t>(4 * i));
    }
    return quarter;
}

// --- The ears' history --------------------------------------------------------------------------

EarHistory::EarHistory(double seconds)
    : left_(static_cast<std::size_t>(seconds * kEarRateHz)),
      right_(static_cast<std::size_t>(seconds * kEarRateHz)) {}

void EarHistory::Hear(const std::int16_t* interleaved, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t slot = Slot(heard_);
        left_[slot] = interleaved[2 * i] / 32768.0f;
        right_[slot] = interleaved[2 * i + 1] / 32768.0f;
        ++heard_;
    }
}

std::size_t EarHistory::kept() const {
    return static_cast<std::size_t>(std::min<std::int64_t>(heard_, left_.size()));
}

void EarHistory::CopyLeft(std::int64_t first, std::size_t count, float* out) const {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t frame = first + static_cast<std::int64_t>(i);
        out[i] = frame >= Oldest() && frame < heard_ ? Left(frame) : 0.0f;
    }
}

void EarHistory::CopyRight(std::int64_t first, std::size_t count, float* out) const {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t frame = first + static_cast<std::int64_t>(i);
        out[i] = frame >= Oldest() && frame < heard_ ? Right(frame) : 0.0f;
    }
}

// --- Prompts ------------------------------------------------------------------------------------

namespace {

// Quarter-rate lengths: a prompt's head flags a possible start; its first two seconds tell it
// from the prompts that begin with the same words ("Energy below ...").
constexpr std::size_t kHeadSamples = 1024;
constexpr std::size_t kBlockSamples = 2 * kHeadSamples;
constexpr std::size_t kHopSamples = kBlockSamples - kHeadSamples;
constexpr std::size_t kTellSamples = kEarRateHz / 4 * 2;
constexpr std::size_t kMidKeptSamples = kEarRateHz / 4 * 8;
// A head that correlates this well may be a prompt; a whole prompt this well is one. Speech at
// the level of the rest of the mix correlates about 0.7.
constexpr double kHeadCorrelation = 0.3;
constexpr double kPromptCorrelation = 0.35;
// Speech is matched with its highs lifted (each sample less this much of the one before): the
// consonants and upper formants that tell words apart, where the band's tones are weaker and a
// sung vowel matches a held note less.
constexpr float kEmphasis = 0.9f;

std::vector<float> Emphasise(std::vector<float> samples) {
    for (std::size_t i = samples.size(); i-- > 1;) {
        samples[i] -= kEmphasis * samples[i - 1];
    }
    return samples;
}

// Below this a prompt's samples are silence (-60 dBFS).
constexpr float kSilence = 0.001f;
// Heads found this close together (quarter-rate samples) are one onset.
constexpr std::int64_t kSameOnset = 256;
// A prompt's start is looked for this far (quarter-rate samples) either side of its head's.
constexpr int kOnsetSlack = 6;

struct KnownPrompt {
    std::string name;
    std::vector<float> quarter; // from its first sound on
    std::int64_t leadFrames;    // silence before the first sound, full rate
    double headEnergy;
    std::vector<Complex> headSpectrum; // conjugated, block size
};

// A place where a head matched, waiting until enough has been heard to tell the prompt.
struct Onset {
    std::int64_t quarter; // quarter-rate index of the best head match
    double correlation;
    // Each prompt's own best head match in the onset: prompts that begin alike ("Two
    // musicians ...", "Three musicians ...") line up their common words at different places.
    std::map<std::size_t, std::pair<std::int64_t, double>> heads;
};

} // namespace

struct PromptSpotter::Impl {
    explicit Impl(const std::vector<KnownSound>& sounds) : fft(kBlockSamples) {
        for (const KnownSound& sound : sounds) {
            // The silence before the first sound (a quiet consonant counts as sound: a head that
            // began after it would match the next word's place).
            std::size_t first = 0;
            while (first < sound.samples.size() && std::fabs(sound.samples[first]) < kSilence) {
                ++first;
            }
            if (sound.samples.size() - first < 4 * kHeadSamples) {
                continue;
            }
            KnownPrompt prompt;
            prompt.name = sound.name;
            prompt.leadFrames = static_cast<std::int64_t>(first);
            prompt.quarter = Emphasise(Quarter(std::vector<float>(
                sound.samples.begin() + static_cast<long>(first), sound.samples.end())));
            prompt.headEnergy = Energy(prompt.quarter.data(), kHeadSamples);
            prompt.headSpectrum.assign(kBlockSamples, Complex());
            for (std::size_t i = 0; i < kHeadSamples; ++i) {
                prompt.headSpectrum[i] = prompt.quarter[i];
            }
            fft.Forward(prompt.headSpectrum);
            for (Complex& value : prompt.headSpectrum) {
                value = std::conj(value);
            }
            lengths[prompt.name] = static_cast<std::int64_t>(sound.samples.size());
            prompts.push_back(std::move(prompt));
        }
        mid.assign(kMidKeptSamples, 0.0f);
    }

    float Mid(std::int64_t index) const {
        if (index < 0 || index >= count || index < count - static_cast<std::int64_t>(mid.size())) {
            return 0.0f;
        }
        return mid[static_cast<std::size_t>(index) % mid.size()];
    }

    void HearFrame(float value, std::vector<PromptHeard>* found) {
        pending[pendingCount++ % kQuarterTaps] = value;
        ++frames;
        // One quarter-rate sample per four frames, centred half a filter back.
        if (frames < kQuarterTaps || (frames - kQuarterTaps) % 4 != 0) {
            return;
        }
        const std::vector<float>& h = QuarterFilter();
        float sum = 0.0f;
        for (int i = 0; i < kQuarterTaps; ++i) {
            sum += h[static_cast<std::size_t>(i)] *
                   pending[(pendingCount + static_cast<std::size_t>(i)) % kQuarterTaps];
        }
        mid[static_cast<std::size_t>(count) % mid.size()] = sum - kEmphasis * lastQuarter;
        lastQuarter = sum;
        ++count;
        if (count >= static_cast<std::int64_t>(kBlockSamples) &&
            count % static_cast<std::int64_t>(kHopSamples) == 0) {
            SearchHeads();
        }
        Resolve(found);
    }

    // Correlates the latest block with every head; keeps the onsets where one matched.
    void SearchHeads() {
        const std::int64_t start = count - static_cast<std::int64_t>(kBlockSamples);
        std::vector<Complex> block(kBlockSamples);
        std::vector<double> prefix(kBlockSamples + 1, 0.0);
        for (std::size_t i = 0; i < kBlockSamples; ++i) {
            const float value = Mid(start + static_cast<std::int64_t>(i));
            block[i] = value;
            prefix[i + 1] = prefix[i] + static_cast<double>(value) * value;
        }
        fft.Forward(block);
        std::vector<Complex> product(kBlockSamples);
        for (const KnownPrompt& prompt : prompts) {
            for (std::size_t i = 0; i < kBlockSamples; ++i) {
                product[i] = block[i] * prompt.headSpectrum[i];
            }
            fft.Inverse(product);
            for (std::size_t j = 0; j < kHopSamples; ++j) {
                const double window = prefix[j + kHeadSamples] - prefix[j];
                if (window <= 1e-9) {
                    continue;
                }
                const double rho = product[j].real() / std::sqrt(window * prompt.headEnergy);
                if (rho > kHeadCorrelation && start + static_cast<std::int64_t>(j) >= quietUntil) {
                    early.push_back({prompt.name,
                                     4 * (start + static_cast<std::int64_t>(j)) + kQuarterTaps / 2 -
                                         prompt.leadFrames,
                                     rho});
                }
                if (rho > kHeadCorrelation) {
                    Flag(static_cast<std::size_t>(&prompt - prompts.data()),
                         start + static_cast<std::int64_t>(j), rho);
                }
            }
        }
    }

    void Flag(std::size_t prompt, std::int64_t at, double rho) {
        if (at < quietUntil) {
            return;
        }
        auto onset = std::find_if(onsets.begin(), onsets.end(), [&](const Onset& o) {
            return std::llabs(o.quarter - at) <= kSameOnset;
        });
        if (onset == onsets.end()) {
            onsets.push_back({at, rho, {}});
            onset = onsets.end() - 1;
        } else if (rho > onset->correlation) {
            onset->quarter = at;
            onset->correlation = rho;
        }
        auto head = onset->heads.find(prompt);
        if (head == onset->heads.end() || rho > head->second.second) {
            onset->heads[prompt] = {at, rho};
        }
    }

    // Tells the prompt at every onset that has been heard long enough.
    void Resolve(std::vector<PromptHeard>* found) {
        for (auto it = onsets.begin(); it != onsets.end();) {
            std::int64_t latest = it->quarter;
            for (const auto& head : it->heads) {
                latest = std::max(latest, head.second.first);
            }
            if (count < latest + static_cast<std::int64_t>(kTellSamples) + kOnsetSlack) {
                ++it;
                continue;
            }
            const Onset onset = *it;
            it = onsets.erase(it);
            // Of the prompts that correlate well enough, the one that explains most of what was
            // heard: the fit of a prompt to the heard words takes away dot^2 / energy of them,
            // whatever its length. (The correlation alone favours a shorter prompt whose words
            // are shared with a longer one.)
            const KnownPrompt* best = nullptr;
            double bestRho = 0.0;
            double bestFit = 0.0;
            std::int64_t bestAt = 0;
            // Where a prompt may begin: where any head matched (a prompt's own head can match
            // best a little off, where its words sound like those of another).
            std::vector<std::int64_t> starts = {onset.quarter};
            for (const auto& head : onset.heads) {
                if (std::none_of(starts.begin(), starts.end(), [&](std::int64_t at) {
                        return std::llabs(at - head.second.first) <= 2 * kOnsetSlack;
                    })) {
                    starts.push_back(head.second.first);
                }
            }
            for (const KnownPrompt& prompt : prompts) {
                const std::size_t n = std::min(kTellSamples, prompt.quarter.size());
                const double energy = Energy(prompt.quarter.data(), n);
                for (std::int64_t start : starts) {
                    for (int slack = -kOnsetSlack; slack <= kOnsetSlack; ++slack) {
                        const std::int64_t at = start + slack;
                        double dot = 0.0;
                        double heardEnergy = 0.0;
                        for (std::size_t i = 0; i < n; ++i) {
                            const float value = Mid(at + static_cast<std::int64_t>(i));
                            dot += static_cast<double>(value) * prompt.quarter[i];
                            heardEnergy += static_cast<double>(value) * value;
                        }
                        const double rho =
                            heardEnergy > 1e-9 ? dot / std::sqrt(heardEnergy * energy) : 0.0;
                        const double fit = dot > 0.0 ? dot / std::sqrt(energy) : 0.0;
                        if (rho >= kPromptCorrelation && fit > bestFit) {
                            bestFit = fit;
                            bestRho = rho;
                            best = &prompt;
                            bestAt = at;
                        }
                    }
                }
            }
            if (best == nullptr) {
                continue;
            }
            // Quarter-rate sample q is centred on frame 4 q + half the filter; the prompt's own
            // leading silence is its lead.
            found->push_back(
                {best->name, 4 * bestAt + kQuarterTaps / 2 - best->leadFrames, bestRho});
            quietUntil = bestAt + static_cast<std::int64_t>(best->quarter.size()) / 2;
            onsets.erase(
                std::remove_if(onsets.begin(), onsets.end(),
                               [&](const Onset& other) { return other.quarter < quietUntil; }),
                onsets.end());
            it = onsets.begin();
        }
    }

    Fft fft;
    std::vector<KnownPrompt> prompts;
    std::map<std::string, std::int64_t> lengths;
    std::vector<float> mid;  // quarter-rate mid signal, a ring
    std::int64_t count = 0;  // quarter-rate samples made
    std::int64_t frames = 0; // full-rate frames heard
    float pending[kQuarterTaps] = {};
    float lastQuarter = 0.0f;
    std::size_t pendingCount = 0;
    std::vector<Onset> onsets;
    std::vector<PromptHeard> early;
    std::int64_t quietUntil = 0; // no new prompt is looked for inside the one just told
};

PromptSpotter::PromptSpotter(const std::vector<KnownSound>& prompts)
    : impl_(std::make_unique<Impl>(prompts)) {}

PromptSpotter::~PromptSpotter() = default;

std::vector<PromptHeard> PromptSpotter::Hear(const std::int16_t* interleaved, std::size_t frames) {
    std::vector<PromptHeard> found;
    for (std::size_t i = 0; i < frames; ++i) {
        const float mid = (interleaved[2 * i] + interleaved[2 * i + 1]) / 65536.0f;
        impl_->HearFrame(mid, &found);
    }
    return found;
}

std::vector<PromptHeard> PromptSpotter::TakeEarly() {
    std::vector<PromptHeard> taken;
    taken.swap(impl_->early);
    return taken;
}

std::int64_t PromptSpotter::LengthOf(const std::string& name) const {
    auto found = impl_->lengths.find(name);
    return found == impl_->lengths.end() ? 0 : found->second;
}

// --- Looping sounds -----------------------------------------------------------------------------

namespace {

constexpr std::size_t kWindow = EarWindow::kWindowFrames;
constexpr std::size_t kBins = EarWindow::kBins;

// The bins that carry the instruments and that the head shapes: 100 Hz to 8 kHz.
constexpr std::size_t kLowBin = 100 * kWindow / kEarRateHz + 1;
constexpr std::size_t kHighBin = 8000 * kWindow / kEarRateHz;
// The bins whose phase tells the interaural time (above them a wavelength is shorter than the
// head's delay allows to tell).
constexpr std::size_t kTimeHighBin = 1500 * kWindow / kEarRateHz;
// Interaural times looked at: up to 1 ms either way, in steps of 1/40 ms.
constexpr int kTimeSteps = 40;
constexpr double kTimeStepMs = 0.025;

// The windows kept per sound: three seconds.
constexpr std::size_t kKeptWindows = 3 * kEarRateHz / EarWindow::kHopFrames;

// What is searched for when a looping sound is acquired (full-rate frames), and the least.
constexpr std::size_t kAcquireFrames = 6 * kEarRateHz;
constexpr std::size_t kMinAcquireFrames = kEarRateHz;
// A sound whose place in the loop correlates this well with the second heard is found there.
constexpr double kFoundCorrelation = 0.1;
// Refine moves the place only for a peak this many times the mean, and by this many frames at
// least.
constexpr double kClearPeak = 12.0;
constexpr int kRefineFrames = 96;
// Presence above which a sound is heard: windows of noise alone give about one over the number
// of windows averaged.
constexpr double kHeardPresence = 0.12;

// Scales each short block of a signal to the same power, so that loud bursts (footsteps, a
// remark) count no more than the quiet stretches between them, where a far sound is heard best.
void EvenOut(std::vector<float>* samples) {
    constexpr std::size_t kBlock = 128;
    double total = 0.0;
    for (float value : *samples) {
        total += static_cast<double>(value) * value;
    }
    const double mean = total / std::max<std::size_t>(1, samples->size()) + 1e-12;
    for (std::size_t at = 0; at < samples->size(); at += kBlock) {
        const std::size_t end = std::min(samples->size(), at + kBlock);
        double power = 0.0;
        for (std::size_t i = at; i < end; ++i) {
            power += static_cast<double>((*samples)[i]) * (*samples)[i];
        }
        power = power / static_cast<double>(end - at);
        // Quiet blocks are not lifted above the mean: silence stays silence.
        const auto scale = static_cast<float>(std::sqrt(mean / std::max(power, mean)));
        for (std::size_t i = at; i < end; ++i) {
            (*samples)[i] *= scale;
        }
    }
}

const std::vector<float>& Hann() {
    static const std::vector<float> window = [] {
        std::vector<float> w(kWindow);
        for (std::size_t n = 0; n < kWindow; ++n) {
            w[n] = static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / kWindow));
        }
        return w;
    }();
    return window;
}

const Fft& WindowFft() {
    static const Fft fft(kWindow);
    return fft;
}

// The spectrum (bins 0 .. kBins-1) of a real window.
void RealSpectrum(const float* samples, std::vector<Complex>* bins) {
    std::vector<Complex> x(kWindow);
    for (std::size_t n = 0; n < kWindow; ++n) {
        x[n] = samples[n];
    }
    WindowFft().Forward(x);
    bins->assign(x.begin(), x.begin() + kBins);
}

// What one window of the ears says about one sound, bin by bin.
struct WindowRecord {
    std::vector<Complex> crossLeft;  // left ear times the known sound, conjugated
    std::vector<Complex> crossRight; // the same for the right ear
    std::vector<float> known;        // the known sound's power
    std::vector<float> mid;          // the mid signal's power
};

WindowRecord EmptyRecord() {
    return {std::vector<Complex>(kBins), std::vector<Complex>(kBins), std::vector<float>(kBins),
            std::vector<float>(kBins)};
}

// Adds what one window of the ears says about the known sound whose window has that spectrum.
void AddWindow(const std::vector<Complex>& left, const std::vector<Complex>& right,
               const std::vector<Complex>& known, WindowRecord* record) {
    for (std::size_t k = kLowBin; k <= kHighBin; ++k) {
        const Complex s = std::conj(known[k]);
        record->crossLeft[k] += left[k] * s;
        record->crossRight[k] += right[k] * s;
        record->known[k] += std::norm(known[k]);
        record->mid[k] += std::norm(0.5f * (left[k] + right[k]));
    }
}

// The bearing that summed records give.
Bearing BearingOf(const WindowRecord& sum) {
    Bearing bearing;
    double known = 0.0, presence = 0.0;
    double gainLeft = 0.0, gainRight = 0.0;
    double powerLeft = 0.0, powerRight = 0.0;
    for (std::size_t k = kLowBin; k <= kHighBin; ++k) {
        known += sum.known[k];
        const Complex mid = 0.5f * (sum.crossLeft[k] + sum.crossRight[k]);
        const double both = static_cast<double>(sum.known[k]) * sum.mid[k];
        if (both > 0.0) {
            // The bin's coherence, weighted by the known sound's power there.
            presence += std::norm(mid) / both * sum.known[k];
        }
        gainLeft += std::abs(sum.crossLeft[k]);
        gainRight += std::abs(sum.crossRight[k]);
        powerLeft += std::norm(sum.crossLeft[k]);
        powerRight += std::norm(sum.crossRight[k]);
    }
    if (known <= 1e-12 || powerLeft <= 0.0 || powerRight <= 0.0) {
        return bearing;
    }
    bearing.presence = presence / known;
    bearing.heard = bearing.presence > kHeardPresence;
    bearing.levelDb = 20.0 * std::log10(0.5 * (gainLeft + gainRight) / known);
    bearing.ildDb = 10.0 * std::log10(powerLeft / powerRight);
    // The interaural cross-spectrum turns by 2 pi f t for a right ear t later: the time whose
    // turn lines the low bins up best.
    double bestTime = 0.0, bestSum = -1.0;
    for (int step = -kTimeSteps; step <= kTimeSteps; ++step) {
        const double t = step * kTimeStepMs * 0.001;
        double total = 0.0;
        for (std::size_t k = kLowBin; k <= kTimeHighBin; ++k) {
            const Complex cross = sum.crossLeft[k] * std::conj(sum.crossRight[k]);
            const double magnitude = std::abs(cross);
            if (magnitude <= 0.0) {
                continue;
            }
            const double turn =
                -2.0 * std::numbers::pi * static_cast<double>(k) * kEarRateHz / kWindow * t;
            total += std::sqrt(magnitude) *
                     (cross.real() * std::cos(turn) - cross.imag() * std::sin(turn)) / magnitude;
        }
        if (total > bestSum) {
            bestSum = total;
            bestTime = t;
        }
    }
    bearing.itdMs = bestTime * 1000.0;
    return bearing;
}

// The two ears' spectra of the window of the history that starts at frame first.
void EarSpectraAt(const EarHistory& ears, std::int64_t first, std::vector<Complex>* left,
                  std::vector<Complex>* right) {
    const std::vector<float>& hann = Hann();
    // Both ears in one transform: left as the real part, right as the imaginary part.
    std::vector<Complex> z(kWindow);
    for (std::size_t n = 0; n < kWindow; ++n) {
        const std::int64_t frame = first + static_cast<std::int64_t>(n);
        z[n] = Complex(hann[n] * ears.Left(frame), hann[n] * ears.Right(frame));
    }
    WindowFft().Forward(z);
    left->resize(kBins);
    right->resize(kBins);
    for (std::size_t k = 0; k < kBins; ++k) {
        const Complex a = z[k];
        const Complex b = std::conj(z[(kWindow - k) % kWindow]);
        (*left)[k] = 0.5f * (a + b);
        (*right)[k] = Complex(0.0f, -0.5f) * (a - b);
    }
}

} // namespace

struct EarSpectra::Impl {
    std::int64_t next = 0; // first frame of the next window
    std::vector<EarWindow> completed;
};

EarSpectra::EarSpectra() : impl_(std::make_unique<Impl>()) {}
EarSpectra::~EarSpectra() = default;

const std::vector<EarWindow>& EarSpectra::Take(const EarHistory& ears) {
    Impl& d = *impl_;
    d.completed.clear();
    d.next = std::max(d.next, ears.Oldest());
    while (d.next + static_cast<std::int64_t>(kWindow) <= ears.Heard()) {
        EarWindow window;
        window.first = d.next;
        EarSpectraAt(ears, d.next, &window.left, &window.right);
        d.completed.push_back(std::move(window));
        d.next += static_cast<std::int64_t>(EarWindow::kHopFrames);
    }
    return d.completed;
}

Bearing BearingOfOnce(const EarHistory& ears, const KnownSound& sound, std::int64_t onset) {
    const std::vector<float>& hann = Hann();
    WindowRecord sum = EmptyRecord();
    std::vector<Complex> left, right, known;
    std::vector<float> samples(kWindow);
    for (std::size_t at = 0; at + kWindow <= sound.samples.size(); at += EarWindow::kHopFrames) {
        const std::int64_t first = onset + static_cast<std::int64_t>(at);
        if (first < ears.Oldest() || first + static_cast<std::int64_t>(kWindow) > ears.Heard()) {
            break;
        }
        for (std::size_t n = 0; n < kWindow; ++n) {
            samples[n] = hann[n] * sound.samples[at + n];
        }
        RealSpectrum(samples.data(), &known);
        EarSpectraAt(ears, first, &left, &right);
        AddWindow(left, right, known, &sum);
    }
    return BearingOf(sum);
}

struct LoopListener::Impl {
    explicit Impl(KnownSound known) : sound(std::move(known)) {}

    float At(std::int64_t index) const {
        const auto length = static_cast<std::int64_t>(sound.samples.size());
        return sound.samples[static_cast<std::size_t>(((index % length) + length) % length)];
    }

    void PrepareSearch() {
        if (!searchSpectrum.empty()) {
            return;
        }
        quarter = Quarter(sound.samples);
        const std::size_t window = AcquireFrames() / 4;
        searchFft = std::make_unique<Fft>(PowerOfTwoAtLeast(quarter.size() + window));
        searchSpectrum.assign(searchFft->Size(), Complex());
        for (std::size_t i = 0; i < quarter.size() + window; ++i) {
            searchSpectrum[i] = quarter[i % quarter.size()];
        }
        searchFft->Forward(searchSpectrum);
        // Energy of the loop over each window, for the normalisation.
        loopWindowEnergy.assign(quarter.size(), 0.0);
        double sum = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            sum += static_cast<double>(quarter[i]) * quarter[i];
        }
        for (std::size_t k = 0; k < quarter.size(); ++k) {
            loopWindowEnergy[k] = sum;
            const float out = quarter[k];
            const float in = quarter[(k + window) % quarter.size()];
            sum += static_cast<double>(in) * in - static_cast<double>(out) * out;
        }
    }

    // The sums of the last `windows` records, bin by bin.
    WindowRecord Sum(std::size_t windows) const {
        WindowRecord sum = EmptyRecord();
        const std::size_t count = std::min(windows, records.size());
        for (std::size_t i = records.size() - count; i < records.size(); ++i) {
            const WindowRecord& r = records[i];
            for (std::size_t k = kLowBin; k <= kHighBin; ++k) {
                sum.crossLeft[k] += r.crossLeft[k];
                sum.crossRight[k] += r.crossRight[k];
                sum.known[k] += r.known[k];
                sum.mid[k] += r.mid[k];
            }
        }
        return sum;
    }

    static std::size_t WindowsIn(double seconds) {
        return std::max<std::size_t>(
            1, static_cast<std::size_t>(seconds * kEarRateHz / EarWindow::kHopFrames));
    }

    // Six seconds tell a bar of the band's music from its repeats; a shorter loop is searched
    // with half of it.
    std::size_t AcquireFrames() const { return std::min(kAcquireFrames, sound.samples.size() / 2); }

    KnownSound sound;
    std::vector<float> quarter;
    std::unique_ptr<Fft> searchFft;
    std::vector<Complex> searchSpectrum;
    std::vector<double> loopWindowEnergy;
    bool acquired = false;
    // Heard frame h sounds loop sample h + offset.
    std::int64_t offset = 0;
    std::vector<WindowRecord> records; // oldest first, at most kKeptWindows
};

LoopListener::LoopListener(KnownSound sound) : impl_(std::make_unique<Impl>(std::move(sound))) {}
LoopListener::~LoopListener() = default;
LoopListener::LoopListener(LoopListener&&) noexcept = default;
LoopListener& LoopListener::operator=(LoopListener&&) noexcept = default;

const std::string& LoopListener::Name() const {
    return impl_->sound.name;
}

bool LoopListener::Acquired() const {
    return impl_->acquired;
}

void LoopListener::FollowPlace(const LoopListener& other) {
    impl_->acquired = other.impl_->acquired;
    impl_->offset = other.impl_->offset;
    impl_->records.clear();
}

void LoopListener::StartedAt(std::int64_t frame) {
    impl_->acquired = true;
    impl_->offset = -frame;
    impl_->records.clear();
}

void LoopListener::Forget() {
    impl_->acquired = false;
    impl_->records.clear();
}

bool LoopListener::Acquire(const EarHistory& ears) {
    Impl& d = *impl_;
    const std::size_t frames = d.AcquireFrames();
    if (frames < kMinAcquireFrames ||
        ears.Heard() - ears.Oldest() < static_cast<std::int64_t>(frames)) {
        return false;
    }
    d.PrepareSearch();
    const std::int64_t first = ears.Heard() - static_cast<std::int64_t>(frames);
    std::vector<float> mid(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int64_t frame = first + static_cast<std::int64_t>(i);
        mid[i] = 0.5f * (ears.Left(frame) + ears.Right(frame));
    }
    std::vector<float> window = Quarter(mid);
    EvenOut(&window);
    const double windowEnergy = Energy(window.data(), window.size());
    if (windowEnergy <= 1e-9) {
        return false;
    }
    std::vector<Complex> spectrum(d.searchFft->Size());
    for (std::size_t i = 0; i < window.size(); ++i) {
        spectrum[i] = window[i];
    }
    d.searchFft->Forward(spectrum);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        spectrum[i] = d.searchSpectrum[i] * std::conj(spectrum[i]);
    }
    d.searchFft->Inverse(spectrum);
    double best = 0.0;
    std::size_t bestAt = 0;
    for (std::size_t k = 0; k < d.quarter.size(); ++k) {
        const double energy = d.loopWindowEnergy[k];
        if (energy <= 1e-9) {
            continue;
        }
        const double rho = spectrum[k].real() / std::sqrt(energy * windowEnergy);
        if (rho > best) {
            best = rho;
            bestAt = k;
        }
    }
    if (best < kFoundCorrelation) {
        return false;
    }
    // Window sample i is frame first + 4 i, loop quarter sample k is loop sample 4 k. Refine
    // puts the place right to the frame once windows have been heard at it.
    d.offset = 4 * static_cast<std::int64_t>(bestAt) - first;
    d.acquired = true;
    d.records.clear();
    return true;
}

void LoopListener::Hear(const EarWindow& window) {
    Impl& d = *impl_;
    if (!d.acquired) {
        return;
    }
    const std::vector<float>& hann = Hann();
    std::vector<float> known(kWindow);
    for (std::size_t n = 0; n < kWindow; ++n) {
        known[n] = hann[n] * d.At(window.first + static_cast<std::int64_t>(n) + d.offset);
    }
    std::vector<Complex> spectrum;
    RealSpectrum(known.data(), &spectrum);
    WindowRecord record = EmptyRecord();
    AddWindow(window.left, window.right, spectrum, &record);
    if (d.records.size() == kKeptWindows) {
        d.records.erase(d.records.begin());
    }
    d.records.push_back(std::move(record));
}

Bearing LoopListener::Listen(double seconds) const {
    const Impl& d = *impl_;
    if (d.records.empty()) {
        return Bearing{};
    }
    return BearingOf(d.Sum(Impl::WindowsIn(seconds)));
}

int LoopListener::Refine(double seconds) {
    Impl& d = *impl_;
    if (d.records.empty()) {
        return 0;
    }
    const WindowRecord sum = d.Sum(Impl::WindowsIn(seconds));
    // The mid cross-spectrum with its magnitudes taken out: its inverse transform peaks at the
    // frames by which the ears hear the sound later than the place assumed.
    std::vector<Complex> phases(kWindow);
    for (std::size_t k = kLowBin; k <= kHighBin; ++k) {
        const Complex mid = sum.crossLeft[k] + sum.crossRight[k];
        const float magnitude = std::abs(mid);
        if (magnitude > 0.0f) {
            phases[k] = mid / magnitude;
            phases[kWindow - k] = std::conj(phases[k]);
        }
    }
    WindowFft().Inverse(phases);
    double best = 0.0, mean = 0.0;
    std::size_t bestAt = 0;
    for (std::size_t m = 0; m < kWindow; ++m) {
        mean += std::fabs(phases[m].real());
        if (phases[m].real() > best) {
            best = phases[m].real();
            bestAt = m;
        }
    }
    mean /= kWindow;
    // A clear peak stands well over the rest. A tone's period gives peaks a period apart, so a
    // place within a few periods is kept: the windows are long against that.
    if (best < kClearPeak * mean) {
        return 0;
    }
    const int late = bestAt < kWindow / 2 ? static_cast<int>(bestAt)
                                          : static_cast<int>(bestAt) - static_cast<int>(kWindow);
    if (std::abs(late) < kRefineFrames) {
        return 0;
    }
    d.offset -= late;
    d.records.clear();
    return late;
}

// --- Footsteps ----------------------------------------------------------------------------------

namespace {

// The foot and the half that a step file's name holds besides its floor: "Trin1DryFliser" is the
// left foot's stereo half on "Fliser", "GrusWet" the one foot's mono half on "Grus".
struct StepFileName {
    std::string floor;
    std::string foot; // "Trin1", "Trin2" or empty (one step for both feet)
    bool stereo = false;
    bool valid = false;
};

StepFileName ParseStepFile(const std::string& stem) {
    StepFileName parsed;
    std::string lower = stem;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::size_t half = lower.find("dry");
    parsed.stereo = half != std::string::npos;
    if (!parsed.stereo) {
        half = lower.find("wet");
    }
    if (half == std::string::npos) {
        return parsed;
    }
    std::string rest = stem.substr(0, half) + stem.substr(half + 3);
    if (rest.rfind("Trin1", 0) == 0 || rest.rfind("Trin2", 0) == 0) {
        parsed.foot = rest.substr(0, 5);
        rest = rest.substr(5);
    }
    parsed.floor = rest;
    parsed.valid = !rest.empty();
    return parsed;
}

// Full-rate lengths. Each block of the mid signal is correlated with the start (the head) of
// every known step half; the head holds a step's first strike on every floor.
constexpr std::size_t kStepBlock = 4096;
constexpr std::size_t kStepHead = 2048;
constexpr std::size_t kStepHop = kStepBlock - kStepHead;
// What is fitted to tell the floor: the strike and what follows it (the toe on tiles, the
// scrape on pavement, most of the gravel's crunch), short enough to be told within a quarter of
// a second of the onset.
constexpr std::size_t kStepTell = kEarRateHz / 5;
// A head that correlates this well may be a step; a told step explains this much of what was
// heard at least.
constexpr double kStepHeadCorrelation = 0.25;
constexpr double kStepCorrelation = 0.3;
// Walking, the game steps every 0.868 s, at the first frame after that: a step where the rhythm
// expects one is told at a lower bar.
constexpr std::int64_t kStepEarliest = kEarRateHz * 86 / 100;
constexpr std::int64_t kStepLatest = kEarRateHz * 92 / 100;
constexpr double kRhythmStepCorrelation = 0.2;
// A step whose strike rings (a boom of the stairs' boards: its power in a few tones, flatness
// below kToneFlatness) is matched by held notes of the band as well, so it is told only when it
// explains far more of what was heard.
constexpr double kToneFlatness = 0.005;
constexpr double kToneStepCorrelation = 0.7;
// How far (frames) either side of the head's best place the stereo half is fitted.
constexpr std::int64_t kStepSlack = 24;
// Heads found this close together are one onset.
constexpr std::int64_t kSameStep = kEarRateHz / 20;
// The next step starts no sooner than this after one (the game's steps come every 0.868 s and
// wait while the one before sounds).
constexpr std::int64_t kStepQuiet = kEarRateHz / 2;
// What is heard besides the steps (the band, the ambience, cars) is mostly low and loud; the steps
// are quiet strikes, some bright (tiles, gravel), some dull (road, stairs). So what is heard is
// whitened before it is matched: each frequency weighed by the inverse of the power heard there
// lately, which is the best filter for a known sound in coloured noise. The power is followed
// block by block with this weight for the newest block (a time constant of about a quarter of a
// second: a passing car or a new note is soon whitened away).
constexpr double kBackgroundFollow = 0.3;
constexpr std::size_t kWeightSmoothing = 6;
// A bin's power (of a block's transform) for a hiss at -80 dBFS.
constexpr double kQuietPower = 1e-8 * kStepBlock;
// The tell's transform: the tell and the slack either side, zero-padded.
constexpr std::size_t kTellBlock = 8192;
// The 3D half is fitted from a little before to this much after the head's best place: it comes
// through the head's filters, which delay it by up to a few milliseconds.
constexpr std::int64_t kMonoSlack = 96;
constexpr std::int64_t kMonoEarly = 8;

struct KnownHalf {
    std::size_t step; // index into the known steps
    bool stereo = false;
    std::vector<Complex> tellSpectrum; // of the first kStepTell samples, kTellBlock bins
};

// A place where a head matched, waiting until the step's first fifth of a second was heard.
struct StepOnset {
    std::int64_t at; // frame of the best head match
    double correlation;
};

} // namespace

std::vector<KnownStep> LoadKnownSteps(const std::string& waveFolder) {
    namespace fs = std::filesystem;
    const fs::path trin = fs::path(waveFolder) / "trin";
    std::vector<KnownStep> steps;
    std::error_code error;
    std::vector<fs::path> stereoFiles;
    for (const auto& entry : fs::directory_iterator(trin / "stereo", error)) {
        stereoFiles.push_back(entry.path());
    }
    std::sort(stereoFiles.begin(), stereoFiles.end());
    std::vector<fs::path> monoFiles;
    for (const auto& entry : fs::directory_iterator(trin / "mono", error)) {
        monoFiles.push_back(entry.path());
    }
    for (const fs::path& stereoFile : stereoFiles) {
        const StepFileName stereo = ParseStepFile(stereoFile.stem().string());
        if (!stereo.valid || !stereo.stereo) {
            continue;
        }
        for (const fs::path& monoFile : monoFiles) {
            const StepFileName mono = ParseStepFile(monoFile.stem().string());
            if (mono.valid && !mono.stereo && mono.floor == stereo.floor &&
                mono.foot == stereo.foot) {
                KnownStep step{stereo.floor,
                               LoadKnownSound(stereoFile.string(), stereoFile.stem().string()),
                               LoadKnownSound(monoFile.string(), monoFile.stem().string())};
                if (!step.stereo.samples.empty() && !step.mono.samples.empty()) {
                    steps.push_back(std::move(step));
                }
                break;
            }
        }
    }
    return steps;
}

struct StepSpotter::Impl {
    explicit Impl(const std::vector<KnownStep>& known) : steps(known), tonal(known.size(), false) {
        std::vector<const KnownSound*> sounds;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            for (const KnownSound* sound : {&steps[k].stereo, &steps[k].mono}) {
                if (sound->samples.size() < kStepTell) {
                    continue;
                }
                KnownHalf half;
                half.step = k;
                half.stereo = sound == &steps[k].stereo;
                half.tellSpectrum = Spectrum(sound->samples, kStepTell, kTellBlock);
                halves.push_back(std::move(half));
                if (halves.back().stereo) {
                    sounds.push_back(sound);
                    tonal[k] = Flatness(halves.back().tellSpectrum) < kToneFlatness;
                }
            }
        }
        // The stereo halves' heads flag the onsets: that half sounds at every place, and the
        // strike that begins the mono half is the same. Two heads to a transform: the
        // correlations with real signals are real, so one head's goes to the real part and the
        // next one's to the imaginary part.
        headCount = sounds.size();
        for (std::size_t h = 0; h < sounds.size(); h += 2) {
            const std::vector<Complex> a = Spectrum(sounds[h]->samples, kStepHead, kStepBlock);
            const std::vector<Complex> b =
                h + 1 < sounds.size() ? Spectrum(sounds[h + 1]->samples, kStepHead, kStepBlock)
                                      : std::vector<Complex>(kStepBlock);
            HeadPair pair;
            pair.packed.resize(kStepBlock);
            pair.power[0].resize(kStepBlock);
            pair.power[1].resize(kStepBlock);
            for (std::size_t k = 0; k < kStepBlock; ++k) {
                pair.packed[k] = std::conj(a[k]) + Complex(0.0f, 1.0f) * std::conj(b[k]);
                pair.power[0][k] = std::norm(a[k]);
                pair.power[1][k] = std::norm(b[k]);
            }
            heads.push_back(std::move(pair));
        }
    }

    // How even a spectrum's power is over 100 Hz .. 8 kHz: the geometric over the arithmetic
    // mean, near 1 for noise, near 0 for a few tones.
    static double Flatness(const std::vector<Complex>& spectrum) {
        const std::size_t low = 100 * spectrum.size() / kEarRateHz;
        const std::size_t high = 8000 * spectrum.size() / kEarRateHz;
        double logs = 0.0, sum = 0.0;
        for (std::size_t k = low; k < high; ++k) {
            const double power = std::norm(spectrum[k]) + 1e-20;
            logs += std::log(power);
            sum += power;
        }
        const double n = static_cast<double>(high - low);
        return std::exp(logs / n) / (sum / n);
    }

    // The spectrum of the first `length` samples, zero-padded to `size`.
    static std::vector<Complex> Spectrum(const std::vector<float>& samples, std::size_t length,
                                         std::size_t size) {
        std::vector<Complex> x(size);
        for (std::size_t i = 0; i < std::min(length, samples.size()); ++i) {
            x[i] = samples[i];
        }
        testsupport::Fft(x, false);
        return x;
    }

    // The mid signal at a frame; silence outside what the history keeps.
    static float Mid(const EarHistory& ears, std::int64_t frame) {
        if (frame < ears.Oldest() || frame >= ears.Heard()) {
            return 0.0f;
        }
        return 0.5f * (ears.Left(frame) + ears.Right(frame));
    }

    void Follow(const std::vector<Complex>& block) {
        const std::size_t bins = kStepBlock / 2 + 1;
        if (background.empty()) {
            background.assign(bins, 0.0);
            for (std::size_t k = 0; k < bins; ++k) {
                background[k] = std::norm(block[k]);
            }
        } else {
            for (std::size_t k = 0; k < bins; ++k) {
                background[k] += kBackgroundFollow * (std::norm(block[k]) - background[k]);
            }
        }
        // Smoothed over neighbouring bins (a tone's bin and its sidebands), so that the whitening
        // filter stays short, with a floor at the power of a very quiet hiss: silence is not
        // lifted into a signal.
        weight.assign(bins, 0.0f);
        for (std::size_t k = 0; k < bins; ++k) {
            double sum = 0.0;
            int count = 0;
            for (std::size_t n = k > kWeightSmoothing ? k - kWeightSmoothing : 0;
                 n <= std::min(bins - 1, k + kWeightSmoothing); ++n) {
                sum += background[n];
                ++count;
            }
            weight[k] = static_cast<float>(1.0 / std::max(sum / count, kQuietPower));
        }
        Spread(kStepBlock, &blockWeight, &blockRoot);
        Spread(kTellBlock, &tellWeight, &tellRoot);
    }

    // The weights over all bins of a transform of that size (a finer one takes each weight for
    // the bins it spans), and their roots.
    void Spread(std::size_t size, std::vector<float>* weights, std::vector<float>* roots) const {
        weights->resize(size);
        roots->resize(size);
        for (std::size_t bin = 0; bin < size; ++bin) {
            std::size_t k = bin * kStepBlock / size;
            if (k > kStepBlock / 2) {
                k = kStepBlock - k;
            }
            (*weights)[bin] = weight[std::min(k, kStepBlock / 2)];
            (*roots)[bin] = std::sqrt((*weights)[bin]);
        }
    }

    // The spectrum whitened (each bin times its root weight) and back in time: the running sum
    // of its energy over the first `count` samples, from 0 (so that a window's energy is the
    // difference of two sums).
    static std::vector<double> WhitenedEnergy(const std::vector<Complex>& spectrum,
                                              const std::vector<float>& roots, const Fft& fft,
                                              std::size_t count) {
        std::vector<Complex> whitened(spectrum.size());
        for (std::size_t k = 0; k < spectrum.size(); ++k) {
            whitened[k] = spectrum[k] * roots[k];
        }
        fft.Inverse(whitened);
        std::vector<double> prefix(count + 1, 0.0);
        for (std::size_t i = 0; i < count; ++i) {
            const double value = whitened[i].real();
            prefix[i + 1] = prefix[i] + value * value;
        }
        return prefix;
    }

    void SearchBlock(const EarHistory& ears, std::int64_t start) {
        std::vector<Complex> block(kStepBlock);
        for (std::size_t i = 0; i < kStepBlock; ++i) {
            block[i] = Mid(ears, start + static_cast<std::int64_t>(i));
        }
        testsupport::Fft(block, false);
        if (weight.empty()) {
            Follow(block);
        }
        const std::vector<double> prefix = WhitenedEnergy(block, blockRoot, fft, kStepBlock);
        std::vector<Complex> product(kStepBlock);
        for (std::size_t pair = 0; pair < heads.size(); ++pair) {
            double energy[2] = {0.0, 0.0};
            for (std::size_t k = 0; k < kStepBlock; ++k) {
                const float w = blockWeight[k];
                product[k] = block[k] * w * heads[pair].packed[k];
                energy[0] += heads[pair].power[0][k] * w;
                energy[1] += heads[pair].power[1][k] * w;
            }
            fft.Inverse(product);
            for (std::size_t which = 0; which < 2; ++which) {
                const std::size_t h = 2 * pair + which;
                if (h >= headCount) {
                    break;
                }
                const double headEnergy = energy[which] / kStepBlock;
                for (std::size_t j = 0; j < kStepHop; ++j) {
                    const double window = prefix[j + kStepHead] - prefix[j];
                    if (window <= 1e-12 || headEnergy <= 1e-12) {
                        continue;
                    }
                    const double dot = which == 0 ? product[j].real() : product[j].imag();
                    const double rho = dot / std::sqrt(window * headEnergy);
                    const std::int64_t at = start + static_cast<std::int64_t>(j);
                    if (rho > kStepHeadCorrelation && at >= quietUntil) {
                        Flag(at, rho);
                    }
                }
            }
        }
        Follow(block);
    }

    void Flag(std::int64_t at, double rho) {
        auto onset = std::find_if(onsets.begin(), onsets.end(), [&](const StepOnset& o) {
            return std::llabs(o.at - at) <= kSameStep;
        });
        if (onset == onsets.end()) {
            onsets.push_back({at, rho});
        } else if (rho > onset->correlation) {
            onset->at = at;
            onset->correlation = rho;
        }
    }

    // A step as Tell fits it: what is told, and the known step's index.
    struct Fitted {
        StepHeard heard;
        std::size_t step;
    };

    // Fits every step's halves to what was heard from the onset (whitened as the heads were);
    // answers the best step, where its stereo half lies and how much of what was heard it
    // explains.
    Fitted Tell(const EarHistory& ears, std::int64_t onset) const {
        const std::int64_t first = onset - kMonoSlack;
        const std::size_t span = kStepTell + 2 * static_cast<std::size_t>(kMonoSlack);
        std::vector<Complex> block(kTellBlock);
        for (std::size_t i = 0; i < span; ++i) {
            block[i] = Mid(ears, first + static_cast<std::int64_t>(i));
        }
        testsupport::Fft(block, false);
        const std::vector<double> prefix = WhitenedEnergy(block, tellRoot, tellFft, span);
        std::vector<double> fits(steps.size(), 0.0);
        std::vector<std::int64_t> starts(steps.size(), onset);
        std::vector<Complex> product(kTellBlock);
        // Two halves to a transform, as the heads are.
        for (std::size_t h = 0; h < halves.size(); h += 2) {
            const std::size_t count = std::min<std::size_t>(2, halves.size() - h);
            double energy[2] = {0.0, 0.0};
            for (std::size_t k = 0; k < kTellBlock; ++k) {
                const float w = tellWeight[k];
                const Complex a = halves[h].tellSpectrum[k];
                const Complex b = count > 1 ? halves[h + 1].tellSpectrum[k] : Complex();
                product[k] = block[k] * w * (std::conj(a) + Complex(0.0f, 1.0f) * std::conj(b));
                energy[0] += std::norm(a) * w;
                energy[1] += std::norm(b) * w;
            }
            tellFft.Inverse(product);
            for (std::size_t which = 0; which < count; ++which) {
                const KnownHalf& half = halves[h + which];
                const double halfEnergy = energy[which] / kTellBlock;
                // Lags from `first`: the stereo half about where the head matched, the mono half
                // up to its slack later.
                const std::int64_t from =
                    half.stereo ? kMonoSlack - kStepSlack : kMonoSlack - kMonoEarly;
                const std::int64_t to = half.stereo ? kMonoSlack + kStepSlack : 2 * kMonoSlack;
                double best = 0.0;
                std::int64_t bestAt = onset;
                for (std::int64_t lag = from; lag <= to; ++lag) {
                    const Complex value = product[static_cast<std::size_t>(lag)];
                    const double dot = which == 0 ? value.real() : value.imag();
                    const double fit =
                        dot > 0.0 && halfEnergy > 1e-12 ? dot * dot / halfEnergy : 0.0;
                    if (fit > best) {
                        best = fit;
                        bestAt = first + lag;
                    }
                }
                fits[half.step] += best;
                if (half.stereo) {
                    starts[half.step] = bestAt;
                }
            }
        }
        const auto best =
            static_cast<std::size_t>(std::max_element(fits.begin(), fits.end()) - fits.begin());
        const auto at = static_cast<std::size_t>(starts[best] - first);
        const double heard = prefix[std::min(span, at + kStepTell)] - prefix[at];
        const double correlation =
            heard > 1e-12 ? std::sqrt(std::min(1.0, fits[best] / heard)) : 0.0;
        return {{steps[best].floor, starts[best], correlation}, best};
    }

    // How much of what was heard a step must explain to be told: less where the walk's rhythm
    // expects the next step (one or two steps after the last one told), far more for a tonal
    // step.
    double Bar(const Fitted& step) const {
        if (tonal[step.step]) {
            return kToneStepCorrelation;
        }
        const std::int64_t since = step.heard.onset - lastTold;
        for (std::int64_t count = 1; count <= 2; ++count) {
            if (lastTold >= 0 && since >= count * kStepEarliest && since <= count * kStepLatest) {
                return kRhythmStepCorrelation;
            }
        }
        return kStepCorrelation;
    }

    void Resolve(const EarHistory& ears, std::vector<StepHeard>* found) {
        for (auto it = onsets.begin(); it != onsets.end();) {
            if (ears.Heard() < it->at + static_cast<std::int64_t>(kStepTell) + 2 * kMonoSlack) {
                ++it;
                continue;
            }
            const StepOnset onset = *it;
            it = onsets.erase(it);
            Fitted step = Tell(ears, onset.at);
            if (step.heard.correlation < Bar(step)) {
                continue;
            }
            lastTold = step.heard.onset;
            quietUntil = step.heard.onset + kStepQuiet;
            found->push_back(std::move(step.heard));
            onsets.erase(
                std::remove_if(onsets.begin(), onsets.end(),
                               [&](const StepOnset& other) { return other.at < quietUntil; }),
                onsets.end());
            it = onsets.begin();
        }
    }

    // Two halves' heads: the conjugated spectra packed (the second one times i) and each one's
    // power, bin by bin.
    struct HeadPair {
        std::vector<Complex> packed;
        std::vector<float> power[2];
    };

    std::vector<KnownStep> steps;
    std::vector<bool> tonal; // by step: its strike rings (see kToneFlatness)
    std::vector<KnownHalf> halves;
    std::vector<HeadPair> heads;
    std::size_t headCount = 0;
    Fft fft{kStepBlock};
    Fft tellFft{kTellBlock};
    std::vector<double> background;            // power heard lately, bins 0 .. kStepBlock/2
    std::vector<float> weight;                 // its smoothed inverse
    std::vector<float> blockWeight, blockRoot; // over a block's bins
    std::vector<float> tellWeight, tellRoot;   // over the tell's bins
    std::int64_t next = 0;                     // first frame of the next block
    std::vector<StepOnset> onsets;
    std::int64_t quietUntil = 0; // no new step is looked for inside the one just told
    std::int64_t lastTold = -1;  // the onset of the last step told
};

StepSpotter::StepSpotter(const std::vector<KnownStep>& steps)
    : impl_(std::make_unique<Impl>(steps)) {}

StepSpotter::~StepSpotter() = default;

std::vector<StepHeard> StepSpotter::Hear(const EarHistory& ears) {
    Impl& d = *impl_;
    std::vector<StepHeard> found;
    d.next = std::max(d.next, ears.Oldest());
    while (d.next + static_cast<std::int64_t>(kStepBlock) <= ears.Heard()) {
        d.SearchBlock(ears, d.next);
        d.next += static_cast<std::int64_t>(kStepHop);
    }
    d.Resolve(ears, &found);
    return found;
}

} // namespace earplayer
