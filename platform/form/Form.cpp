/*
 * Runs the main form's loop against a Display and the system clock. A pass of Application::Run
 * takes window events, fires due timers, calls tickers, draws if needed and sleeps until the
 * nearest deadline. Handlers change the form's labels and picture directly; the loop finds out by
 * comparing a fresh Look with the one last drawn.
 */
#include "platform/form/Form.h"

#include "platform/form/Display.h"
#include "platform/system/Clock.h"
#include "platform/system/Log.h"

#include <algorithm>
#include <exception>
#include <tuple>

namespace platform::form {
namespace {

// What decides how the form looks; the loop draws again only when it changes.
struct Look {
    std::vector<std::tuple<bool, std::string, Rect>> labels;
    const Picture* picture = nullptr;
    // Pixels changed in place show up in the comparison only through this number, since the
    // pointer stays the same.
    std::uint64_t pictureSerial = 0;
    Rect pictureArea;
    bool operator==(const Look&) const = default;
};

Look LookOf(const Form& form) {
    Look look;
    for (const Label* label : form.Labels()) {
        look.labels.emplace_back(label->visible, label->caption, label->bounds);
    }
    look.picture = form.ShownPicture();
    look.pictureSerial = look.picture != nullptr ? look.picture->serial : 0;
    look.pictureArea = form.PictureArea();
    return look;
}

} // namespace

// Right and bottom edges are exclusive, so rectangles that only touch give an empty result. For
// {0, 0, 10, 10} and {5, 5, 10, 10} the edges are 5, 5, 10, 10 and the answer is {5, 5, 5, 5}.
Rect Intersect(const Rect& a, const Rect& b) {
    const int left = std::max(a.left, b.left);
    const int top = std::max(a.top, b.top);
    const int right = std::min(a.left + a.width, b.left + b.width);
    const int bottom = std::min(a.top + a.height, b.top + b.height);
    if (right <= left || bottom <= top) {
        return Rect{left, top, 0, 0};
    }
    return Rect{left, top, right - left, bottom - top};
}

// Restarts the count, even for a timer that is running.
void Timer::SetInterval(std::uint32_t intervalMs) {
    intervalMs_ = intervalMs;
    startedMs_ = system::NowMs();
}

void Timer::SetEnabled(bool enabled) {
    if (enabled && !enabled_) {
        startedMs_ = system::NowMs();
    }
    enabled_ = enabled;
}

std::uint32_t Timer::MsUntilDue(std::uint32_t nowMs) const {
    // Unsigned subtraction carries over the clock's wrap at 2^32: started at 4294967290 and asked
    // at 10, elapsed is 16.
    const std::uint32_t elapsedMs = nowMs - startedMs_;
    return elapsedMs >= intervalMs_ ? 0 : intervalMs_ - elapsedMs;
}

void Timer::FireIfDue(std::uint32_t nowMs) {
    // An interval of 0 never fires, as a window timer of no interval does not.
    if (!enabled_ || intervalMs_ == 0 || MsUntilDue(nowMs) != 0) {
        return;
    }
    // The new count starts before the handler runs, so what the handler sets on its own timer
    // stands. Missed intervals are not made up: with interval 1000 and start 0, a pass at 3500
    // fires once and the next is due at 4500.
    startedMs_ = nowMs;
    if (onTimer) {
        onTimer();
    }
}

void Form::AddTicker(Ticker* ticker) {
    if (std::find(tickers_.begin(), tickers_.end(), ticker) == tickers_.end()) {
        tickers_.push_back(ticker);
    }
}

void Form::RemoveTicker(Ticker* ticker) {
    tickers_.erase(std::remove(tickers_.begin(), tickers_.end(), ticker), tickers_.end());
}

void Form::ShowPicture(const Picture* picture, const Rect& area) {
    picture_ = picture;
    pictureArea_ = area;
}

void Form::HidePicture() {
    picture_ = nullptr;
    pictureArea_ = Rect{};
}

bool Application::Run(Form& mainForm) {
    if (!display_.Open(mainForm)) {
        return false;
    }
    Look shown;
    bool drawn = false;
    while (!mainForm.Closing()) {
        bool needsDrawing = false;
        if (display_.TakeEvents(&needsDrawing)) {
            mainForm.Close();
            break;
        }
        const std::uint32_t nowMs = system::NowMs();
        // Handlers may add or remove timers and tickers: walk copies.
        const std::vector<Timer*> timers = mainForm.Timers();
        // An error out of a handler is shown and the loop goes on, as nothing else catches it.
        for (Timer* timer : timers) {
            try {
                timer->FireIfDue(nowMs);
            } catch (const std::exception& error) {
                ShowException(error.what());
            }
        }
        if (mainForm.Closing()) {
            break;
        }
        std::uint32_t waitMs = kLoopPollMs;
        const std::vector<Ticker*> tickers = mainForm.Tickers();
        for (Ticker* ticker : tickers) {
            try {
                waitMs = std::min(waitMs, ticker->Tick(nowMs));
            } catch (const std::exception& error) {
                ShowException(error.what());
            }
        }
        Look look = LookOf(mainForm);
        // The drawn flag forces the first drawing even if the form's Look equals an empty one.
        if (!drawn || needsDrawing || !(look == shown)) {
            display_.Present(mainForm);
            shown = std::move(look);
            drawn = true;
        }
        // Walks the form's present list, not the copy, so timers added by handlers count too.
        // Interval 0 is skipped, as its wait of 0 would keep the loop from sleeping.
        for (const Timer* timer : mainForm.Timers()) {
            if (timer->Enabled() && timer->Interval() != 0) {
                waitMs = std::min(waitMs, timer->MsUntilDue(nowMs));
            }
        }
        system::SleepMs(waitMs);
    }
    display_.Close();
    return true;
}

void Application::ShowException(const std::string& text) {
    system::Log(system::LogLevel::kError, system::LogCategory::kMessageBox, "Application Error: %s",
                text.c_str());
    display_.ShowErrorBox("Application Error", text);
}

} // namespace platform::form
