#pragma once
// The form layer of the launcher: a borderless form centred on the screen with a label on it,
// timers that call their handler every interval while enabled, a place where a picture (a video
// frame) is shown, and the application object that shows the main form and runs its loop until
// the form closes.
//
// Sections: colours and pictures; label; timer; form; application.
//
// Time comes from the system layer's clock (platform/system/Clock.h): the real clock in the
// program, a VirtualClock in tests, which then run the whole loop in virtual time. What the form
// looks like goes to a Display (platform/form/Display.h): SDL2 in the program, a recording
// display in tests.
//
// Thread safety: none. Every object belongs to the program's one thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::form {

// --- Colours and pictures -----------------------------------------------------------------------

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Color&) const = default;
};
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{255, 255, 255};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// The part of a that lies inside b; empty (zero size) when they do not meet.
Rect Intersect(const Rect& a, const Rect& b);

// A picture in packed RGB, 3 bytes a pixel, rows of width * 3 bytes. `serial` changes whenever
// the contents change, so a display uploads it only then.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint64_t serial = 0;
};

// --- Label --------------------------------------------------------------------------------------

// Text on a filled rectangle, drawn left-aligned from the label's top left corner.
struct Label {
    Rect bounds;
    std::string caption;
    Color color = kBlack;     // the rectangle
    Color fontColor = kBlack; // the text
    int fontHeightPx = 11;    // the character height (em size) in pixels
    bool bold = false;
    bool visible = true;
};

// --- Timer --------------------------------------------------------------------------------------

// Calls onTimer every intervalMs while enabled, counted from the moment it was last enabled (or
// fired). Enabling an enabled timer changes nothing; a handler may disable its own timer.
class Timer {
public:
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void SetInterval(std::uint32_t intervalMs);
    std::uint32_t Interval() const { return intervalMs_; }
    // Enabling starts the count at the installed clock's present time.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    std::function<void()> onTimer;

    // The loop's side: milliseconds until the timer is due at nowMs (0 when due); calls the
    // handler when due and starts the next count.
    std::uint32_t MsUntilDue(std::uint32_t nowMs) const;
    void FireIfDue(std::uint32_t nowMs);

private:
    std::uint32_t intervalMs_ = 1000;
    bool enabled_ = false;
    std::uint32_t startedMs_ = 0;
};

// --- Form ---------------------------------------------------------------------------------------

// Something on the form that needs the loop's time (a playing video). Tick answers how many
// milliseconds may pass before it wants the next call.
class Ticker {
public:
    virtual ~Ticker() = default;
    virtual std::uint32_t Tick(std::uint32_t nowMs) = 0;
};

class Form {
public:
    Form() = default;
    virtual ~Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Properties, set before the application shows the form.
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    Color color = kBlack;

    // The form draws these labels and runs these timers; it does not own them.
    void AddLabel(Label* label) { labels_.push_back(label); }
    void AddTimer(Timer* timer) { timers_.push_back(timer); }
    void AddTicker(Ticker* ticker);
    void RemoveTicker(Ticker* ticker);

    // Shows the picture scaled into area (form coordinates) until HidePicture; the picture is the
    // caller's and must live until then. Call again after changing it.
    void ShowPicture(const Picture* picture, const Rect& area);
    void HidePicture();
    const Picture* ShownPicture() const { return picture_; }
    const Rect& PictureArea() const { return pictureArea_; }

    // Asks the application to close the form at the end of this pass of its loop.
    void Close() { closing_ = true; }
    bool Closing() const { return closing_; }

    const std::vector<Label*>& Labels() const { return labels_; }
    const std::vector<Timer*>& Timers() const { return timers_; }
    const std::vector<Ticker*>& Tickers() const { return tickers_; }

private:
    std::vector<Label*> labels_;
    std::vector<Timer*> timers_;
    std::vector<Ticker*> tickers_;
    const Picture* picture_ = nullptr;
    Rect pictureArea_;
    bool closing_ = false;
};

// --- Application --------------------------------------------------------------------------------

class Display;

class Application {
public:
    explicit Application(Display& display) : display_(display) {}
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Shows the main form as a borderless window of its client size in the centre of the screen
    // and runs the loop (closing requests, timers, tickers, drawing) until the form closes or
    // the window is closed. Answers false when the window could not be made.
    bool Run(Form& mainForm);
    // The handling of an error that nothing else caught: a box titled "Application Error"
    // holding the text (also written to the standard error stream).
    void ShowException(const std::string& text);

private:
    Display& display_;
};

// The longest the loop sleeps between two looks at the window's events, in milliseconds.
inline constexpr std::uint32_t kLoopPollMs = 10;

} // namespace platform::form
