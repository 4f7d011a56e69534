#pragma once
// The launcher's form: a label for four seconds, then the intro video until twelve seconds
// after the start, when the video stops, the game core starts with the start word in the
// install folder and the launcher ends.

#include "platform/form/Form.h"
#include "platform/media/MediaPlayer.h"

#include <memory>

class TForm1 : public platform::form::Form {
public:
    // Streams in the form resource and, as the player opens its file when the form is loaded,
    // opens the video; throws platform::media::MediaError when it cannot. The sound goes to
    // `sink` (SDL audio when null).
    explicit TForm1(std::unique_ptr<platform::media::AudioSink> sink = nullptr);

    // Timer1's handler: the label goes and the video plays.
    void Button1Click(platform::form::Timer* sender);
    // Timer2's handler: the video stops, the game core starts, the form closes.
    void Button2Click(platform::form::Timer* sender);

    platform::media::MediaPlayer MediaPlayer1;
    platform::form::Timer Timer1;
    platform::form::Label Label1;
    platform::form::Timer Timer2;
};

// The form while the launcher runs; null before and after.
extern TForm1* Form1;

// The program's main block on the given application: creates Form1 and runs it until it closes.
// An error while the form is created is shown by the application ("Application Error") and
// ends the launcher at once. Answers the exit code.
int RunLauncher(platform::form::Application& application,
                std::unique_ptr<platform::media::AudioSink> sink = nullptr);
