// A host of the engine library, linked against nothing of the engine but the shared library
// TessalineImplementation: it creates the engine through the factory, places HRTF sources from
// a WAV file around the listener, and checks what the output device mixed. The device is the
// library's default one, SDL2 audio on SDL's dummy driver (real time, no sound card), and the
// library captures everything it mixes to a WAV file named by UMV_SOUND_CAPTURE.
//
// Everything after CreateTessaline goes through the virtual operations of the engine, its
// buffers and its listener, as the game core does.

#include "directsound/DSTessalinePairReverb.h"
#include "hrtf_engine/TLORVRev3DBuffer.h"
#include "tessaline/TL3DBuffer.h"
#include "tessaline/TL3DListener.h"
#include "tessaline/Tessaline.h"
#include "tessaline_implementation/TessalineImplementation.h"
#include "tests/support/Files.h"
#include "tests/support/Signals.h"
#include "tests/support/Wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int kRateHz = 22050;
constexpr int kSoundFrames = 6615; // 0.3 s; ends inside the engine's seventh block
// Silence between two sources in the capture, at least; within a source far fewer frames are 0.
constexpr int kGapFrames = 1500;

// One source as heard: the frames from its first to its last sound, left and right apart.
struct Heard {
    std::vector<double> left;
    std::vector<double> right;
};

// The sounds of the capture, split at silences of at least kGapFrames.
std::vector<Heard> SplitAtSilences(const std::vector<std::int16_t>& stereo) {
    std::vector<Heard> heard;
    const std::size_t frames = stereo.size() / 2;
    std::size_t i = 0;
    while (i < frames) {
        while (i < frames && stereo[2 * i] == 0 && stereo[2 * i + 1] == 0) {
            ++i;
        }
        if (i == frames) {
            break;
        }
        const std::size_t first = i;
        std::size_t last = i;
        std::size_t silent = 0;
        for (; i < frames && silent < kGapFrames; ++i) {
            if (stereo[2 * i] != 0 || stereo[2 * i + 1] != 0) {
                last = i;
                silent = 0;
            } else {
                ++silent;
            }
        }
        Heard sound;
        for (std::size_t f = first; f <= last; ++f) {
            sound.left.push_back(stereo[2 * f]);
            sound.right.push_back(stereo[2 * f + 1]);
        }
        heard.push_back(std::move(sound));
    }
    return heard;
}

double Rms(const std::vector<double>& x) {
    double sum = 0;
    for (double v : x) {
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(x.size()));
}

double Db(double ratio) {
    return 20.0 * std::log10(ratio);
}

