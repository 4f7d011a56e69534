#pragma once
// Test videos made with ffmpeg from its built-in test picture (which moves from frame to frame)
// and a sine tone, so tests of the media player and the launcher need no data files.

#include "platform/system/Shell.h"

#include <string>
#include <sys/wait.h>
#include <vector>

namespace mediatest {

struct VideoSpec {
    int width = 160;
    int height = 120;
    int framesPerSecond = 25;
    int seconds = 10;
    bool picture = true;
    bool sound = true;
    const char* format = "mpeg"; // ffmpeg's container name
    const char* soundCodec = "mp2";
    const char* videoCodec = "mpeg1video";
};

// Runs a program to its end; true when it exited with 0.
inline bool RunToEnd(const std::string& program, const std::vector<std::string>& arguments) {
    platform::system::SpawnShell shell;
    const pid_t child = shell.Start({program, arguments, {}});
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Makes the video file; true when ffmpeg made it.
inline bool MakeVideo(const std::string& path, const VideoSpec& spec = {}) {
    const std::string seconds = std::to_string(spec.seconds);
    std::vector<std::string> arguments = {"-v", "error", "-y", "-nostdin"};
    if (spec.picture) {
        arguments.insert(
            arguments.end(),
            {"-f", "lavfi", "-i",
             "testsrc=size=" + std::to_string(spec.width) + "x" + std::to_string(spec.height) +
                 ":rate=" + std::to_string(spec.framesPerSecond) + ":duration=" + seconds});
    }
    if (spec.sound) {
        arguments.insert(
            arguments.end(),
            {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + seconds});
    }
    if (spec.picture) {
        arguments.insert(arguments.end(), {"-c:v", spec.videoCodec, "-q:v", "6"});
    }
    if (spec.sound) {
        arguments.insert(arguments.end(), {"-c:a", spec.soundCodec});
    }
    arguments.insert(arguments.end(), {"-f", spec.format, path});
    return RunToEnd("ffmpeg", arguments);
}

} // namespace mediatest
