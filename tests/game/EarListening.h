#pragma once
// The ear-only player's listening: what a player who has played before can tell from the two
// ear signals alone. It knows the game's sounds as a player knows a voice or an instrument once
// heard (the WAV files of the prompts, the instruments and the barrel organ serve as that
// memory), and it finds them in what it hears by correlation:
//   - PromptSpotter: which spoken prompt began, and when. Prompts are plain (the same in both
//     ears), so it listens to the mid signal.
//   - LoopListener: where a looping sound (an instrument of the band, the barrel organ) is: its
//     level at the ears and its interaural level and time differences, from the correlation of
//     each ear's signal with the known sound around its place in the loop.
//   - StepSpotter: which floor each of the player's own footsteps was on, soon after it began.
// Nothing here reads the game's state: the input is the stereo output and nothing else.
//
// Sections: known sounds; the ears' history; prompts; looping sounds; footsteps.
// Thread safety: none; one player's thread.

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace earplayer {

inline constexpr int kEarRateHz = 22050;

// --- Known sounds -------------------------------------------------------------------------------

// A sound heard before: mono samples (-1..1) at kEarRateHz.
struct KnownSound {
    std::string name;
    std::vector<float> samples;
};

// The sound of a 16-bit PCM WAV file at kEarRateHz, channels averaged; no samples when the file
// cannot be read or has another format.
KnownSound LoadKnownSound(const std::string& path, const std::string& name);

// The samples filtered (low-pass below a quarter of the rate) and every fourth kept: speech and
// the shape of music survive, at a quarter of the cost.
std::vector<float> Quarter(const std::vector<float>& samples);

// --- The ears' history --------------------------------------------------------------------------

// The last seconds heard, per ear, indexed by the count of frames heard since the start.
class EarHistory {
public:
    explicit EarHistory(double seconds);

    // Appends interleaved stereo 16-bit frames.
    void Hear(const std::int16_t* interleaved, std::size_t frames);
    // Frames heard since the start.
    std::int64_t Heard() const { return heard_; }
    // The oldest frame still kept.
    std::int64_t Oldest() const { return heard_ - static_cast<std::int64_t>(kept()); }
    float Left(std::int64_t frame) const { return left_[Slot(frame)]; }
    float Right(std::int64_t frame) const { return right_[Slot(frame)]; }
    // Copies frames first .. first+count-1 of one ear (kept ones only) into out.
    void CopyLeft(std::int64_t first, std::size_t count, float* out) const;
    void CopyRight(std::int64_t first, std::size_t count, float* out) const;

private:
    std::size_t kept() const;
    std::size_t Slot(std::int64_t frame) const {
        return static_cast<std::size_t>(frame % static_cast<std::int64_t>(left_.size()));
    }

    std::vector<float> left_;
    std::vector<float> right_;
    std::int64_t heard_ = 0;
};

// --- Prompts ------------------------------------------------------------------------------------

struct PromptHeard {
    std::string name;   // the known sound's name
    std::int64_t onset; // frame at which it began
    double correlation; // of the whole prompt with what was heard, 0..1
};

// Listens to the mid signal for the known prompts. A prompt's first fifth of a second flags where
// one may have begun; once the longest candidate has been heard through, the whole prompt that
// matches best there is reported. Feed it every frame heard, in order.
class PromptSpotter {
public:
    explicit PromptSpotter(const std::vector<KnownSound>& prompts);
    ~PromptSpotter();
    PromptSpotter(const PromptSpotter&) = delete;
    PromptSpotter& operator=(const PromptSpotter&) = delete;

    // Hears interleaved stereo frames; answers the prompts recognised by now, oldest first.
    std::vector<PromptHeard> Hear(const std::int16_t* interleaved, std::size_t frames);
    // Every prompt whose first fifth of a second matched what was heard since the last call,
    // with how well: an early and far less certain word than Hear's (another prompt may begin
    // the same way, and speech of any kind matches a little).
    std::vector<PromptHeard> TakeEarly();
    // The length of a known prompt in frames (0 for a name it does not know).
    std::int64_t LengthOf(const std::string& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// --- Looping sounds -----------------------------------------------------------------------------

// The two ears' spectra over one window of kWindowFrames (Hann-shaped), bins 0 .. kBins-1.
struct EarWindow {
    static constexpr std::size_t kWindowFrames = 2048;
    static constexpr std::size_t kHopFrames = kWindowFrames / 2;
    static constexpr std::size_t kBins = kWindowFrames / 2 + 1;
    std::int64_t first = 0; // the frame at which the window starts
    std::vector<std::complex<float>> left;
    std::vector<std::complex<float>> right;
};

// Cuts what the ears heard into windows every kHopFrames and answers their spectra.
class EarSpectra {
public:
    EarSpectra();
    ~EarSpectra();
    EarSpectra(const EarSpectra&) = delete;
    EarSpectra& operator=(const EarSpectra&) = delete;

    // The windows that the history completed since the last call, oldest first.
    const std::vector<EarWindow>& Take(const EarHistory& ears);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where a looping sound is, heard over the windows of some time.
struct Bearing {
    bool heard = false;    // it stands out of what else sounds
    double presence = 0;   // how much of what is heard at the sound's frequencies is the sound
    double levelDb = -120; // its gain at the ears (0 dB: as loud as the known sound itself)
    double ildDb = 0;      // left ear over right ear
    double itdMs = 0;      // how much later the right ear hears it than the left
};

// The bearing of a sound heard once (a remark), from its onset frame for as long as it lasts or
// has been heard yet.
Bearing BearingOfOnce(const EarHistory& ears, const KnownSound& sound, std::int64_t onset);

// Follows one looping sound (an instrument of the band, the barrel organ). It first finds where
// in its loop the sound is (Acquire, then Refine), and from then on compares each window of the
// ears with the window of the loop that should sound there: the cross-spectrum of each ear with
// the known sound gives the sound's level at that ear, and the two ears' cross-spectra give the
// interaural level and time differences, whatever else sounds at the same time.
class LoopListener {
public:
    explicit LoopListener(KnownSound sound);
    ~LoopListener();
    LoopListener(LoopListener&&) noexcept;
    LoopListener& operator=(LoopListener&&) noexcept;

    const std::string& Name() const;
    // Searches the whole loop for the last second heard; true when the sound was found there.
    bool Acquire(const EarHistory& ears);
    bool Acquired() const;
    // Takes the place in the loop from another sound that plays in step with this one.
    void FollowPlace(const LoopListener& other);
    // Takes the place from a sound heard to begin with the loop: the loop's first sample
    // sounded at that frame.
    void StartedAt(std::int64_t frame);
    // Forgets the place (a sound that was stopped resumes elsewhere in its loop).
    void Forget();
    // Takes one window of the ears in; nothing until acquired.
    void Hear(const EarWindow& window);
    // The bearing over the windows of the last `seconds` (as many as are kept).
    Bearing Listen(double seconds) const;
    // Moves the place in the loop by up to half a window to where the windows of the last
    // `seconds` line up best; answers the frames it moved by (0 when the sound was not clear
    // enough to tell).
    int Refine(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// --- Footsteps ----------------------------------------------------------------------------------

// One foot's step on a floor as the player has heard it: the stereo half at the feet (its channels
// averaged) and the mono half with the room, which sounds from a speaker on the street.
struct KnownStep {
    std::string floor; // the floor's name as the step files name it ("Fliser", "Grus", ...)
    KnownSound stereo;
    KnownSound mono;
};

// The steps of the wave folder's trin/stereo and trin/mono files ("Trin1DryFliser.wav" with
// "Trin1WetFliser.wav", "GrusDry.wav" with "GrusWet.wav"): a step for each stereo file that has a
// mono file of the same floor and foot, the floor's name being what the file name holds besides
// the foot and the half.
std::vector<KnownStep> LoadKnownSteps(const std::string& waveFolder);

struct StepHeard {
    std::string floor;  // the floor whose step explains most of what was heard
    std::int64_t onset; // frame at which the step's files began
    double correlation; // how much of what was heard then the step explains, 0..1 (as a
                        // correlation: the root of the share of energy)
};

// Listens to the mid signal for the player's own footsteps, whitened by the power heard lately
// (the band, the ambience and the cars lie low and loud, the steps are quiet strikes). The start
// of each known step's stereo half is correlated with what was heard, block by block; where one
// matched, the first fifth of a second from there is fitted with each step's two halves once it
// has been heard, and the floor whose halves explain most of it is told. Where the walk's rhythm
// expects the next step (0.868 s after the last one told, or twice that), less is needed. The
// stereo half sounds the same at every place; the mono half is heard only where its speaker is
// near, so a floor is told by the sum of the two halves' fits. A step waits while the one before
// sounds, so no new step is looked for inside the one just told.
class StepSpotter {
public:
    explicit StepSpotter(const std::vector<KnownStep>& steps);
    ~StepSpotter();
    StepSpotter(const StepSpotter&) = delete;
    StepSpotter& operator=(const StepSpotter&) = delete;

    // Call after each frame heard (any number of frames): the steps whose onset was found since
    // the last call, oldest first. Each is told within a quarter of a second of its onset.
    std::vector<StepHeard> Hear(const EarHistory& ears);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace earplayer
