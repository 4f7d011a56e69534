#include "tests/game/EarPlayer.h"

#include "tests/game/EarListening.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <random>

namespace earplayer {
namespace {

namespace fs = std::filesystem;

// --- What the player knows of the game ----------------------------------------------------------

constexpr double kFrameSeconds = EarGame::kFrameMs / 1000.0;
// Degrees the view turns per frame while a turn key is held (a turn rate of 50 at 1.5 degrees
// per second per unit).
constexpr double kTurnDegreesPerFrame = 75.0 * kFrameSeconds;
// The time difference of a sound at the side: the head delays the far ear by about 0.7 ms.
constexpr double kSideItdMs = 0.7;
// The bands' folders by size, smallest first.
constexpr const char* kBandFolders[] = {"three", "four", "five"};
constexpr int kSmallestBand = 3;
// The sounds of the town: the barrel organ that plays by the stage, and the sounds that mark
// the crossings and squares (the folder of landmark sounds), the fountain by the stage among
// them. Walking from one to the next, it explores the streets between them.
constexpr const char* kOrganFile = "bands/Lirekasse.wav";
constexpr const char* kLandmarkFolder = "EA";
constexpr const char* kStageLandmark = "fountain";

// --- Listening ----------------------------------------------------------------------------------

// A sound whose presence reaches this is heard. Others of the same band leak in at up to about
// 0.2 while one of them sounds near, but a voice far off, or heard while walking, rises little
// above that: heard sooner, it is walked to along the street it sounds down, where exploring
// for it would meet walls.
constexpr double kHeardPresence = 0.2;
// A place in the band's loop found by searching stands once a voice is heard this clearly
// within this long (seconds); the place the band began at (with the ready prompt) longer, as
// no voice may be near.
constexpr double kConfirmPresence = 0.4;
constexpr double kConfirmSeconds = 5.0;
constexpr double kStartConfirmSeconds = 600.0;
// Standing still, the ears take this long (seconds) to forget the footsteps and the turn.
constexpr double kSettleSeconds = 0.7;
// What a bearing is taken over (seconds), standing and walking.
constexpr double kStandingListen = 0.6;
constexpr double kWalkingListen = 1.0;
// A sound within this of ahead (degrees) is ahead.
constexpr double kAheadDegrees = 9.0;
// A place unheard this long (seconds) has probably stopped sounding; it resumes elsewhere in
// its loop.
constexpr double kPlaceForgetSeconds = 10.0;

// --- Bumps and walls ----------------------------------------------------------------------------

// A remark's first words matched this well count as a bump at once: later is dearer, since
// pushing on costs energy again every second or so, and a needless step back costs little.
constexpr double kEarlyBump = 0.42;
// A bump is heard about this long (seconds) after the player met the wall.
constexpr double kBumpHeardAfter = 0.4;
// After a bump the player steps back this long (seconds), while the remark is heard out.
constexpr double kBackOffSeconds = 0.6;
// A remark's bearing is taken over its first half second (frames), and believed when the remark
// stands out this well. A remark is short and close: its time difference comes out smaller than
// a lasting sound's at the same angle, by about kWallAngleScale.
constexpr std::int64_t kWallListenFrames = kEarRateHz / 2;
constexpr double kWallPresence = 0.15;
constexpr double kWallAngleScale = 1.6;
// Walking along a wall, the player turns this much further off it (degrees).
constexpr double kOffWall = 12.0;
// A wall within this of ahead (degrees) was walked into; one further round was met at the side.
constexpr double kFrontWall = 30.0;
// Exploring, the player turns this far off a wall met at the side (degrees).
constexpr double kOffSideWall = 75.0;
// Bumps this close together (seconds) are taken for a corner.
constexpr double kCornerSeconds = 12.0;
// A walk slower than this (units a second) stops by itself before it can carry the player far.
constexpr double kBrakeSpeed = 0.4;

// --- Goals and exploring ------------------------------------------------------------------------

// A goal walked to this long (seconds) without reaching it is left for now; a landmark sooner
// (some sound from up a tower, and cannot be walked past).
constexpr double kGiveUpSeconds = 150.0;
constexpr double kLandmarkGiveUpSeconds = 45.0;
// A landmark walked to is not walked to again for this long (seconds).
constexpr double kVisitedSeconds = 240.0;
// Exploring, a turn of this many degrees weighs as much as a unit of new ground ahead: a street
// is walked along rather than crossed.
constexpr double kTurnCost = 15.0;
// With the band complete: how far (units) beyond where the stage's sounds were heard best it
// is looked for, and how much a way off towards it weighs (degrees per unit of new ground).
constexpr double kStageBeyond = 10.0;
constexpr double kStageCost = 10.0;

// --- Helpers ------------------------------------------------------------------------------------

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Seconds with the walk key held and no step heard, after which the walk is taken as stopped.
// Before a house the street's last strip is a floor that plays no step, and the slope behind it
// stops the walk; four seconds are nearly five steps missed, which the step listener seldom
// does on a street's floor.
constexpr double kSilentSeconds = 4.0;

int Frames(double seconds) {
    return static_cast<int>(std::lround(seconds / kFrameSeconds));
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The number a prompt's name ends with ("instmiss03" gives 3), or -1.
int TrailingNumber(const std::string& name) {
    std::size_t at = name.size();
    while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1])) != 0) {
        --at;
    }
    return at == name.size() ? -1 : std::stoi(name.substr(at));
}

// Degrees to the right or left of -180 .. 180.
double Wrap(double degrees) {
    while (degrees > 180.0) {
        degrees -= 360.0;
    }
    while (degrees < -180.0) {
        degrees += 360.0;
    }
    return degrees;
}

std::vector<KnownSound> LoadPrompts(const fs::path& speech) {
    std::vector<KnownSound> prompts;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(speech, failed), end; !failed && it != end;
         it.increment(failed)) {
        if (it->path().extension() == ".wav") {
            prompts.push_back(LoadKnownSound(it->path().string(), it->path().stem().string()));
        }
    }
    return prompts;
}