// The lag in frames by which right follows left (negative: right leads), by cross-correlation.
int RightLagFrames(const Heard& sound) {
    const int n = static_cast<int>(sound.left.size());
    int bestLag = 0;
    double best = -1e300;
    for (int lag = -40; lag <= 40; ++lag) {
        double sum = 0;
        for (int i = 40; i < n - 40; ++i) {
            sum += sound.left[i] * sound.right[i + lag];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

// The power spectrum of x in 128 bins up to half the rate, averaged over blocks of 256 frames.
std::vector<double> PowerSpectrum(const std::vector<double>& x) {
    constexpr int kBlock = 256;
    std::vector<double> power(kBlock / 2, 0.0);
    for (std::size_t start = 0; start + kBlock <= x.size(); start += kBlock) {
        for (int bin = 0; bin < kBlock / 2; ++bin) {
            double re = 0;
            double im = 0;
            for (int i = 0; i < kBlock; ++i) {
                const double phase = 2.0 * std::numbers::pi * bin * i / kBlock;
                re += x[start + i] * std::cos(phase);
                im -= x[start + i] * std::sin(phase);
            }
            power[bin] += re * re + im * im;
        }
    }
    return power;
}

// The largest level difference between two sounds in bands of 16 bins (about 1.4 kHz), in dB.
double LargestBandDifferenceDb(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> pa = PowerSpectrum(a);
    const std::vector<double> pb = PowerSpectrum(b);
    double largest = 0;
    for (std::size_t band = 0; band + 16 <= pa.size(); band += 16) {
        double ea = 0;
        double eb = 0;
        for (std::size_t bin = band; bin < band + 16; ++bin) {
            ea += pa[bin];
            eb += pb[bin];
        }
        largest = std::max(largest, std::fabs(10.0 * std::log10(ea / eb)));
    }
    return largest;
}

// FNV-1a of every sample heard, so that a capture can be compared with one taken earlier.
std::uint64_t HashOf(const Heard& sound) {
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < sound.left.size(); ++i) {
        for (double sample : {sound.left[i], sound.right[i]}) {
            const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(sample));
            for (int shift : {0, 8}) {
                hash = (hash ^ ((bits >> shift) & 0xffu)) * 1099511628211ull;
            }
        }
    }
    return hash;
}

std::vector<std::uint64_t> HashesOf(const std::vector<Heard>& heard) {
    std::vector<std::uint64_t> hashes;
    for (const Heard& sound : heard) {
        hashes.push_back(HashOf(sound));
    }
    return hashes;
}

struct Placement {
    const char* name;
    float x, y, z;
};

class HostEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A WAV file of white noise.
        ASSERT_TRUE(testsupport::WriteWav(wav_, 1, testsupport::WhiteNoise(kSoundFrames, 8000, 7)));
        ASSERT_EQ(setenv("SDL_AUDIODRIVER", "dummy", 1), 0);
        ASSERT_EQ(setenv("UMV_SOUND_CAPTURE", capture_.c_str(), 1), 0);
    }

    // Plays the WAV file once at each placement, one after the other with silence between,
    // on an engine of the given kinds, and answers what the device mixed.
    std::vector<Heard> PlayEach(int outputKind, int engine3DKind,
                                const std::vector<Placement>& placements) {
        ORV_SetHRTFDir(nullptr); // the built-in HRTF set, as the game core asks
        CTessaline* engine = CreateTessaline(outputKind, engine3DKind, nullptr);
        EXPECT_NE(engine, nullptr);
        if (engine == nullptr) {
            return {};
        }
        // The game core makes its own listener at start, replacing the factory's.
        CTL3DListener* listener = engine->CreateListener();
        EXPECT_NE(listener, nullptr);
        listener->SetPosition(0, 0, 0);
        listener->SetOrientation(0, 1, 0, 0, 0, 1);
        for (const Placement& place : placements) {
            auto* source = static_cast<CTL3DBuffer*>(engine->Create3DBufferFromFile(wav_.c_str()));
            EXPECT_NE(source, nullptr) << place.name;
            if (source == nullptr) {
                break;
            }
            source->SetDistances(1.0f, 100.0f, 1.0f);
            source->SetPosition(place.x, place.y, place.z);
            PlayOnceAndDelete(engine, source, place.name);
        }
        return ShutDown(engine);
    }

    // Plays the buffer once, waits for its end and deletes it, then leaves a silence.
    void PlayOnceAndDelete(CTessaline* engine, CTL3DBuffer* buffer, const char* name) const {
        buffer->Play(false);
        engine->Commit();
        EXPECT_TRUE(WaitUntilSilent(buffer)) << name << " never ended";
        engine->DeleteBuffer(buffer);
        engine->Commit();
        WaitForCapturedSilence();
    }

    // The silence is counted in the device's frames, not the wall clock's: on a loaded machine
    // the device thread may mix far fewer frames in a given wait than the clock says, and two
    // sounds would meet in the capture. Waits until the capture has grown by several gaps
    // (plus the capture's own write buffer) after the end, or five seconds at most.
    void WaitForCapturedSilence() const {
        constexpr std::uintmax_t kBytesPerFrame = 4;
        constexpr std::uintmax_t kWriteBufferBytes = 8192;
        const auto sizeNow = [this] {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(capture_, error);
            return error ? std::uintmax_t{0} : size;
        };
        const std::uintmax_t wanted =
            sizeNow() + 3 * kGapFrames * kBytesPerFrame + kWriteBufferBytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (int i = 0; i < 1000 && sizeNow() < wanted; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The listener goes first, then the engine, as at the game's shutdown; answers what the
    // device mixed. The worker is stopped before the engine goes, so that the last marked
    // buffer is freed for sure.
    std::vector<Heard> ShutDown(CTessaline* engine) {
        engine->DeleteListener();
        engine->Stop();
        engine->UpdateLists();
        engine->UpdateLists();
        delete engine; // closes the device and its capture
        return SplitAtSilences(testsupport::ReadWav(capture_).samples);
    }

    static bool WaitUntilSilent(CTL3DBuffer* source) {
        for (int i = 0; i < 1000; ++i) {
            if (!source->IsPlaying()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    testsupport::TempFolder folder_{"tessaline_host"};
    const std::filesystem::path wav_ = folder_ / "noise.wav";
    const std::filesystem::path capture_ = folder_ / "capture.wav";
};

TEST_F(HostEndToEndTest, HrtfSourcesArePlacedAttenuatedAndEndAtTheirEnd) {
    const std::vector<Placement> placements = {
        {"left", -1, 0, 0},   {"right", 1, 0, 0},      {"front", 0, 1, 0},
        {"behind", 0, -1, 0}, {"left at 2", -2, 0, 0}, {"left at 4", -4, 0, 0},
    };
    const std::vector<Heard> heard = PlayEach(1, 2, placements);
    ASSERT_EQ(heard.size(), placements.size());
    // The samples themselves: a change anywhere in the arithmetic of rendering or mixing shows
    // here.
    const std::vector<std::uint64_t> expectedHashes = {
        0xbb16f2813c21446cull, 0x8fde45b6b2a788e0ull, 0xa1a7c96403a3e385ull,
        0xeefb8057b59ff7f5ull, 0x9846aedebfa27ac3ull, 0x8623897059fdd590ull,
    };
    EXPECT_EQ(HashesOf(heard), expectedHashes);
    const Heard& left = heard[0];
    const Heard& right = heard[1];
    const Heard& front = heard[2];
    const Heard& behind = heard[3];

    // A source 90 degrees to the left reaches the left ear first, by the head's width, and
    // louder; to the right the channels swap.
    const double leftLeadMs = 1000.0 * RightLagFrames(left) / kRateHz;
    EXPECT_GE(leftLeadMs, 0.6);
    EXPECT_LE(leftLeadMs, 0.75);
    EXPECT_GT(Db(Rms(left.left) / Rms(left.right)), 3.0);
    const double rightLeadMs = -1000.0 * RightLagFrames(right) / kRateHz;
    EXPECT_GE(rightLeadMs, 0.6);
    EXPECT_LE(rightLeadMs, 0.75);
    EXPECT_GT(Db(Rms(right.right) / Rms(right.left)), 3.0);

    // The distance law with minimum 1 and rolloff 1: 1 / (1 + (d - 1)).
    const double levelAt1 = Rms(left.left);
    EXPECT_NEAR(Db(Rms(heard[4].left) / levelAt1), Db(0.5), 0.3);
    EXPECT_NEAR(Db(Rms(heard[5].left) / levelAt1), Db(0.25), 0.3);

    // In front and behind both ears hear about the same level, but the pinnae colour the sound
    // differently.
    EXPECT_GT(LargestBandDifferenceDb(front.left, behind.left), 3.0);
    EXPECT_LT(std::fabs(Db(Rms(front.left) / Rms(front.right))), 1.5);

    // Every one-shot is heard to its last sample (plus the filters' ring-out), not a block
    // less.
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_GE(heard[i].left.size(), kSoundFrames - 32u) << placements[i].name;
        EXPECT_LE(heard[i].left.size(), kSoundFrames + 64u) << placements[i].name;
    }
}

// The game core's engine: output kind 3 and 3D engine kind 5. A paired-reverb buffer of two
// pairs plays once: pair "1" a dry recording to the left, pair "2" a wet recording only. What
// is heard is the dry part placed to the left plus the wet part added as it is; the buffer ends
// at its end. Then an HRTF source from the WAV file plays to the right.
TEST_F(HostEndToEndTest, PairedReverbBufferOfTwoPairsIsHeardWithItsHrtfSource) {
    const std::filesystem::path dryWav = folder_ / "pair_dry.wav";
    const std::filesystem::path silentWav = folder_ / "pair_silent.wav";
    const std::filesystem::path wetWav = folder_ / "pair_wet.wav";
    const std::vector<std::int16_t> wet = testsupport::NonZeroNoise(2 * kSoundFrames, 3000, 11);
    ASSERT_TRUE(
        testsupport::WriteWav(dryWav, 1, testsupport::NonZeroNoise(kSoundFrames, 8000, 13)));
    ASSERT_TRUE(testsupport::WriteWav(silentWav, 1, std::vector<std::int16_t>(kSoundFrames, 0)));
    ASSERT_TRUE(testsupport::WriteWav(wetWav, 2, wet));

    ORV_SetHRTFDir(nullptr);
    CTessaline* engine = CreateTessaline(3, 5, nullptr);
    ASSERT_NE(engine, nullptr);
    CTL3DListener* listener = engine->CreateListener();
    ASSERT_NE(listener, nullptr);
    // The game core knows its output kind; it reaches the pair buffers through the table.
    auto* output = static_cast<CDSTessalinePairReverb*>(engine);
    CTLORVRev3DBuffer* pairs = output->CreatePairReverbBuffer();
    ASSERT_NE(pairs, nullptr);
    pairs->AddWavePair(dryWav.c_str(), nullptr, "1");
    pairs->AddWavePair(silentWav.c_str(), wetWav.c_str(), "2");
    EXPECT_EQ(pairs->GetPairCount(), 2);
    pairs->SelectPair("1");
    pairs->SetDistances(1.0f, 100.0f, 1.0f);
    pairs->SetPosition(-1.0f, 0.0f, 0.0f);
    pairs->SetPairLevels(0.0f, 1.0f);
    pairs->SelectPair("2");
    pairs->SetDistances(1.0f, 100.0f, 1.0f);
    pairs->SetPosition(0.0f, 1.0f, 0.0f);
    pairs->SetPairLevels(1.0f, 0.0f);
    PlayOnceAndDelete(engine, pairs, "the pair buffer");
    auto* source = static_cast<CTL3DBuffer*>(engine->Create3DBufferFromFile(wav_.c_str()));
    ASSERT_NE(source, nullptr);
    source->SetDistances(1.0f, 100.0f, 1.0f);
    source->SetPosition(1.0f, 0.0f, 0.0f);
    PlayOnceAndDelete(engine, source, "the HRTF source");
    const std::vector<Heard> heard = ShutDown(engine);
    ASSERT_EQ(heard.size(), 2u);
    const std::vector<std::uint64_t> expectedHashes = {0x9a259d9759256102ull,
                                                       0x8fde45b6b2a788e0ull};
    EXPECT_EQ(HashesOf(heard), expectedHashes) << "the samples heard";

    // The pair buffer: the wet frames came through unchanged on top of the dry part, which
    // leads on the left by the head's width and is louder there.
    const Heard& pair = heard[0];
    EXPECT_GE(pair.left.size(), kSoundFrames - 32u) << "a one-shot is heard to its end";
    EXPECT_LE(pair.left.size(), kSoundFrames + 64u);
    Heard dry;
    for (std::size_t i = 0; i < pair.left.size() && i < kSoundFrames; ++i) {
        dry.left.push_back(pair.left[i] - wet[2 * i]);
        dry.right.push_back(pair.right[i] - wet[2 * i + 1]);
    }
    const double leftLeadMs = 1000.0 * RightLagFrames(dry) / kRateHz;
    EXPECT_GE(leftLeadMs, 0.6);
    EXPECT_LE(leftLeadMs, 0.75);
    EXPECT_GT(Db(Rms(dry.left) / Rms(dry.right)), 3.0);
    std::vector<double> wetLeft;
    for (std::size_t i = 0; i < dry.left.size(); ++i) {
        wetLeft.push_back(wet[2 * i]);
    }
    EXPECT_LT(Rms(dry.right), Rms(pair.right)) << "the wet part is in the mix";
    EXPECT_GT(Rms(wetLeft), 1000.0);

    // The HRTF source of the same engine, to the right.
    const double rightLeadMs = -1000.0 * RightLagFrames(heard[1]) / kRateHz;
    EXPECT_GE(rightLeadMs, 0.6);
    EXPECT_LE(rightLeadMs, 0.75);
}

} // namespace
