// soundgen FOOTSTEPS OUTDIR: synthesises the data set's footsteps, cars, sector ambience and
// placed sound sources as 16-bit PCM WAV files at 22050 Hz under OUTDIR (the folder UMV/Wave).
// Each sound has its own fixed noise seed, so the files are the same in every run.
//
// Footsteps come in dry/wet pairs of one length per floor: the stereo "Dry" file is the step as
// heard at the feet, the mono "Wet" file the same step with the room's reverberation (the game
// places the mono half in 3D at the street's speakers). The footstep table FOOTSTEPS
// (data/footsteps.tsv) names each floor's files, left foot first; the floor's recipe here says
// how its steps sound.
// Loops (cars, ambience, sources) end where they begin, so that they repeat without a click.

#include "tools/soundgen/Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// xorshift64*: a small generator whose sequence is fixed by its seed.
class Noise {
public:
    explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Uniform in [-1, 1).
    double Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        std::uint64_t v = state_ * 0x2545F4914F6CDD1Dull;
        return static_cast<double>(v >> 11) / 4503599627370496.0 - 1.0;
    }
    double Uniform01() { return 0.5 * (Next() + 1.0); }

private:
    std::uint64_t state_;
};

// RBJ biquad filters.
class Biquad {
public:
    enum class Kind { Lowpass, Highpass, Bandpass };
    Biquad(Kind kind, double freqHz, double q) {
        double w = 2 * kPi * freqHz / kRate;
        double alpha = std::sin(w) / (2 * q);
        double c = std::cos(w);
        double a0 = 1 + alpha;
        switch (kind) {
        case Kind::Lowpass:
            b0_ = (1 - c) / 2;
            b1_ = 1 - c;
            b2_ = (1 - c) / 2;
            break;
        case Kind::Highpass:
            b0_ = (1 + c) / 2;
            b1_ = -(1 + c);
            b2_ = (1 + c) / 2;
            break;
        case Kind::Bandpass:
            b0_ = alpha;
            b1_ = 0;
            b2_ = -alpha;
            break;
        }
        a1_ = -2 * c;
        a2_ = 1 - alpha;
        b0_ /= a0;
        b1_ /= a0;
        b2_ /= a0;
        a1_ /= a0;
        a2_ /= a0;
    }
    double Step(double x) {
        double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }
    Samples Run(const Samples& in) {
        Samples out(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            out[i] = Step(in[i]);
        }
        return out;
    }

private:
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

int Frames(double seconds) {
    return static_cast<int>(std::lround(seconds * kRate));
}

// Adds a burst of filtered noise starting at t0 with an exponential decay of tau seconds.
void AddBurst(Samples& out, Noise& noise, double t0, double tau, double gain, double freqHz,
              double q, double attack = 0.002) {
    Biquad f(Biquad::Kind::Bandpass, freqHz, q);
    int start = Frames(t0);
    int length = Frames(tau * 7 + attack);
    for (int i = 0; i < length && start + i < static_cast<int>(out.size()); ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = (t < attack ? t / attack : 1.0) * std::exp(-std::max(0.0, t - attack) / tau);
        out[static_cast<std::size_t>(start + i)] += gain * env * f.Step(noise.Next());
    }
}

// Adds a decaying sine (a resonance of the floor or of a body).
void AddRing(Samples& out, double t0, double freqHz, double tau, double gain) {
    int start = Frames(t0);
    for (int i = 0; start + i < static_cast<int>(out.size()); ++i) {
        double t = static_cast<double>(i) / kRate;
        double env = std::exp(-t / tau);
        if (env < 1e-4) {
            break;
        }
        double attack = std::min(1.0, t / 0.001);
        out[static_cast<std::size_t>(start + i)] +=
            gain * attack * env * std::sin(2 * kPi * freqHz * t);
    }
}

// A small Schroeder reverberator: four combs in parallel, two allpasses in series.
Samples Reverberated(const Samples& in, double roomScale, double decay) {
    const int combLengths[4] = {1116, 1188, 1277, 1356};
    const int allpassLengths[2] = {556, 441};
    Samples wet(in.size(), 0.0);
    for (int length : combLengths) {
        int n = std::max(1, static_cast<int>(length * roomScale / 2));
        std::vector<double> line(static_cast<std::size_t>(n), 0.0);
        std::size_t at = 0;
        double lowpass = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            double y = line[at];
            lowpass = 0.7 * y + 0.3 * lowpass;
            line[at] = in[i] + decay * lowpass;
            at = (at + 1) % line.size();
            wet[i] += y * 0.25;
        }
    }
    for (int length : allpassLengths) {
        int n = std::max(1, static_cast<int>(length * roomScale / 2));
        std::vector<double> line(static_cast<std::size_t>(n), 0.0);
        std::size_t at = 0;
        for (double& s : wet) {
            double buffered = line[at];
            double y = -s + buffered;
            line[at] = s + buffered * 0.5;
            at = (at + 1) % line.size();
            s = y;
        }
    }
    return wet;
}