// The prompts that follow a bump: the remarks, and the energy levels (energy11, game over, is
// told apart by its whole words).
bool IsRemark(const std::string& name) {
    return StartsWith(name, "wallcoli") || StartsWith(name, "carcoli");
}
bool IsBumpPrompt(const std::string& name) {
    return IsRemark(name) || (StartsWith(name, "energy") && name != "energy11");
}

// What a bearing says to the player.
struct Heard {
    bool heard = false;
    double side = 0.0; // degrees to the left of ahead (or of behind)
    double levelDb = -120.0;
    double presence = 0.0;
};

Heard Judge(const Bearing& bearing) {
    Heard heard;
    heard.presence = bearing.presence;
    heard.heard = bearing.presence >= kHeardPresence;
    heard.levelDb = bearing.levelDb;
    const double s = std::clamp(bearing.itdMs / kSideItdMs, -1.0, 1.0);
    heard.side = std::asin(s) * 180.0 / std::numbers::pi;
    // A time difference too small to tell: the level difference says which side.
    if (std::fabs(bearing.itdMs) < 0.05 && std::fabs(bearing.ildDb) > 2.5) {
        heard.side = bearing.ildDb > 0 ? 10.0 : -10.0;
    }
    return heard;
}

// --- The sense of where it has been -------------------------------------------------------------

// Where the player thinks it is, in its own frame (x ahead and y to the left of where it began),
// from its own key presses: it knows how its walk speeds up and slows down, and the heading its
// turns gave it. Walls stop it unnoticed until a bump is heard, so the picture drifts; it serves
// to stay out of walls met lately, to prefer ground not walked lately and to head back for where
// the stage was heard.
class WalkMemory {
public:
    // A held walk key brings the pace to this (units a second), with this time constant: the
    // walk accelerates by 8 times the walk speed 0.9 and keeps 2 % of its speed after a second.
    static constexpr double kPace = 8.0 * 0.9 / 3.912;
    static constexpr double kKeptPerFrame = 0.9248; // 0.02 to the power of one frame (20 ms)

    // One frame with the walk keys as given and the heading reached (degrees, left positive).
    void Step(bool forward, bool backward, double headingDegrees, int frame) {
        heading_ = headingDegrees;
        const double push = (forward ? 1.0 : 0.0) - (backward ? 1.0 : 0.0);
        speed_ = speed_ * kKeptPerFrame + push * kPace * (1.0 - kKeptPerFrame);
        const double a = heading_ * kRadians;
        x_ += speed_ * kFrameSeconds * std::cos(a);
        y_ += speed_ * kFrameSeconds * std::sin(a);
        Visit(x_, y_, frame);
    }
    // Units a second along the heading (negative: backwards).
    double Speed() const { return speed_; }
    double X() const { return x_; }
    double Y() const { return y_; }
    // The frames the opposite walk key must be held to bring the walk to a stop.
    static int FramesToStop(double speed) {
        int frames = 0;
        const double push = speed > 0.0 ? -1.0 : 1.0;
        while (std::fabs(speed) > kStillSpeed && frames < 50) {
            const double next = speed * kKeptPerFrame + push * kPace * (1.0 - kKeptPerFrame);
            if ((next > 0.0) != (speed > 0.0)) {
                break;
            }
            speed = next;
            ++frames;
        }
        return frames + 1;
    }
    // A bump heard now: the player stopped against a wall some time ago.
    void Stopped(double secondsAgo) {
        const double a = heading_ * kRadians;
        x_ -= speed_ * secondsAgo * std::cos(a);
        y_ -= speed_ * secondsAgo * std::sin(a);
        speed_ = 0.0;
        stopX_ = x_;
        stopY_ = y_;
        stopHeading_ = heading_;
    }
    // The wall of the last stop stood on `side` (degrees left of the heading then): it is
    // remembered as a stretch of straight wall across that direction.
    void WallAtStop(double side) {
        const double w = (stopHeading_ + side) * kRadians;
        walls_.push_back({stopX_ + kReach * std::cos(w), stopY_ + kReach * std::sin(w),
                          -std::sin(w), std::cos(w)});
        if (walls_.size() > kKeptWalls) {
            walls_.erase(walls_.begin());
        }
    }
    // How good a way `turn` degrees from the present heading looks: the ground ahead free of
    // remembered walls, counted double where it was not walked lately.
    double Promise(double turn, int frame) const {
        const double a = (heading_ + turn) * kRadians;
        double score = 0.0;
        for (double d = kStep; d <= kLookAhead; d += kStep) {
            const double px = x_ + d * std::cos(a);
            const double py = y_ + d * std::sin(a);
            if (NearWall(px, py)) {
                break;
            }
            score += (Walked(px, py, frame) ? 1.0 : 2.0) * kStep / kCell;
        }
        return score;
    }

private:
    static constexpr double kRadians = kRadiansPerDegree;
    static constexpr double kStillSpeed = 0.05;
    static constexpr double kCell = 2.0;       // units of ground a cell of the memory holds
    static constexpr double kStep = 0.5;       // a way is looked along in steps this long
    static constexpr double kReach = 1.0;      // from the eye to a wall touched
    static constexpr double kLookAhead = 16.0; // how far ahead a way is judged
    static constexpr double kWallRoom = 1.2;   // a way this close to a wall is blocked
    static constexpr double kWallHalf = 5.0;   // half the stretch of wall a bump tells of
    static constexpr std::size_t kKeptWalls = 200;
    static constexpr int kFreshFrames = 3 * 60 * 50; // a walk is forgotten after three minutes

    // A stretch of wall: its middle and its direction (a unit vector).
    struct Wall {
        double x, y, dx, dy;
    };

    static long long Key(double x, double y) {
        const auto cx = static_cast<long long>(std::floor(x / kCell));
        const auto cy = static_cast<long long>(std::floor(y / kCell));
        return cx * 1000003LL + cy;
    }
    void Visit(double x, double y, int frame) { visited_[Key(x, y)] = frame; }
    bool Walked(double x, double y, int frame) const {
        auto it = visited_.find(Key(x, y));
        return it != visited_.end() && frame - it->second < kFreshFrames;
    }
    bool NearWall(double x, double y) const {
        return std::any_of(walls_.begin(), walls_.end(), [&](const Wall& w) {
            const double along =
                std::clamp((x - w.x) * w.dx + (y - w.y) * w.dy, -kWallHalf, kWallHalf);
            return std::hypot(w.x + along * w.dx - x, w.y + along * w.dy - y) < kWallRoom;
        });
    }

