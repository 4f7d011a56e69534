#pragma once
// The test display: keeps, for every time the form was drawn, the clock's time and what could be
// seen, and every error box; draws nothing.
//
// Thread safety: the program's one thread.

#include "platform/form/Display.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::form {

// One drawing of the form.
struct Drawing {
    std::uint32_t atMs = 0;
    std::vector<std::string> labels; // captions of the visible labels
    bool picture = false;
    Rect pictureArea;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::uint64_t pictureHash = 0; // of the picture's pixels; 0 without a picture
};

class RecordingDisplay final : public Display {
public:
    bool Open(const Form& form) override;
    void Present(const Form& form) override;
    bool TakeEvents(bool* needsDrawing) override;
    void Close() override { closed_ = true; }
    void ShowErrorBox(const std::string& caption, const std::string& text) override {
        boxes_.emplace_back(caption, text);
    }

    // A test's levers: the window cannot be made; the user closes the window at this time.
    void FailOpen() { failOpen_ = true; }
    void CloseWindowAt(std::uint32_t atMs) {
        closeAtMs_ = atMs;
        closeArmed_ = true;
    }

    bool Opened() const { return opened_; }
    bool Closed() const { return closed_; }
    int WindowWidth() const { return windowWidth_; }
    int WindowHeight() const { return windowHeight_; }
    const std::vector<Drawing>& Drawings() const { return drawings_; }
    const std::vector<std::pair<std::string, std::string>>& Boxes() const { return boxes_; }

private:
    bool failOpen_ = false;
    bool closeArmed_ = false;
    std::uint32_t closeAtMs_ = 0;
    bool opened_ = false;
    bool closed_ = false;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    std::vector<Drawing> drawings_;
    std::vector<std::pair<std::string, std::string>> boxes_;
};

} // namespace platform::form