// Scales the channels together so that their loudness (BS.1770, in LUFS) is the target, or
// less where that would bring a sample over the peak.
void NormaliseLoudness(std::vector<Samples*> channels, double targetLufs, double peak) {
    std::vector<Samples> copies;
    double top = 1e-9;
    for (const Samples* c : channels) {
        copies.push_back(*c);
        for (double s : *c) {
            top = std::max(top, std::fabs(s));
        }
    }
    const double now = loudness::IntegratedLoudness(copies, kRate);
    const double gain = std::min(std::pow(10.0, (targetLufs - now) / 20.0), peak / top);
    for (Samples* c : channels) {
        for (double& s : *c) {
            s *= gain;
        }
    }
}

// Scales the channels together so that the loudest sample reaches peak.
void Normalise(std::vector<Samples*> channels, double peak) {
    double top = 1e-9;
    for (const Samples* c : channels) {
        for (double s : *c) {
            top = std::max(top, std::fabs(s));
        }
    }
    for (Samples* c : channels) {
        for (double& s : *c) {
            s *= peak / top;
        }
    }
}

// A short fade at the end, so that a one-shot stops without a click.
void FadeTail(Samples& s, double seconds) {
    int n = std::min(static_cast<int>(s.size()), Frames(seconds));
    for (int i = 0; i < n; ++i) {
        s[s.size() - 1 - static_cast<std::size_t>(i)] *= static_cast<double>(i) / n;
    }
}

// Makes a loop of length frames from a longer take: the take's tail is cross-faded into its head.
Samples Looped(const Samples& take, int length) {
    int overlap = static_cast<int>(take.size()) - length;
    Samples out(take.begin(), take.begin() + length);
    for (int i = 0; i < overlap; ++i) {
        double w = static_cast<double>(i) / overlap;
        out[static_cast<std::size_t>(i)] = out[static_cast<std::size_t>(i)] * w +
                                           take[static_cast<std::size_t>(length + i)] * (1 - w);
    }
    return out;
}

// Writes a 16-bit PCM WAV file, and the folders it lies in where they are missing.
bool WriteWav(const std::string& path, const std::vector<const Samples*>& channels) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
        return false;
    }
    auto u32 = [&](std::uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto u16 = [&](unsigned v) {
        unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    auto count = static_cast<std::uint32_t>(channels[0]->size());
    auto numChannels = static_cast<unsigned>(channels.size());
    std::uint32_t dataBytes = count * numChannels * 2;
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(1);
    u16(numChannels);
    u32(kRate);
    u32(kRate * numChannels * 2);
    u16(numChannels * 2);
    u16(16);
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (const Samples* c : channels) {
            double v = std::clamp((*c)[i], -1.0, 1.0) * 32767.0;
            u16(static_cast<unsigned>(static_cast<int>(std::lround(v))) & 0xFFFF);
        }
    }
    bool ok = std::fclose(file) == 0;
    return ok;
}

// ---- Footsteps

constexpr double kStepSeconds = 0.6;
// Each half of a step has this loudness, whatever the floor: the game plays the steps at the
// listener's ears (the stereo half and the mono half's speaker on the street beside them), so
// that a step comes out about as loud as its files; at this level the spoken prompts stand
// more than 10 dB over the steps, and the steps still over the ambience.
constexpr double kStepLufs = -40.0;
constexpr double kStepPeak = 0.9;