    double x_ = 0.0, y_ = 0.0, heading_ = 0.0, speed_ = 0.0;
    double stopX_ = 0.0, stopY_ = 0.0, stopHeading_ = 0.0;
    std::vector<Wall> walls_;
    std::map<long long, int> visited_;
};

// --- The player ---------------------------------------------------------------------------------

enum class Phase { WaitForTown, Title, Briefing, Counting, Playing, Won, Lost };

enum class Mode {
    Settle,   // standing until the ears are clear, then choosing a goal
    Face,     // turning towards the goal
    Walk,     // walking towards the goal
    BackOff,  // stepping back after a bump
    Sidestep, // walking along after a bump
    Explore,  // walking with no goal heard
};

// The goal: a band voice (its index), or a place known by its sound (kFirstPlace - its index).
constexpr int kNoGoal = -1;
constexpr int kFirstPlace = -2;

// A place known by its sound, and when it was heard and walked to last.
struct Place {
    LoopListener listener;
    bool stage;    // it sounds by the stage
    bool landmark; // it marks a crossing or a square
    int heardFrame = 0;
    int visitedFrame = -1000000;
};

bool IsPlace(int goal) {
    return goal <= kFirstPlace;
}
std::size_t PlaceIndex(int goal) {
    return static_cast<std::size_t>(kFirstPlace - goal);
}
int PlaceGoal(std::size_t index) {
    return kFirstPlace - static_cast<int>(index);
}

} // namespace

struct EarPlayer::Impl {
    Impl(const std::string& dataFolder, unsigned seed) : random(seed) {
        const fs::path wave = fs::path(dataFolder) / "UMV" / "Wave";
        std::vector<KnownSound> prompts = LoadPrompts(wave / "speak");
        spotter = std::make_unique<PromptSpotter>(prompts);
        for (KnownSound& prompt : prompts) {
            if (IsRemark(prompt.name)) {
                remarks.push_back(std::move(prompt));
            }
        }
        wavFolder = wave;
        stepSpotter = std::make_unique<StepSpotter>(LoadKnownSteps(wave.string() + "/"));
        places.push_back(
            {LoopListener(LoadKnownSound((wave / kOrganFile).string(), "the barrel organ")), true,
             false});
        std::error_code failed;
        std::vector<fs::path> landmarks;
        for (fs::directory_iterator it(wave / kLandmarkFolder, failed), end; !failed && it != end;
             it.increment(failed)) {
            if (it->path().extension() == ".wav") {
                landmarks.push_back(it->path());
            }
        }
        std::sort(landmarks.begin(), landmarks.end());
        for (const fs::path& file : landmarks) {
            const std::string name = file.stem().string();
            places.push_back({LoopListener(LoadKnownSound(file.string(), "the " + name)),
                              name == kStageLandmark, true});
        }
    }

    // --- Keys and the body's sense of itself.

    void Press(Key key) {
        if (!IsHeld(key)) {
            if (key == Key::Up) {
                upSince = ears.Heard();
            }
            held.push_back(key);
            out.push_back({key, true});
        }
    }
    void Let(Key key) {
        auto it = std::find(held.begin(), held.end(), key);
        if (it != held.end()) {
            held.erase(it);
            out.push_back({key, false});
        }
    }
    bool IsHeld(Key key) const { return std::find(held.begin(), held.end(), key) != held.end(); }
    void Tap(Key key) {
        out.push_back({key, true});
        tapped.push_back(key);
    }
    void LetAll() {
        for (Key key : std::vector<Key>(held)) {
            Let(key);
        }
    }
    // Starts a turn of about `degrees` (positive: left) that TickTurn ends.
    void Turn(double degrees) {
        turnFrames = static_cast<int>(std::lround(std::fabs(degrees) / kTurnDegreesPerFrame));
        turnLeft = degrees > 0;
        Let(Key::Left);
        Let(Key::Right);
        if (turnFrames > 0) {
            Press(turnLeft ? Key::Left : Key::Right);
        }
    }
    // Brings a walk to a stop with the opposite walk key. Let go while moving, the game takes
    // the player for resting once it is slower than 1 across one axis of the town and stops
    // testing walls while it drifts along the other: it could drift through a wall into a house
    // and fall out of the town. Held, the key keeps the walls in place until the walk stops.
    void Brake() {
        const double speed = memory.Speed();
        if (std::fabs(speed) < kBrakeSpeed) {
            return;
        }
        brakeKey = speed > 0.0 ? Key::Down : Key::Up;
        brakeFrames = WalkMemory::FramesToStop(speed);
        Press(brakeKey);
    }
    // True while a stop is under way.
    bool TickBrake() {
        if (brakeFrames <= 0) {
            return false;
        }
        if (--brakeFrames == 0) {
            Let(brakeKey);
        }
        return true;
    }
    // True while a turn is under way.
    bool TickTurn() {
        if (turnFrames <= 0) {
            return false;
        }
        heading += turnLeft ? kTurnDegreesPerFrame : -kTurnDegreesPerFrame;
        if (--turnFrames == 0) {
            Let(Key::Left);
            Let(Key::Right);
        }
        return true;
    }

