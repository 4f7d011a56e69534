#pragma once
// Dialog templates: what a dialog resource holds (number, caption, size and font, and its
// controls with number, kind, text and box), and the conversion of a template's dialog units to
// window pixels. The templates themselves are data in resources/.
//
// Thread safety: templates are constant data; the conversion is a pure function.

#include <cstdint>
#include <span>

namespace platform::dialog {

// The number that a control without a number of its own carries (labels, group boxes).
constexpr int kStaticControl = -1;

enum class ControlKind {
    Label,         // static text, left-aligned
    GroupBox,      // a frame with its text in the top-left corner
    Button,        // push button
    DefaultButton, // push button that Enter presses
    CheckBox,      // toggles itself when clicked
    RadioButton,   // checks itself when clicked and unchecks the radio buttons of its run
    Edit,          // one line of text
    DropDownList,  // a closed list; the box's height is that of the list when it is open
    Trackbar,      // a horizontal slider, positions 0 to 100
};

// Control style bits.
constexpr std::uint32_t kTicksBothSides = 0x1; // trackbar: a tick at every position, both sides

// A box in dialog units: x and y of the top-left corner, width and height.
struct UnitBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct ControlTemplate {
    int id = kStaticControl;
    ControlKind kind = ControlKind::Label;
    const char* text = "";
    UnitBox box;
    std::uint32_t style = 0;
};

struct DialogTemplate {
    int resourceId = 0;
    const char* caption = "";
    int width = 0; // dialog units
    int height = 0;
    int fontPoints = 8;
    const char* fontName = "MS Sans Serif";
    std::span<const ControlTemplate> controls;
};

// A box in window pixels.
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Horizontal dialog units are a quarter of the font's average character width, vertical ones an
// eighth of its height. For 8-point text at 96 dots per inch these are 6 and 13 pixels.
constexpr int kBaseUnitXPixels = 6;
constexpr int kBaseUnitYPixels = 13;

// Dialog units to pixels, rounded to the nearest pixel.
constexpr int UnitsToPixelsX(int units) {
    return (units * kBaseUnitXPixels + (units >= 0 ? 2 : -2)) / 4;
}
constexpr int UnitsToPixelsY(int units) {
    return (units * kBaseUnitYPixels + (units >= 0 ? 4 : -4)) / 8;
}
constexpr PixelBox ToPixels(const UnitBox& box) {
    return {UnitsToPixelsX(box.x), UnitsToPixelsY(box.y), UnitsToPixelsX(box.width),
            UnitsToPixelsY(box.height)};
}
static_assert(UnitsToPixelsX(4) == kBaseUnitXPixels && UnitsToPixelsY(8) == kBaseUnitYPixels,
              "four horizontal and eight vertical units make one base unit");

// The height of a drop-down list's closed field, in dialog units, whatever its open height.
constexpr int kDropDownFieldUnits = 13;

} // namespace platform::dialog