// One footfall on a floor; foot 1 is the left, 2 the right (a slightly different shoe).
Samples Step(const std::string& floor, int foot, std::uint64_t seed) {
    Samples s(static_cast<std::size_t>(Frames(kStepSeconds)), 0.0);
    Noise n(seed);
    double k = foot == 1 ? 1.0 : 0.91;
    if (floor == "Fliser") {
        // Hard heel on ceramic tiles: a bright click with a short ring, then the toe.
        AddBurst(s, n, 0.010, 0.004, 1.0, 3800 * k, 1.5, 0.0005);
        AddRing(s, 0.010, 2300 * k, 0.030, 0.35);
        AddRing(s, 0.010, 3450 * k, 0.020, 0.2);
        AddBurst(s, n, 0.095, 0.003, 0.5, 4200 * k, 1.5, 0.0005);
        AddRing(s, 0.095, 2600 * k, 0.020, 0.15);
    } else if (floor == "Fortov") {
        // Leather on rough flagstones: a gritty scuff that drags on (long enough to be heard
        // as a scrape, not as a click like the tiles).
        AddBurst(s, n, 0.010, 0.012, 0.9, 1700 * k, 0.7);
        AddBurst(s, n, 0.025, 0.04, 0.6, 2200 * k, 0.8, 0.01);
        AddBurst(s, n, 0.120, 0.020, 0.6, 1500 * k, 0.8);
    } else if (floor == "Vej") {
        // Soft asphalt: a dull thud, little high end.
        AddBurst(s, n, 0.010, 0.025, 1.0, 500 * k, 0.6, 0.004);
        AddRing(s, 0.010, 75 * k, 0.05, 0.6);
        AddBurst(s, n, 0.080, 0.015, 0.3, 800 * k, 0.7);
    } else if (floor == "Trappe") {
        // Hollow wooden stair: a knock and the boards' boom.
        AddBurst(s, n, 0.010, 0.006, 0.8, 900 * k, 1.2, 0.0008);
        AddRing(s, 0.010, 170 * k, 0.09, 0.7);
        AddRing(s, 0.010, 410 * k, 0.05, 0.35);
        AddRing(s, 0.012, 730 * k, 0.03, 0.2);
    } else {
        // Gravel: a crunch of many small stones over a quarter of a second.
        for (int i = 0; i < 220; ++i) {
            double t = 0.01 + 0.25 * std::pow(n.Uniform01(), 1.4);
            double gain = 0.3 + 0.7 * n.Uniform01();
            AddBurst(s, n, t, 0.0015 + 0.002 * n.Uniform01(), gain, 2000 + 4000 * n.Uniform01(),
                     2.0, 0.0003);
        }
        AddBurst(s, n, 0.01, 0.05, 0.6, 600, 0.5, 0.01);
    }
    return s;
}

// How each floor's steps are made: the reverberation of its mono half and the noise seed of its
// left foot (the right foot's is the next one).
struct StepRecipe {
    const char* floor;
    double room;  // reverberation room size
    double decay; // reverberation feedback
    std::uint64_t seed;
};
constexpr StepRecipe kStepRecipes[] = {
    {"Fliser", 1.0, 0.82, 100}, {"Fortov", 1.1, 0.78, 102}, {"Vej", 1.4, 0.75, 104},
    {"Trappe", 0.8, 0.84, 106}, {"Grus", 1.3, 0.72, 108},
};

// A floor of the footstep table: its name and its four files under OUTDIR, each foot's mono
// (with the room) and stereo (at the feet) half.
struct StepFloor {
    std::string name;
    std::string leftMono, leftStereo, rightMono, rightStereo;
};

// Reads the footstep table: a floor and four files a line, separated by tabs; lines that start
// with "#" and empty lines are skipped.
bool ReadStepFloors(const std::string& path, std::vector<StepFloor>& floors) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "soundgen: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        const bool anyEmpty = std::any_of(fields.begin(), fields.end(),
                                          [](const std::string& f) { return f.empty(); });
        if (fields.size() != 5 || anyEmpty) {
            std::fprintf(stderr, "soundgen: %s:%d: not a floor and four files\n", path.c_str(),
                         number);
            return false;
        }
        floors.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return true;
}

