/*
 * Builds the form from the constants in resources::kTForm1 and lets two timers drive it: one swaps
 * the label for the video, the other ends playback, starts the next program and closes the form.
 * Each handler disables its own timer, so each stage runs once. RunLauncher owns the form,
 * publishes it through Form1 while Application::Run works, and turns the outcome into the exit
 * code.
 */
#include "launcher/Unit1.h"

#include "platform/system/Shell.h"
#include "resources/LauncherForm.h"
#include "resources/StartWord.h"

#include <exception>

namespace {

namespace pf = platform::form;

pf::Color ColorOf(const resources::FormColor& color) {
    return pf::Color{color.red, color.green, color.blue};
}

// The width the player takes when the video starts.
constexpr int kPlayingWidth = 320;

} // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1(std::unique_ptr<platform::media::AudioSink> sink)
    : MediaPlayer1(*this, std::move(sink)) {
    const resources::LauncherFormResource& resource = resources::kTForm1;
    caption = resource.caption;
    clientWidth = resource.clientWidth;
    clientHeight = resource.clientHeight;
    color = ColorOf(resource.color);

    MediaPlayer1.bounds = pf::Rect{resource.playerLeft, resource.playerTop, resource.playerWidth,
                                   resource.playerHeight};
    MediaPlayer1.fileName = resource.playerFileName;

    Timer1.SetInterval(resource.timer1IntervalMs);
    // The callback captures this, so the form must stay at one address while its timers can fire;
    // RunLauncher keeps it on the heap.
    Timer1.onTimer = [this] { Button1Click(&Timer1); };
    AddTimer(&Timer1);

    Label1.bounds =
        pf::Rect{resource.labelLeft, resource.labelTop, resource.labelWidth, resource.labelHeight};
    Label1.caption = resource.labelCaption;
    Label1.color = ColorOf(resource.labelColor);
    Label1.fontColor = ColorOf(resource.labelFontColor);
    Label1.fontHeightPx = resource.labelFontHeightPx;
    Label1.bold = resource.labelBold;
    AddLabel(&Label1);

    Timer2.SetInterval(resource.timer2IntervalMs);
    Timer2.onTimer = [this] { Button2Click(&Timer2); };
    AddTimer(&Timer2);

    // Loading the form: the player opens its file, then the timers start counting.
    if (resource.playerAutoOpen) {
        MediaPlayer1.Open();
    }
    // Enabled last: an exception from Open leaves the constructor before either timer runs.
    Timer1.SetEnabled(true);
    Timer2.SetEnabled(true);
}

void TForm1::Button1Click(pf::Timer*) {
    Label1.visible = false;
    Timer1.SetEnabled(false);
    // Only the width changes; left, top and height stay as the resource set them.
    MediaPlayer1.bounds.width = kPlayingWidth;
    MediaPlayer1.Play();
}

void TForm1::Button2Click(pf::Timer*) {
    MediaPlayer1.Stop();
    MediaPlayer1.Close();
    Timer2.SetEnabled(false);
    // The game core is not waited for, and whether it started is not looked at: the launcher
    // ends either way.
    const std::string folder = platform::system::InstallFolder();
    platform::system::StartProgram(folder + "/umvcore", {kStartWord}, folder);
    Close();
}

int RunLauncher(pf::Application& application, std::unique_ptr<platform::media::AudioSink> sink) {
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(std::move(sink));
    } catch (const std::exception& error) {
        application.ShowException(error.what());
        return 1;
    }
    // Set only after construction succeeds, so code running inside the constructor still sees
    // null.
    Form1 = form.get();
    const bool ran = application.Run(*form);
    // Cleared while the form still exists; the unique_ptr destroys it on return.
    Form1 = nullptr;
    return ran ? 0 : 1;
}
