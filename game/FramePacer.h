#pragma once
// The pace of the idle events while the game's window is in front.
//
// The message loop sends an idle event whenever no message waits, and every idle event draws and
// shows a frame. Where showing a frame waits for the display's next refresh (vertical sync), that
// wait sets the pace and the loop needs no other. Where it does not (Xvfb, a software renderer, a
// driver that refuses the swap interval), frames would follow one another as fast as the renderer
// goes, for nothing the player can hear or see: the pacer then lets an idle event come at most 60
// times a second, and the loop waits for the next message or the frame's due time in between, so
// a key still reaches the game at once. Every rule of play is timed by the clock, not by frames.
//
// Whether showing waits is measured, not assumed: while the driver has taken the swap interval,
// the pacer looks at the time between the frames that came as fast as the loop let them. When the
// middle one of a run of them is shorter than three quarters of the display's refresh period (of
// 60 Hz when the display does not tell), showing did not wait for the display, and the pacer paces
// from then on. A driver that refused the swap interval is paced from the first frame.
//
// Thread safety: the window thread's, like the message loop that owns it.

#include <array>
#include <cstdint>

class FramePacer {
public:
    // The step between idle events that the pacer keeps, in thirds of a millisecond (in which
    // a 60th of a second is whole, so that the steps never drift), and in milliseconds.
    static constexpr std::uint64_t kStepThirdsMs = 50;
    static constexpr double kFramePeriodMs = kStepThirdsMs / 3.0;
    // Frames in a run that the pacer measures.
    static constexpr int kMeasuredFrames = 15;

    // swapIntervalTaken: the driver took the swap interval of one, so showing may wait for the
    // display. refreshPeriodMs: the display's refresh period, 0 when it is not known.
    FramePacer(bool swapIntervalTaken, double refreshPeriodMs);

    // Whether the pacer paces the frames (showing a frame does not wait for the display).
    bool Pacing() const { return pacing_; }
    // Milliseconds of the message clock from nowMs until the next idle event is due; 0 when it
    // is due.
    std::uint32_t MsUntilDue(std::uint64_t nowMs) const;
    // Tells the pacer that an idle event begins at nowMs (milliseconds of the message clock).
    void FrameBegins(std::uint64_t nowMs);

private:
    void Measure(std::uint64_t nowMs);

    bool pacing_;
    // Frames that showing did not hold back come closer together than this.
    double fastFrameMs_;
    // The due time of the next idle event while pacing, in thirds of a millisecond of the
    // message clock.
    // The due times keep a steady step, so a frame that wakes a little late does not push the
    // next one back; a frame later than a whole step starts the steps again from its own time,
    // so a long frame (a loading step) is not followed by a burst of frames.
    std::uint64_t dueThirdsMs_ = 0;
    bool started_ = false;
    std::uint64_t lastFrameMs_ = 0;
    std::array<double, kMeasuredFrames> measuredMs_{};
    int measured_ = 0;
};