const StepRecipe* RecipeFor(const std::string& floor) {
    for (const StepRecipe& recipe : kStepRecipes) {
        if (floor == recipe.floor) {
            return &recipe;
        }
    }
    return nullptr;
}

// One foot's step on the floor: the stereo half as heard at the feet and the mono half with the
// room's reverberation, each brought to the steps' loudness.
bool WriteStep(const StepRecipe& recipe, int foot, std::uint64_t seed, const std::string& monoPath,
               const std::string& stereoPath) {
    Samples left = Step(recipe.floor, foot, seed);
    // The right channel: the same step heard from the other ear, a little darker and later, so
    // that the dry step is wide without moving.
    Samples right(left.size(), 0.0);
    int delay = Frames(0.0004);
    Biquad shade(Biquad::Kind::Lowpass, 6000, 0.7);
    for (std::size_t i = 0; i < left.size(); ++i) {
        double x =
            i >= static_cast<std::size_t>(delay) ? left[i - static_cast<std::size_t>(delay)] : 0.0;
        right[i] = shade.Step(x);
    }
    Samples room = Reverberated(left, recipe.room, recipe.decay);
    Samples wet(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        wet[i] = 0.55 * left[i] + 0.9 * room[i];
    }
    NormaliseLoudness({&left, &right}, kStepLufs, kStepPeak);
    NormaliseLoudness({&wet}, kStepLufs, kStepPeak);
    FadeTail(left, 0.05);
    FadeTail(right, 0.05);
    FadeTail(wet, 0.1);
    return WriteWav(monoPath, {&wet}) && WriteWav(stereoPath, {&left, &right});
}

// Every floor of the footstep table, under dir: the left foot's pair, then the right foot's
// unless the floor names the left pair for both feet.
bool WriteSteps(const std::string& table, const std::string& dir) {
    std::vector<StepFloor> floors;
    if (!ReadStepFloors(table, floors)) {
        return false;
    }
    for (const StepFloor& floor : floors) {
        const StepRecipe* recipe = RecipeFor(floor.name);
        if (recipe == nullptr) {
            std::fprintf(stderr, "soundgen: no recipe for the floor %s\n", floor.name.c_str());
            return false;
        }
        if (!WriteStep(*recipe, 1, recipe->seed, dir + "/" + floor.leftMono,
                       dir + "/" + floor.leftStereo)) {
            return false;
        }
        const bool onePair =
            floor.rightMono == floor.leftMono && floor.rightStereo == floor.leftStereo;
        if (!onePair && !WriteStep(*recipe, 2, recipe->seed + 1, dir + "/" + floor.rightMono,
                                   dir + "/" + floor.rightStereo)) {
            return false;
        }
    }
    return true;
}

// ---- Loops: cars, ambience, sources

// The ambience of every kind of place has one loudness, and so have the placed sources: the
// design's volumes then set them against each other, and the placed sources (which come out
// far quieter than the plain ambience) stay well under the spoken prompts even close by.
constexpr double kAmbienceLufs = -20.0;
constexpr double kSourceLufs = -20.0;
constexpr double kLoopPeak = 0.9;

// Renders a loop of seconds with the generator, cross-fades it round and brings it to peak.
Samples Loop(double seconds, const std::function<void(Samples&)>& generate, double peak = 0.6) {
    Samples take(static_cast<std::size_t>(Frames(seconds + 0.5)), 0.0);
    generate(take);
    Samples out = Looped(take, Frames(seconds));
    Normalise({&out}, peak);
    return out;
}

// The cars warn of a hit. Placed sounds come out far quieter than the plain ones, but a car
// passing within its full-volume distance still stands well over the ambience at this level,
// and the spoken prompts and the car's own remark stand over it.
constexpr double kCarLufs = -26.0;
constexpr double kCarPeak = 0.85;

