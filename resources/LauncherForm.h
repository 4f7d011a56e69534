#pragma once
// The launcher's form resource "TFORM1": the properties of the form and its components as the
// form is streamed in when it is created. Colours are RGB; font heights are character heights in
// pixels; the label's font is DejaVu Sans in place of the form designer's MS Sans Serif.

#include <cstdint>

namespace resources {

struct FormColor {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

struct LauncherFormResource {
    const char* name;
    // Form1: borderless, centred on the screen (its left and top do not count).
    const char* caption;
    int clientWidth;
    int clientHeight;
    FormColor color;
    // Label1.
    int labelLeft, labelTop, labelWidth, labelHeight;
    const char* labelCaption;
    FormColor labelColor;
    FormColor labelFontColor;
    int labelFontHeightPx;
    bool labelBold;
    // MediaPlayer1: opens fileName (relative to the current folder) when the form is loaded.
    int playerLeft, playerTop, playerWidth, playerHeight;
    const char* playerFileName;
    bool playerAutoOpen;
    // Timer1 and Timer2, enabled from creation.
    std::uint32_t timer1IntervalMs;
    std::uint32_t timer2IntervalMs;
};

extern const LauncherFormResource kTForm1;

} // namespace resources