    void Note(const std::string& line) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%7.1f ", frame * kFrameSeconds);
        diary.push_back(stamp + line);
    }

    // --- What is heard.

    void HearFrame(const std::vector<std::int16_t>& interleaved) {
        const std::size_t frames = interleaved.size() / 2;
        ears.Hear(interleaved.data(), frames);
        for (const EarWindow& window : spectra.Take(ears)) {
            for (LoopListener& voice : band) {
                voice.Hear(window);
            }
            for (Place& place : places) {
                place.listener.Hear(window);
            }
        }
        for (const PromptHeard& prompt : spotter->Hear(interleaved.data(), frames)) {
            OnPrompt(prompt);
        }
        for (const PromptHeard& early : spotter->TakeEarly()) {
            if (early.correlation >= kEarlyBump && IsBumpPrompt(early.name) &&
                phase == Phase::Playing && frame > quietUntilFrame) {
                if (IsRemark(early.name) && !wallRemark) {
                    wallRemark = early;
                }
                // The same words told again in full later are the same bump.
                if (early.onset > lastBumpOnset + kEarRateHz) {
                    lastBumpOnset = early.onset;
                    OnBump("a remark begins (" + early.name + ")");
                }
            }
        }
        for (const StepHeard& step : stepSpotter->Hear(ears)) {
            lastStepOnset = std::max(lastStepOnset, step.onset);
        }
        LocateWall();
        // Walking on and no step heard for a while: the feet stand on the silent floor before a
        // house, the slope there stops the walk.
        if (phase == Phase::Playing && IsHeld(Key::Up) && turnFrames <= 0 && brakeFrames <= 0 &&
            (mode == Mode::Explore || mode == Mode::Walk || mode == Mode::Sidestep) &&
            ears.Heard() - std::max(lastStepOnset, upSince) >
                static_cast<std::int64_t>(kSilentSeconds * kEarRateHz)) {
            OnBump("the steps fell silent");
        }
    }

    void OnPrompt(const PromptHeard& prompt) {
        const std::string& name = prompt.name;
        char line[96];
        std::snprintf(line, sizeof line, "heard \"%s\" (%.2f)", name.c_str(), prompt.correlation);
        Note(line);
        const int endsFrame =
            frame +
            Frames(static_cast<double>(prompt.onset + spotter->LengthOf(name) - ears.Heard()) /
                   kEarRateHz);
        quietUntilFrame = std::max(quietUntilFrame, endsFrame);
        if (name == "start02") {
            phase = std::max(phase, Phase::Title);
            titleEndsFrame = endsFrame;
            // The band begins to play as the town is ready: with this prompt.
            bandStart = prompt.onset;
        } else if (name == "game01") {
            if (phase < Phase::Briefing) {
                phase = Phase::Briefing;
                briefingEndsFrame = endsFrame;
            }
        } else if (StartsWith(name, "instmiss")) {
            // Unasked, the count follows a collection: one fewer than before, whatever number
            // the words seemed to say (the counts sound much alike).
            const bool asked = frame - countAskedFrame < Frames(6.0);
            OnMissing(asked || bandSize < 0 ? TrailingNumber(name)
                                            : bandSize - CollectedCount() - 1);
        } else if (name == "allinst") {
            OnMissing(0);
        } else if (name == "energy11") {
            phase = Phase::Lost;
            LetAll();
        } else if (IsBumpPrompt(name)) {
            if (phase == Phase::Playing && std::llabs(prompt.onset - lastBumpOnset) > kEarRateHz) {
                OnBump("heard " + name);
            }
            lastBumpOnset = std::max(lastBumpOnset, prompt.onset);
        } else if (StartsWith(name, "score")) {
            phase = Phase::Won;
            LetAll();
        }
    }

    // A count of musicians still missing was spoken.
    void OnMissing(int missing) {
        if (missing < 0) {
            return;
        }
        if (bandSize < 0) {
            if (missing >= kSmallestBand && missing <= kSmallestBand + 2) {
                MeetBand(missing);
            }
            return;
        }
        const int collectedNow = bandSize - missing;
        while (CollectedCount() < collectedNow) {
            // The goal it was walking to, else the loudest voice still missing.
            int which = goal >= 0 && !collected[static_cast<std::size_t>(goal)] ? goal : Loudest();
            if (which < 0) {
                which = FirstMissing();
            }
            collected[static_cast<std::size_t>(which)] = true;
            Note("collected voice " + std::to_string(which + 1));
        }
        if (missing == 0) {
            Note("the band is complete: to the stage by the barrel organ and the fountain");
        }
        goal = kNoGoal;
        StartMode(Mode::Settle);
    }

    void MeetBand(int size) {
        bandSize = size;
        collected.assign(static_cast<std::size_t>(size), false);
        const fs::path folder = wavFolder / "bands" / kBandFolders[size - kSmallestBand];
        for (int v = 1; v <= size; ++v) {
            band.emplace_back(LoadKnownSound((folder / (std::to_string(v) + ".wav")).string(),
                                             "voice " + std::to_string(v)));
            if (bandStart) {
                band.back().StartedAt(*bandStart);
            }
        }
        if (bandStart) {
            refinePending = true;
            placeConfirmed = false;
            confirmBy = frame + Frames(kStartConfirmSeconds);
        }
        Note("a band of " + std::to_string(size));
    }

    int CollectedCount() const {
        return static_cast<int>(std::count(collected.begin(), collected.end(), true));
    }
    int FirstMissing() const {
        for (std::size_t v = 0; v < collected.size(); ++v) {
            if (!collected[v]) {
                return static_cast<int>(v);
            }
        }
        return -1;
    }
    bool BandComplete() const { return bandSize > 0 && CollectedCount() == bandSize; }

    // --- Where the goals are.

    bool BandPlaceKnown() const { return !band.empty() && band.front().Acquired(); }

    // Tries, every few seconds, to find where in their loops the band and the places sound.
    void SeekPlaces() {
        if (frame < nextSeekFrame) {
            return;
        }
        nextSeekFrame = frame + Frames(2.0);
        // The places every other time: there are many of them.
        if (++seeks % 2 == 0) {
            SeekPlace();
        }
        // The stage's sounds, remembered where heard.
        for (std::size_t p = 0; p < places.size(); ++p) {
            if (places[p].stage) {
                Hear(PlaceGoal(p), kWalkingListen);
            }
        }
        if (BandComplete()) {
            return;
        }
        if (band.empty()) {
            return;
        }
        if (BandPlaceKnown()) {
            ConfirmBandPlace();
            return;
        }
        // One voice a time, in turn; the band plays in step, so one found places all.
        seekVoice = (seekVoice + 1) % static_cast<int>(band.size());
        while (collected[static_cast<std::size_t>(seekVoice)]) {
            seekVoice = (seekVoice + 1) % static_cast<int>(band.size());
        }
        LoopListener& voice = band[static_cast<std::size_t>(seekVoice)];
        if (voice.Acquire(ears)) {
            for (LoopListener& other : band) {
                if (&other != &voice) {
                    other.FollowPlace(voice);
                }
            }
            refinePending = true;
            placeConfirmed = false;
            confirmBy = frame + Frames(kConfirmSeconds);
            Note("found where the band plays (" + voice.Name() + ")");
        }
    }

    // Every place that matters now (the stage's once the band is complete, the landmarks
    // before) is looked for; their loops are short, the search cheap. A place unheard for a
    // while is forgotten.
    void SeekPlace() {
        for (Place& place : places) {
            if (place.listener.Acquired() &&
                frame - place.heardFrame > Frames(kPlaceForgetSeconds)) {
                place.listener.Forget();
            }
            if (!place.listener.Acquired() && PlaceMatters(place) && place.listener.Acquire(ears)) {
                place.heardFrame = frame;
            }
        }
    }
    // Every place is listened for all along: the stage's, so that the way there is known when
    // the band is complete, and the landmarks, to walk the town from one to the next.
    bool PlaceMatters(const Place& place) const { return place.stage || place.landmark; }

    // A place found by the search may be a chance likeness: it stands once a voice is heard
    // clearly there, else it is forgotten and sought again.
    void ConfirmBandPlace() {
        if (placeConfirmed) {
            return;
        }
        for (std::size_t v = 0; v < band.size(); ++v) {
            if (!collected[v] && band[v].Listen(1.5).presence >= kConfirmPresence) {
                placeConfirmed = true;
                return;
            }
        }
        if (frame > confirmBy) {
            for (LoopListener& voice : band) {
                voice.Forget();
            }
            Note("the band was not where it seemed");
        }
    }

    Heard Hear(int which, double seconds) {
        if (IsPlace(which)) {
            Place& place = places[PlaceIndex(which)];
            if (!place.listener.Acquired()) {
                return Heard{};
            }
            const Heard heard = Judge(place.listener.Listen(seconds));
            if (heard.heard) {
                place.heardFrame = frame;
                if (place.stage) {
                    RememberStage(heard);
                }
            }
            return heard;
        }
        if (which < 0 || !BandPlaceKnown() || collected[static_cast<std::size_t>(which)]) {
            return Heard{};
        }
        return Judge(band[static_cast<std::size_t>(which)].Listen(seconds));
    }

    // Where it heard the stage's sounds best, in its walking memory: the way back there once the
    // band is complete and they are out of hearing.
    void RememberStage(const Heard& heard) {
        if (stageSighting && heard.levelDb <= stageSighting->levelDb) {
            return;
        }
        // A sound heard on one side is there or behind: the side's angle from ahead.
        stageSighting = StageSighting{memory.X(), memory.Y(), heading + heard.side, heard.levelDb};
    }
    // The bearing (own degrees) towards the stage as remembered: a little beyond where it was
    // heard best, the way it was heard.
    std::optional<double> TowardsStage() const {
        if (!stageSighting) {
            return std::nullopt;
        }
        const double a = stageSighting->bearing * kRadiansPerDegree;
        const double x = stageSighting->x + kStageBeyond * std::cos(a) - memory.X();
        const double y = stageSighting->y + kStageBeyond * std::sin(a) - memory.Y();
        return std::atan2(y, x) / kRadiansPerDegree;
    }

    // The missing voice heard best, or -1.
    int Loudest() {
        int best = -1;
        double bestLevel = -1e9;
        for (int v = 0; v < static_cast<int>(band.size()); ++v) {
            const Heard heard = Hear(v, kWalkingListen);
            if (heard.heard && !Shunned(v) && heard.levelDb > bestLevel) {
                bestLevel = heard.levelDb;
                best = v;
            }
        }
        return best;
    }

    bool Shunned(int which) const {
        return which >= 0 && static_cast<std::size_t>(which) < shunnedUntil.size() &&
               frame < shunnedUntil[static_cast<std::size_t>(which)];
    }

    // The goal to walk to now: a missing voice heard, else the stage once the band is complete,
    // else a landmark not walked to lately (the one heard best).
    int ChooseGoal() {
        if (!BandComplete()) {
            const int voice = Loudest();
            if (voice >= 0) {
                return voice;
            }
        }
        int best = kNoGoal;
        double bestPresence = 0.0;
        for (std::size_t p = 0; p < places.size(); ++p) {
            const Place& place = places[p];
            const bool wanted =
                (BandComplete() && place.stage) ||
                (place.landmark && frame - place.visitedFrame > Frames(kVisitedSeconds));
            if (!wanted) {
                continue;
            }
            const Heard heard = Hear(PlaceGoal(p), kWalkingListen);
            // The stage before any landmark.
            const double presence = heard.presence + (place.stage && BandComplete() ? 1.0 : 0.0);
            if (heard.heard && presence > bestPresence) {
                bestPresence = presence;
                best = PlaceGoal(p);
            }
        }
        return best;
    }

    // Walking to a landmark, a voice of the band heard on the way is the better goal.
    bool VoiceHeardOnTheWay() { return IsPlace(goal) && !BandComplete() && Loudest() >= 0; }

    // The goal reached, or passed: a landmark is visited.
    void Reached() {
        if (IsPlace(goal)) {
            places[PlaceIndex(goal)].visitedFrame = frame;
        }
    }

    // --- Bumps.

    void OnBump(const std::string& why) {
        if (frame < bumpQuietFrame) {
            return;
        }
        bumpQuietFrame = frame + Frames(1.5);
        bumps.push_back(frame);
        while (!bumps.empty() && bumps.front() < frame - Frames(40.0)) {
            bumps.pop_front();
        }
        Note("bump: " + why +
             (goal == kNoGoal ? " exploring"
              : IsPlace(goal) ? " to a landmark"
                              : " to a voice"));
        memory.Stopped(kBumpHeardAfter);
        StartMode(Mode::BackOff);
    }

    // A remark plays where the player touched the wall: once enough of it has been heard, its
    // bearing says on which side the wall is.
    void LocateWall() {
        if (!wallRemark) {
            return;
        }
        auto known = std::find_if(remarks.begin(), remarks.end(),
                                  [&](const KnownSound& r) { return r.name == wallRemark->name; });
        const std::int64_t needed =
            known == remarks.end()
                ? 0
                : std::min<std::int64_t>(static_cast<std::int64_t>(known->samples.size()),
                                         kWallListenFrames);
        if (ears.Heard() < wallRemark->onset + needed) {
            return;
        }
        if (known != remarks.end()) {
            const Bearing bearing = BearingOfOnce(ears, *known, wallRemark->onset);
            // A remark heard the same in both ears was not placed (the engine had no room for
            // it among its placed sounds): it tells nothing of the wall's side.
            const bool placed = std::fabs(bearing.ildDb) > 0.3 || std::fabs(bearing.itdMs) > 0.02;
            if (bearing.presence >= kWallPresence && placed) {
                // A remark is short and close: its time difference comes out smaller than a
                // lasting sound's at the same angle, by about this much.
                wallSide = std::clamp(kWallAngleScale * Judge(bearing).side, -90.0, 90.0);
                wallSideFrame = frame;
                char line[80];
                std::snprintf(line, sizeof line, "the wall is %.0f degrees %s", std::fabs(wallSide),
                              wallSide >= 0 ? "left" : "right");
                Note(line);
            }
        }
        wallRemark.reset();
    }

    // --- The modes.

    void StartMode(Mode next) {
        mode = next;
        modeFrame = frame;
        Let(Key::Up);
        Let(Key::Down);
        Turn(0.0);
        Brake();
        switch (next) {
        case Mode::Settle:
            break;
        case Mode::Face:
            turnedTowards = false;
            probeTurn = 0.0;
            misses = 0;
            break;
        case Mode::Walk:
            walkPeakDb = -1e9;
            walkLevels.clear();
            fading = 0;
            Press(Key::Up);
            break;
        case Mode::BackOff:
            Press(Key::Down);
            break;
        case Mode::Sidestep:
            break;
        case Mode::Explore:
            legFrames = Frames(std::uniform_real_distribution<double>(15.0, 30.0)(random));
            break;
        }
    }

    int InMode() const { return frame - modeFrame; }

    void Play() {
        memory.Step(IsHeld(Key::Up), IsHeld(Key::Down), heading, frame);
        SeekPlaces();
        const bool braking = TickBrake();
        const bool turning = TickTurn();
        if (braking || turning) {
            // A mode's time runs from the end of its stop and turn.
            ++modeFrame;
            return;
        }
        switch (mode) {
        case Mode::Settle:
            return Settle();
        case Mode::Face:
            return Face();
        case Mode::Walk:
            return Walk();
        case Mode::BackOff:
            return BackOff();
        case Mode::Sidestep:
            return Sidestep();
        case Mode::Explore:
            return Explore();
        }
    }

    // Stands still until the ears are clear, then picks a goal.
    void Settle() {
        if (InMode() < Frames(kSettleSeconds + kStandingListen)) {
            return;
        }
        if (refinePending && BandPlaceKnown() && Loudest() >= 0) {
            refinePending = false;
            const int loudest = Loudest();
            const int moved = band[static_cast<std::size_t>(loudest)].Refine(2.0);
            if (moved != 0) {
                for (LoopListener& voice : band) {
                    if (&voice != &band[static_cast<std::size_t>(loudest)]) {
                        voice.FollowPlace(band[static_cast<std::size_t>(loudest)]);
                    }
                }
                Note("the band plays " + std::to_string(moved) + " frames later than thought");
            }
        }
        const int next = ChooseGoal();
        if (next != kNoGoal) {
            if (next != goal) {
                goal = next;
                goalFrame = frame;
                Note(std::string("goal: ") + GoalName(goal));
            }
            StartMode(Mode::Face);
            return;
        }
        // Nothing heard: wait a moment longer when the band's place is still being sought.
        if (!BandPlaceKnown() && !BandComplete() && InMode() < Frames(6.0)) {
            return;
        }
        if (BandComplete() && InMode() < Frames(6.0)) {
            return;
        }
        goal = kNoGoal;
        StartMode(Mode::Explore);
        Turn(ExploreTurn({}));
    }

    const char* GoalName(int which) const {
        static std::string name;
        name = IsPlace(which) ? places[PlaceIndex(which)].listener.Name()
                              : "voice " + std::to_string(which + 1);
        return name.c_str();
    }

    // Turns towards the goal: towards the louder ear, in steps, until balanced.
    void Face() {
        const int settle = Frames(kSettleSeconds);
        if (InMode() < settle) {
            return;
        }
        const Heard heard = Hear(goal, kStandingListen);
        if (!heard.heard) {
            if (++misses >= 3) {
                Note(std::string("lost ") + GoalName(goal));
                // A landmark lost is left for a while: it is heard only now and then here.
                Reached();
                return StartMode(Mode::Settle);
            }
            modeFrame = frame - settle + Frames(0.3);
            return;
        }
        misses = 0;
        if (std::fabs(heard.side) < kAheadDegrees) {
            if (turnedTowards) {
                return StartMode(Mode::Walk);
            }
            if (probeTurn == 0.0) {
                // Balanced before any turn: ahead or behind. A turn to the left puts a sound
                // ahead on the right and a sound behind on the left.
                probeTurn = 30.0;
                Turn(probeTurn);
                modeFrame = frame;
                return;
            }
            return StartMode(Mode::Walk);
        }
        if (probeTurn != 0.0 && !turnedTowards) {
            turnedTowards = true;
            if (heard.side < 0) {
                // Ahead: turn back.
                Turn(-probeTurn + heard.side);
                modeFrame = frame;
                return;
            }
            // Behind.
            Turn(180.0 - probeTurn);
            modeFrame = frame;
            return;
        }
        turnedTowards = true;
        const double step = std::clamp(std::fabs(heard.side), 8.0, 60.0);
        Turn(heard.side > 0 ? step : -step);
        modeFrame = frame;
    }

    // Walks towards the goal, steering by ear.
    void Walk() {
        if (InMode() % Frames(0.5) != 0 || InMode() < Frames(kWalkingListen)) {
            return;
        }
        const Heard heard = Hear(goal, kWalkingListen);
        if (!heard.heard) {
            if (++misses >= 4) {
                Note(std::string("lost ") + GoalName(goal) + " while walking");
                Reached();
                return StartMode(Mode::Settle);
            }
            return;
        }
        misses = 0;
        walkPeakDb = std::max(walkPeakDb, heard.levelDb);
        walkLevels.push_back(heard.levelDb);
        fading = InMode() > Frames(4.0) && heard.levelDb < walkPeakDb - 5.0 ? fading + 1 : 0;
        if (fading >= 3) {
            Note(std::string("walked past ") + GoalName(goal));
            Reached();
            return StartMode(Mode::Settle);
        }
        if (VoiceHeardOnTheWay()) {
            return StartMode(Mode::Settle);
        }
        goalSide = heard.side;
        if (std::fabs(heard.side) > 50.0) {
            return StartMode(Mode::Settle);
        }
        if (std::fabs(heard.side) > 12.0) {
            Turn(0.5 * heard.side);
        }
        // Walking a long while with no rise in level: a wall is in the way.
        if (walkLevels.size() >= 16) {
            const auto recent = walkLevels.end() - 16;
            const double earlier = *std::max_element(recent, recent + 6);
            const double later = *std::max_element(walkLevels.end() - 6, walkLevels.end());
            if (later < earlier + 0.5 && walkPeakDb < -20.0) {
                walkLevels.clear();
                OnBump("no nearer in eight seconds");
            }
        }
        const double giveUp = IsPlace(goal) ? kLandmarkGiveUpSeconds : kGiveUpSeconds;
        const bool toStage = IsPlace(goal) && places[PlaceIndex(goal)].stage && BandComplete();
        if (frame - goalFrame > Frames(giveUp) && !toStage) {
            Note(std::string("gave up on ") + GoalName(goal) + " for now");
            if (IsPlace(goal)) {
                Reached();
            } else {
                shunnedUntil.resize(band.size(), 0);
                shunnedUntil[static_cast<std::size_t>(goal)] = frame + Frames(120.0);
            }
            goal = kNoGoal;
            StartMode(Mode::Settle);
        }
    }

    // The turn to explore by: the way that looks most promising in the walking memory (free of
    // walls met, not walked lately), a little against turning far; `along` are the ways along a
    // wall just met, looked at besides every twelfth of the circle.
    double ExploreTurn(const std::vector<double>& along) {
        std::vector<double> turns = along;
        for (int k = -5; k <= 6; ++k) {
            turns.push_back(30.0 * k);
        }
        // With the band complete, towards where the stage was heard.
        const std::optional<double> stage = BandComplete() ? TowardsStage() : std::nullopt;
        double best = 0.0, bestScore = -1e9;
        for (double turn : turns) {
            double score = memory.Promise(turn, frame) - std::fabs(turn) / kTurnCost +
                           std::uniform_real_distribution<double>(0.0, 1.0)(random);
            if (stage) {
                score -= std::fabs(Wrap(heading + turn - *stage)) / kStageCost;
            }
            if (score > bestScore) {
                bestScore = score;
                best = turn;
            }
        }
        return best;
    }

    // Steps back from a bump, then turns off along the wall. Where the remark came from tells
    // the wall's side; the turn that keeps the wall at the side follows it, choosing the way
    // round that is nearer the goal, or, exploring a wall met ahead, the one its walking memory
    // prefers; exploring, a wall met at the side is turned well away from. Without the wall's
    // bearing it turns a fixed angle.
    void BackOff() {
        if (InMode() < Frames(kBackOffSeconds)) {
            return;
        }
        Let(Key::Down);
        LocateWall();
        const int recent = static_cast<int>(std::count_if(
            bumps.begin(), bumps.end(), [&](int at) { return at > frame - Frames(20.0); }));
        const bool wallKnown = frame - wallSideFrame < Frames(3.0);
        // Along the wall: with it on the left, or on the right.
        const double wallLeft = Wrap(wallSide - 90.0 - kOffWall);
        const double wallRight = Wrap(wallSide + 90.0 + kOffWall);
        memory.WallAtStop(wallKnown ? wallSide : 0.0);
        // Where the walls met are, in the player's own bearings (degrees left of where it first
        // faced).
        wallsMet.push_back({frame, heading + (wallKnown ? wallSide : 0.0)});
        while (!wallsMet.empty() && wallsMet.front().first < frame - Frames(kCornerSeconds)) {
            wallsMet.pop_front();
        }
        // Several bumps in a short while: a corner or a dead end. Away from all of them.
        if (wallsMet.size() >= 3) {
            double x = 0.0, y = 0.0;
            for (const auto& met : wallsMet) {
                x += std::cos(met.second * kRadiansPerDegree);
                y += std::sin(met.second * kRadiansPerDegree);
            }
            const double away = std::atan2(-y, -x) / kRadiansPerDegree;
            wallsMet.clear();
            Note("cornered: away from the walls");
            StartMode(goal == kNoGoal ? Mode::Explore : Mode::Sidestep);
            Turn(Wrap(away - heading));
            return;
        }
        // Exploring, a wall met at the side is left well behind, across the street: the
        // remark's bearing tells the wall's side better than its angle, and a turn that only
        // just leaves the wall meets it again a few steps on.
        if (goal == kNoGoal && wallKnown && std::fabs(wallSide) >= kFrontWall) {
            StartMode(Mode::Explore);
            Turn(wallSide > 0.0 ? -kOffSideWall : kOffSideWall);
            return;
        }
        if (goal == kNoGoal) {
            StartMode(Mode::Explore);
            Turn(ExploreTurn(wallKnown ? std::vector<double>{wallLeft, wallRight}
                                       : std::vector<double>{}));
            return;
        }
        double turn = 0.0;
        if (wallKnown && recent < 4) {
            turn = std::fabs(Wrap(wallLeft - goalSide)) < std::fabs(Wrap(wallRight - goalSide))
                       ? wallLeft
                       : wallRight;
        } else {
            double side = goalSide >= 0.0 ? 1.0 : -1.0;
            if (recent >= 4) {
                side = -side;
            }
            turn = side * (recent >= 2 ? 100.0 : 65.0);
        }
        StartMode(Mode::Sidestep);
        Turn(turn);
    }

    void Sidestep() {
        if (!IsHeld(Key::Up)) {
            Press(Key::Up);
        }
        if (InMode() < Frames(3.0)) {
            return;
        }
        StartMode(Mode::Settle);
    }

    void Explore() {
        if (!IsHeld(Key::Up)) {
            Press(Key::Up);
        }
        if (InMode() % Frames(0.5) == 0 && InMode() >= Frames(kWalkingListen)) {
            const int next = ChooseGoal();
            if (next != kNoGoal) {
                return StartMode(Mode::Settle);
            }
        }
        if (InMode() >= legFrames) {
            StartMode(Mode::Settle);
        }
    }

    // --- The phases before play.

    void BeforePlay() {
        switch (phase) {
        case Phase::WaitForTown:
            return;
        case Phase::Title:
            // Enter counts only once the ready prompt has ended.
            if (frame > titleEndsFrame + Frames(0.3) && frame >= nextEnterFrame) {
                Tap(Key::Enter);
                nextEnterFrame = frame + Frames(2.5);
            }
            return;
        case Phase::Briefing:
            if (frame > briefingEndsFrame + Frames(0.3) && frame >= nextCountFrame) {
                Tap(Key::F2);
                countAskedFrame = frame;
                nextCountFrame = frame + Frames(4.0);
                phase = Phase::Counting;
            }
            return;
        case Phase::Counting:
            if (bandSize > 0) {
                phase = Phase::Playing;
                StartMode(Mode::Settle);
                return;
            }
            if (frame >= nextCountFrame) {
                phase = Phase::Briefing;
            }
            return;
        default:
            return;
        }
    }

    std::vector<KeyChange> Step(const std::vector<std::int16_t>& interleaved) {
        out.clear();
        for (Key key : tapped) {
            out.push_back({key, false});
        }
        tapped.clear();
        ++frame;
        HearFrame(interleaved);
        if (phase == Phase::Playing) {
            Play();
        } else if (phase < Phase::Playing) {
            BeforePlay();
        }
        return out;
    }

    // What it knows and hears.
    std::mt19937 random;
    fs::path wavFolder;
    EarHistory ears{8.0};
    EarSpectra spectra;
    std::unique_ptr<PromptSpotter> spotter;
    std::vector<LoopListener> band;
    std::vector<Place> places;
    struct StageSighting {
        double x, y;    // in the walking memory
        double bearing; // the way it was heard (own degrees)
        double levelDb;
    };
    std::optional<StageSighting> stageSighting;
    WalkMemory memory;
    std::vector<KnownSound> remarks;
    std::optional<PromptHeard> wallRemark; // a remark whose bearing is still to be taken
    double wallSide = 0.0;                 // where the last wall touched was, degrees left
    int wallSideFrame = -100000;

    // Its keys and its sense of its own turns.
    std::vector<KeyChange> out;
    std::vector<Key> held;
    std::vector<Key> tapped;
    int frame = 0;
    double heading = 0.0; // degrees turned to the left since the start
    int turnFrames = 0;
    bool turnLeft = false;
    int brakeFrames = 0;
    Key brakeKey = Key::Down;

    // The game's course.
    Phase phase = Phase::WaitForTown;
    int titleEndsFrame = 0;
    int nextEnterFrame = 0;
    int briefingEndsFrame = 0;
    int nextCountFrame = 0;
    int quietUntilFrame = 0;
    int countAskedFrame = -100000;

    // The band.
    int bandSize = -1;
    std::vector<bool> collected;
    std::vector<int> shunnedUntil;
    int seekVoice = -1;
    int nextSeekFrame = 0;
    int seeks = 0;
    std::optional<std::int64_t> bandStart; // the frame the band began to play
    bool refinePending = false;
    bool placeConfirmed = false;
    int confirmBy = 0;

    // What it is doing.
    Mode mode = Mode::Settle;
    int modeFrame = 0;
    int goal = kNoGoal;
    int goalFrame = 0;
    int misses = 0;
    bool turnedTowards = false;
    double probeTurn = 0.0;
    double walkPeakDb = -1e9;
    int fading = 0;
    std::vector<double> walkLevels;
    int legFrames = 0;
    std::deque<int> bumps;
    std::deque<std::pair<int, double>> wallsMet; // frame, bearing of the wall (own degrees)
    int bumpQuietFrame = 0;
    std::int64_t lastBumpOnset = -kEarRateHz * 10;
    double goalSide = 0.0; // where the goal was last heard while walking, degrees left

    std::vector<std::string> diary;
    std::unique_ptr<StepSpotter> stepSpotter;
    std::int64_t lastStepOnset = 0;
    std::int64_t upSince = 0;
};