// An engine: a harmonic buzz at the firing rate with a slow wobble, plus tyre noise.
Samples Car(double firingHz, std::uint64_t seed) {
    Samples car = Loop(
        4.0,
        [&](Samples& s) {
            Noise n(seed);
            Biquad tyres(Biquad::Kind::Lowpass, 450, 0.7);
            Biquad body(Biquad::Kind::Lowpass, 900, 0.9);
            double phase = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                double f = firingHz * (1 + 0.03 * std::sin(2 * kPi * 0.5 * t));
                phase += f / kRate;
                double buzz = 0;
                for (int h = 1; h <= 12; ++h) {
                    buzz += std::sin(2 * kPi * h * phase) / h;
                }
                s[i] = 0.6 * body.Step(buzz * (0.8 + 0.2 * n.Next())) + 0.5 * tyres.Step(n.Next());
            }
        },
        kCarPeak);
    NormaliseLoudness({&car}, kCarLufs, kCarPeak);
    return car;
}

Samples Ambience(const std::string& kind, std::uint64_t seed) {
    return Loop(8.0, [&](Samples& s) {
        Noise n(seed);
        if (kind == "street") {
            // Distant traffic: a low rumble that swells and falls.
            Biquad low(Biquad::Kind::Lowpass, 300, 0.7);
            for (std::size_t i = 0; i < s.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                s[i] = low.Step(n.Next()) * (0.7 + 0.3 * std::sin(2 * kPi * t / 4.25));
            }
            AddBurst(s, n, 2.5, 0.3, 0.2, 1200, 2.0, 0.2);
        } else if (kind == "square") {
            // People talking across a square: voice-band noise in syllable-like puffs.
            Biquad voice(Biquad::Kind::Bandpass, 600, 0.8);
            Biquad bright(Biquad::Kind::Bandpass, 1800, 1.2);
            double puff = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (i % 1800 == 0) {
                    puff = 0.3 + 0.7 * n.Uniform01();
                }
                double x = n.Next();
                s[i] = puff * (voice.Step(x) + 0.4 * bright.Step(x));
            }
        } else if (kind == "park") {
            // Wind in the trees and a few birds.
            Biquad wind(Biquad::Kind::Bandpass, 400, 0.5);
            for (std::size_t i = 0; i < s.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                s[i] = 0.5 * wind.Step(n.Next()) * (0.6 + 0.4 * std::sin(2 * kPi * t / 5.3));
            }
            for (int b = 0; b < 9; ++b) {
                double t0 = 0.3 + 7.5 * n.Uniform01();
                double f0 = 2500 + 1800 * n.Uniform01();
                int len = Frames(0.08);
                for (int i = 0; i < len && Frames(t0) + i < static_cast<int>(s.size()); ++i) {
                    double t = static_cast<double>(i) / kRate;
                    double f = f0 * (1 + 0.4 * t / 0.08);
                    s[static_cast<std::size_t>(Frames(t0) + i)] +=
                        0.25 * std::sin(kPi * t / 0.08) * std::sin(2 * kPi * f * t);
                }
            }
        } else {
            // A narrow lane: a draught and dripping water.
            Biquad draught(Biquad::Kind::Bandpass, 250, 0.6);
            for (std::size_t i = 0; i < s.size(); ++i) {
                s[i] = 0.4 * draught.Step(n.Next());
            }
            for (double t = 0.4; t < 8.0; t += 0.9 + 0.6 * n.Uniform01()) {
                AddRing(s, t, 1400 + 600 * n.Uniform01(), 0.03, 0.3);
            }
        }
    });
}