EarPlayer::EarPlayer(const std::string& dataFolder, unsigned randomSeed)
    : impl_(std::make_unique<Impl>(dataFolder, randomSeed)) {}

EarPlayer::~EarPlayer() = default;

std::vector<KeyChange> EarPlayer::Hear(const std::vector<std::int16_t>& interleaved) {
    return impl_->Step(interleaved);
}

bool EarPlayer::Won() const {
    return impl_->phase == Phase::Won;
}

bool EarPlayer::Lost() const {
    return impl_->phase == Phase::Lost;
}

const std::vector<std::string>& EarPlayer::Diary() const {
    return impl_->diary;
}

GameReport PlayByEar(EarGame& game, unsigned playerSeed) {
    EarPlayer player(game.InstallFolder(), playerSeed);
    // The counted half hour: the count of seconds left stops falling at 1.
    constexpr int kLastSecond = 1;
    // The referee ends the game once the band stands on the stage (the finale has begun): what
    // follows does not change the result.
    while (game.Frame() && !player.Won() && !player.Lost() && !game.Report().onStage) {
        for (const KeyChange& change : player.Hear(game.Heard())) {
            if (change.down) {
                game.Press(change.key);
            } else {
                game.Release(change.key);
            }
        }
        if (game.Report().secondsLeft <= kLastSecond) {
            break;
        }
    }
    // A few seconds more, so that a finale begun is seen through.
    for (int frame = 0; frame < 100 && game.Frame(); ++frame) {
    }
    GameReport report = game.Report();
    const std::vector<std::string>& diary = player.Diary();
    for (const std::string& line : diary) {
        report.note += line + " | ";
    }
    return report;
}

} // namespace earplayer