Samples Source(const std::string& kind, std::uint64_t seed) {
    if (kind == "fountain") {
        return Loop(6.0, [&](Samples& s) {
            Noise n(seed);
            Biquad splash(Biquad::Kind::Bandpass, 1500, 0.5);
            Biquad body(Biquad::Kind::Lowpass, 700, 0.7);
            for (std::size_t i = 0; i < s.size(); ++i) {
                double x = n.Next();
                s[i] = 0.6 * splash.Step(x) * (0.8 + 0.2 * n.Next()) + 0.4 * body.Step(x);
            }
            for (int k = 0; k < 60; ++k) {
                AddRing(s, 6.4 * n.Uniform01(), 500 + 1500 * n.Uniform01(), 0.01, 0.12);
            }
        });
    }
    if (kind == "clock") {
        // A tower clock: tick and tock, one a second.
        Samples s(static_cast<std::size_t>(Frames(4.0)), 0.0);
        Noise n(seed);
        for (int beat = 0; beat < 4; ++beat) {
            double f = beat % 2 == 0 ? 2400 : 1900;
            AddBurst(s, n, beat * 1.0 + 0.01, 0.004, 1.0, f, 3.0, 0.0005);
            AddRing(s, beat * 1.0 + 0.01, f * 0.5, 0.05, 0.3);
        }
        Normalise({&s}, 0.6);
        return s;
    }
    if (kind == "bell") {
        // A church bell struck every eight seconds: its inharmonic partials ring out.
        Samples s(static_cast<std::size_t>(Frames(8.0)), 0.0);
        const double partials[][3] = {{0.5, 2.5, 0.5}, {1.0, 1.8, 0.6}, {1.19, 1.5, 0.4},
                                      {1.5, 1.2, 0.3}, {2.0, 0.9, 0.3}, {2.5, 0.6, 0.2},
                                      {3.0, 0.5, 0.15}};
        for (const auto& p : partials) {
            AddRing(s, 0.01, 392 * p[0], p[1], p[2]);
        }
        Normalise({&s}, 0.6);
        FadeTail(s, 0.5);
        return s;
    }
    if (kind == "chimes") {
        return Loop(7.0, [&](Samples& s) {
            Noise n(seed);
            const double notes[] = {1046.5, 1174.7, 1318.5, 1568.0, 1760.0};
            for (int k = 0; k < 14; ++k) {
                double f = notes[static_cast<int>(n.Uniform01() * 4.999)];
                double t = 7.4 * n.Uniform01();
                AddRing(s, t, f, 0.6, 0.3);
                AddRing(s, t, f * 2.76, 0.2, 0.1);
            }
        });
    }
    if (kind == "birds") {
        return Loop(6.0, [&](Samples& s) {
            Noise n(seed);
            for (int b = 0; b < 14; ++b) {
                double t0 = 6.3 * n.Uniform01();
                double f0 = 3000 + 1500 * n.Uniform01();
                int len = Frames(0.06 + 0.06 * n.Uniform01());
                for (int i = 0; i < len && Frames(t0) + i < static_cast<int>(s.size()); ++i) {
                    double t = static_cast<double>(i) / kRate;
                    double lenS = static_cast<double>(len) / kRate;
                    double f = f0 * (1 - 0.3 * t / lenS) + 300 * std::sin(2 * kPi * 30 * t);
                    s[static_cast<std::size_t>(Frames(t0) + i)] +=
                        0.4 * std::sin(kPi * t / lenS) * std::sin(2 * kPi * f * t);
                }
            }
        });
    }
    if (kind == "beeper") {
        // The signal of a pedestrian crossing: a short high beep four times a second.
        Samples s(static_cast<std::size_t>(Frames(2.0)), 0.0);
        for (int beep = 0; beep < 8; ++beep) {
            const int start = Frames(beep * 0.25);
            const int length = Frames(0.035);
            for (int i = 0; i < length; ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double env = std::sin(kPi * i / length);
                s[static_cast<std::size_t>(start + i)] +=
                    env * (std::sin(2 * kPi * 2200 * t) + 0.3 * std::sin(2 * kPi * 4400 * t));
            }
        }
        Normalise({&s}, 0.6);
        return s;
    }
    if (kind == "hammer") {
        // A smith at the anvil: a heavy blow and two light taps, the iron ringing.
        Samples s(static_cast<std::size_t>(Frames(2.4)), 0.0);
        Noise n(seed);
        const double blows[][2] = {{0.05, 1.0}, {0.65, 0.45}, {0.95, 0.4}, {1.45, 1.0}};
        for (const auto& b : blows) {
            AddBurst(s, n, b[0], 0.002, b[1], 3000, 1.0, 0.0003);
            AddRing(s, b[0], 1250, 0.25, 0.5 * b[1]);
            AddRing(s, b[0], 2890, 0.15, 0.3 * b[1]);
            AddRing(s, b[0], 4870, 0.08, 0.2 * b[1]);
        }
        Normalise({&s}, 0.6);
        FadeTail(s, 0.1);
        return s;
    }
    if (kind == "drip") {
        // A gutter dripping into a water butt: plops rising in pitch, at uneven intervals.
        return Loop(5.0, [&](Samples& s) {
            Noise n(seed);
            for (double t0 = 0.2; t0 < 5.2; t0 += 0.35 + 0.5 * n.Uniform01()) {
                const int start = Frames(t0);
                const double f0 = 500 + 300 * n.Uniform01();
                double phase = 0;
                for (int i = 0; i < Frames(0.06) && start + i < static_cast<int>(s.size()); ++i) {
                    const double t = static_cast<double>(i) / kRate;
                    phase += f0 * (1 + 8 * t) / kRate;
                    s[static_cast<std::size_t>(start + i)] +=
                        0.5 * std::exp(-t / 0.015) * std::sin(2 * kPi * phase);
                }
                AddRing(s, t0 + 0.01, 180 + 40 * n.Uniform01(), 0.08, 0.15);
            }
        });
    }
    if (kind == "pigeons") {
        // Pigeons on a ledge: low coos, each a tone that swells and bends.
        return Loop(6.0, [&](Samples& s) {
            Noise n(seed);
            for (double t0 = 0.1; t0 < 6.2; t0 += 0.7 + 0.6 * n.Uniform01()) {
                const int start = Frames(t0);
                const int length = Frames(0.35 + 0.25 * n.Uniform01());
                const double f0 = 380 + 80 * n.Uniform01();
                double phase = 0;
                for (int i = 0; i < length && start + i < static_cast<int>(s.size()); ++i) {
                    const double u = static_cast<double>(i) / length;
                    const double f = f0 * (1 + 0.15 * std::sin(kPi * u)) *
                                     (1 + 0.02 * std::sin(2 * kPi * 28 * i / kRate));
                    phase += f / kRate;
                    const double env = std::sin(kPi * u) * (0.6 + 0.4 * std::sin(3 * kPi * u));
                    s[static_cast<std::size_t>(start + i)] +=
                        0.4 * env * (std::sin(2 * kPi * phase) + 0.3 * std::sin(4 * kPi * phase));
                }
            }
        });
    }
    if (kind == "cafe") {
        // A cafe's tables: cups and spoons clinking over a murmur of voices.
        return Loop(6.0, [&](Samples& s) {
            Noise n(seed);
            Biquad voice(Biquad::Kind::Bandpass, 500, 0.7);
            double puff = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                if (i % 2400 == 0) {
                    puff = 0.1 + 0.25 * n.Uniform01();
                }
                s[i] = puff * voice.Step(n.Next());
            }
            for (int k = 0; k < 16; ++k) {
                const double t = 6.3 * n.Uniform01();
                const double f = 2800 + 2500 * n.Uniform01();
                AddRing(s, t, f, 0.04, 0.25);
                AddRing(s, t, f * 1.51, 0.03, 0.12);
            }
        });
    }
    if (kind == "frogs") {
        // Frogs in a pond: croaks, each a buzz of rapid pulses.
        return Loop(5.0, [&](Samples& s) {
            Noise n(seed);
            for (double t0 = 0.1; t0 < 5.3; t0 += 0.4 + 0.7 * n.Uniform01()) {
                const double rate = 22 + 12 * n.Uniform01();
                const int pulses = 5 + static_cast<int>(6 * n.Uniform01());
                const double f = 600 + 500 * n.Uniform01();
                for (int p = 0; p < pulses; ++p) {
                    AddBurst(s, n, t0 + p / rate, 0.008, 0.5, f, 2.5, 0.002);
                }
            }
        });
    }
    if (kind == "flag") {
        // A flag on a pole in the wind: cloth flapping in gusts.
        return Loop(6.0, [&](Samples& s) {
            Noise n(seed);
            Biquad cloth(Biquad::Kind::Bandpass, 700, 0.8);
            double flutter = 0;
            for (std::size_t i = 0; i < s.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double gust = 0.5 + 0.5 * std::sin(2 * kPi * t / 3.1);
                flutter += (13 + 6 * gust) / kRate;
                const double flap = std::pow(std::fabs(std::sin(kPi * flutter)), 6.0);
                s[i] = cloth.Step(n.Next()) * gust * (0.15 + flap);
            }
        });
    }
    if (kind == "saw") {
        // A carpenter sawing: strokes to and fro, the blade's rasp rising on the push.
        return Loop(5.0, [&](Samples& s) {
            Noise n(seed);
            Biquad rasp(Biquad::Kind::Bandpass, 3000, 1.5);
            Biquad body(Biquad::Kind::Bandpass, 900, 1.0);
            for (std::size_t i = 0; i < s.size(); ++i) {
                const double t = static_cast<double>(i) / kRate;
                const double stroke = std::fmod(t * 1.6, 1.0);
                const double env = std::pow(std::sin(kPi * stroke), 2.0) *
                                   (std::fmod(t * 0.8, 1.0) < 0.5 ? 1.0 : 0.6);
                const double x = n.Next();
                s[i] = env * (rasp.Step(x) + 0.5 * body.Step(x));
            }
        });
    }
    // A ventilation fan: hum and hiss.
    return Loop(4.0, [&](Samples& s) {
        Noise n(seed);
        Biquad hiss(Biquad::Kind::Bandpass, 2500, 0.6);
        for (std::size_t i = 0; i < s.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            s[i] = 0.5 * std::sin(2 * kPi * 100 * t) + 0.25 * std::sin(2 * kPi * 200 * t) +
                   0.3 * hiss.Step(n.Next());
        }
    });
}

// The two voices of a reverb pair made from one source: voice 1 as heard in sight of it, voice
// 2 from behind a corner (darker and more distant). Each is a mono dry file in Wave/ and a
// stereo wet file of the same length in Wave/wet/.
bool WritePairVoices(const std::string& dir, const std::string& kind, const Samples& dry) {
    Samples hidden = Biquad(Biquad::Kind::Lowpass, 900, 0.7).Run(dry);
    Normalise({&hidden}, 0.5);
    for (int voice = 1; voice <= 2; ++voice) {
        const Samples& source = voice == 1 ? dry : hidden;
        // The room heard from two ears: two reverberators of slightly different size.
        Samples left = Reverberated(source, voice == 1 ? 1.0 : 1.3, 0.8);
        Samples right = Reverberated(source, voice == 1 ? 1.07 : 1.37, 0.8);
        Normalise({&left, &right}, 0.6);
        std::string name = kind + std::to_string(voice) + ".wav";
        if (!WriteWav(dir + "/" + name, {&source}) ||
            !WriteWav(dir + "/wet/" + name, {&left, &right})) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundgen FOOTSTEPS OUTDIR\n");
        return 2;
    }
    std::string dir = argv[2];
    if (!WriteSteps(argv[1], dir)) {
        return 1;
    }
    const double firingHz[] = {32.0, 38.5, 45.0};
    for (int k = 0; k < 3; ++k) {
        Samples car = Car(firingHz[k], 10 + static_cast<std::uint64_t>(k));
        if (!WriteWav(dir + "/bil" + std::to_string(k + 1) + ".wav", {&car})) {
            return 1;
        }
    }
    std::uint64_t seed = 200;
    for (const char* kind : {"street", "square", "park", "lane"}) {
        Samples s = Ambience(kind, seed++);
        NormaliseLoudness({&s}, kAmbienceLufs, kLoopPeak);
        if (!WriteWav(dir + "/sector/" + kind + ".wav", {&s})) {
            return 1;
        }
    }
    for (const char* kind : {"fountain", "clock", "bell", "chimes", "birds", "fan", "beeper",
                             "hammer", "drip", "pigeons", "cafe", "frogs", "flag", "saw"}) {
        Samples s = Source(kind, seed++);
        NormaliseLoudness({&s}, kSourceLufs, kLoopPeak);
        if (!WriteWav(dir + "/EA/" + kind + ".wav", {&s})) {
            return 1;
        }
        if (std::string(kind) == "chimes" && !WritePairVoices(dir, kind, s)) {
            return 1;
        }
    }
    return 0;
}
