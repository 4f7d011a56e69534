/*
 * Shows the dialogs in FLTK windows on X11 and turns what the user does in them into the dialog
 * layer's User calls. Create builds one window with a widget for each control and links both
 * sides: the dialog's native pointers lead to the widgets, and the callbacks' data leads back to
 * the dialog. State then flows two ways: widget callbacks report actions through UserClick,
 * UserSelect, UserType and UserSlide, while Update and Focus push the dialog's own state into the
 * widgets. Show, Update and Focus work on what Create stored, until Destroy clears it. The wait
 * cursor alone goes through SDL.
 */
#include "platform/dialog/FltkBackend.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace platform::dialog {
namespace {

// 8-point text at 96 dots per inch.
constexpr int kTextPixels = 11;
// A label box of at least this height (dialog units) holds more than one line.
constexpr int kWrappedLabelUnits = 16;

// A control's widget and what its callbacks need.
struct NativeControl {
    DialogObject* dialog = nullptr;
    int id = 0;
    // Owned by the dialog window, which deletes its child widgets along with itself.
    Fl_Widget* widget = nullptr;
    // The menu entries point into these strings, so both vectors are rebuilt together in
    // ApplyItems and must outlive the Fl_Choice that reads them.
    std::vector<std::string> itemLabels; // drop-down list items, escaped for FLTK's menus
    std::vector<Fl_Menu_Item> menu;      // ends in an empty item
};

class DialogWindow;

// What a dialog's native pointer leads to. Each control sits in its own unique_ptr because widget
// callbacks and ControlState hold its address, which must not move when the vector grows. The
// window is a plain pointer that Destroy deletes.
struct NativeDialog {
    DialogWindow* window = nullptr;
    std::vector<std::unique_ptr<NativeControl>> controls;
};

// The window sends Enter to the dialog; its callback (the close box, Esc) sends kIdCancel.
class DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(DialogObject* dialog, int width, int height, const char* caption)
        : Fl_Double_Window(width, height, caption), dialog_(dialog) {}

    int handle(int event) override {
        // FLTK offers a key to the focused widget first and sends it round as a shortcut only when
        // nobody took it, so a widget that uses Enter itself keeps it. Anything else goes to the
        // base class.
        if (event == FL_SHORTCUT &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            UserEnter(dialog_);
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }

private:
    DialogObject* dialog_;
};

// A frame with its text in the top-left corner, breaking the frame's top line.
class GroupFrame : public Fl_Widget {
public:
    GroupFrame(int x, int y, int w, int h, const char* text) : Fl_Widget(x, y, w, h, text) {}

    // The frame starts half a text line below the widget's top so that its upper edge runs through
    // the middle of the text: with a text height of 14, it begins 7 pixels down and is 7 pixels
    // shorter than the widget.
    void draw() override {
        fl_font(labelfont(), labelsize());
        const int textHeight = fl_height();
        const int top = y() + textHeight / 2;
        draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - textHeight / 2, color());
        const char* text = label();
        if (text == nullptr || text[0] == '\0') {
            return;
        }
        const int textWidth = static_cast<int>(fl_width(text));
        // Paints the parent's background over the frame line to make the gap. The patch starts 2
        // pixels before the text and ends 2 pixels after it.
        fl_color(parent() != nullptr ? parent()->color() : FL_BACKGROUND_COLOR);
        fl_rectf(x() + 6, y(), textWidth + 4, textHeight);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(text, x() + 8, y() + textHeight - fl_descent());
    }
};

// A push button; the default one carries a dark outline.
class PushButton : public Fl_Button {
public:
    PushButton(int x, int y, int w, int h, const char* text, bool isDefault)
        : Fl_Button(x, y, w, h, text), default_(isDefault) {}

    void draw() override {
        // The base class draws first; otherwise its box would cover the outline.
        Fl_Button::draw();
        if (default_) {
            fl_color(FL_BLACK);
            fl_rect(x(), y(), w(), h());
        }
    }

private:
    bool default_;
};

// A horizontal trackbar 0 to 100: a channel across the middle with the thumb on it and, when
// asked, a tick at every position above and below.
class Trackbar : public Fl_Slider {
public:
    // Whole steps from 0 to 100 match the range of positions the dialog layer keeps. The thumb
    // takes 8 percent of the slider's length.
    Trackbar(int x, int y, int w, int h, bool ticks) : Fl_Slider(x, y, w, h), ticks_(ticks) {
        type(FL_HOR_NICE_SLIDER);
        bounds(0, 100);
        step(1);
        slider_size(0.08);
        box(FL_FLAT_BOX);
    }

    void draw() override {
        draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
        // The slider itself takes the middle half of the height and leaves a quarter above and
        // below for the ticks. With a height of 24, the band is 12 pixels high and starts 6 below
        // the top; ticks cover rows 0 to 4 and 19 to 23.
        const int band = h() / 2;
        const int top = y() + (h() - band) / 2;
        if (ticks_) {
            fl_color(FL_DARK3);
            const int left = x() + 4;
            const int span = w() - 8;
            for (int i = 0; i <= 100; ++i) {
                // Multiplying before dividing spreads the rounding evenly: with a span of 150,
                // tick 1 lands at 1 and tick 99 at 148, while dividing first would give a spacing
                // of 1 and end at 100.
                const int tx = left + span * i / 100;
                fl_line(tx, y(), tx, top - 2);
                fl_line(tx, top + band + 1, tx, y() + h() - 1);
            }
        }
        Fl_Slider::draw(x(), top, w(), band);
    }

    // Must use the same band as draw, or the mouse would act on a different area from the one
    // where the thumb is shown.
    int handle(int event) override {
        const int band = h() / 2;
        return Fl_Slider::handle(event, x(), y() + (h() - band) / 2, w(), band);
    }

private:
    bool ticks_;
};

// Null once Destroy has run, so callers that may come later have to check the result.
NativeDialog* Native(DialogObject& dialog) {
    return static_cast<NativeDialog*>(dialog.native);
}

NativeControl* Native(ControlState& control) {
    return static_cast<NativeControl*>(control.native);
}

// FLTK's menus read "/" as a submenu, "\" as an escape, "&" as a shortcut and "@" as a symbol.
std::string EscapeMenuText(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // Doubling the character makes FLTK show it literally: "A&B" becomes "A&&B" and appears as
        // "A&B".
        if (c == '&' || c == '@') {
            escaped += c;
        }
        escaped += c;
    }
    return escaped;
}

// Passes on only the control's number. The checked state belongs to the dialog and comes back to
// the widget through Update, so the widget's own value is not read here.
void OnClick(Fl_Widget*, void* data) {
    auto* native = static_cast<NativeControl*>(data);
    UserClick(native->dialog, native->id);
}

void OnSelect(Fl_Widget* widget, void* data) {
    auto* native = static_cast<NativeControl*>(data);
    auto* choice = static_cast<Fl_Choice*>(widget);
    // The menu is flat and built in item order, so the menu index is also the item's index in the
    // dialog.
    UserSelect(native->dialog, native->id, choice->value());
}

void OnType(Fl_Widget* widget, void* data) {
    auto* native = static_cast<NativeControl*>(data);
    UserType(native->dialog, native->id, static_cast<Fl_Input*>(widget)->value());
}

void OnSlide(Fl_Widget* widget, void* data) {
    auto* native = static_cast<NativeControl*>(data);
    // The cast drops the fraction, so adding a half rounds to the nearest position: 41.6 becomes
    // 42.1 and then 42. This holds because values are never negative.
    UserSlide(native->dialog, native->id,
              static_cast<int>(static_cast<Fl_Slider*>(widget)->value() + 0.5));
}

void OnWindowClose(Fl_Widget*, void* data) {
    UserCancel(static_cast<DialogObject*>(data));
}

// The native control must already be at its final address, since it is stored as the callback's
// data. The new widget joins whichever FLTK group is open, which is the dialog's window while
// Create runs.
Fl_Widget* MakeWidget(const ControlTemplate& control, NativeControl& native) {
    const PixelBox box = ToPixels(control.box);
    Fl_Widget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::Label: {
        auto* label = new Fl_Box(box.x, box.y, box.width, box.height);
        // From the box's corner. A box of one line keeps its text on that line: the 8-point
        // text here runs a little wider than the font the boxes were made for, so a text may
        // pass its box's end rather than be cut. Taller boxes wrap.
        const bool oneLine = control.box.height < kWrappedLabelUnits;
        label->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE | (oneLine ? 0 : FL_ALIGN_WRAP));
        widget = label;
        break;
    }
    case ControlKind::GroupBox:
        widget = new GroupFrame(box.x, box.y, box.width, box.height, nullptr);
        break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
        widget = new PushButton(box.x, box.y, box.width, box.height, nullptr,
                                control.kind == ControlKind::DefaultButton);
        widget->callback(OnClick, &native);
        break;
    case ControlKind::CheckBox:
        widget = new Fl_Check_Button(box.x, box.y, box.width, box.height);
        widget->callback(OnClick, &native);
        break;
    case ControlKind::RadioButton:
        widget = new Fl_Round_Button(box.x, box.y, box.width, box.height);
        // A toggle type keeps FLTK from grouping the buttons itself. Its radio type clears the
        // other radio buttons under the same parent, and here the whole window is one parent, so
        // separate runs of buttons would disturb each other.
        widget->type(FL_TOGGLE_BUTTON);
        widget->callback(OnClick, &native);
        break;
    case ControlKind::Edit: {
        auto* input = new Fl_Input(box.x, box.y, box.width, box.height);
        input->textsize(kTextPixels);
        // Reports each edit as it happens instead of when the field loses focus.
        input->when(FL_WHEN_CHANGED);
        input->callback(OnType, &native);
        widget = input;
        break;
    }
    case ControlKind::DropDownList: {
        // Takes the closed field's height, not the template's, which is that of the open list: 13
        // units give (13 * 13 + 4) / 8 = 21 pixels.
        auto* choice = new Fl_Choice(box.x, box.y, box.width, UnitsToPixelsY(kDropDownFieldUnits));
        choice->textsize(kTextPixels);
        choice->down_box(FL_BORDER_BOX);
        choice->callback(OnSelect, &native);
        widget = choice;
        break;
    }
    case ControlKind::Trackbar:
        widget = new Trackbar(box.x, box.y, box.width, box.height,
                              (control.style & kTicksBothSides) != 0);
        widget->when(FL_WHEN_CHANGED);
        widget->callback(OnSlide, &native);
        break;
    }
    widget->labelsize(kTextPixels);
    return widget;
}

void ApplyText(ControlState& control) {
    Fl_Widget* widget = Native(control)->widget;
    if (control.source->kind == ControlKind::Edit) {
        auto* input = static_cast<Fl_Input*>(widget);
        // Typed text can come back here through the dialog, and setting an equal value again would
        // move the cursor while the user types.
        if (control.text != input->value()) {
            input->value(control.text.c_str());
        }
        return;
    }
    // A trackbar's and a list's window text is not shown.
    if (control.source->kind == ControlKind::Trackbar ||
        control.source->kind == ControlKind::DropDownList) {
        return;
    }
    // FLTK copies the text, so the label stays valid when the control's string changes later.
    widget->copy_label(control.text.c_str());
    if (widget->parent() != nullptr) {
        // A label has no box of its own to erase the old text, so the parent has to repaint the
        // background beneath it.
        widget->parent()->redraw();
    }
}

// Rebuilds the whole menu, also when only the selection changed. A selection of -1 shows no item;
// any other must be a valid index into the items.
void ApplyItems(ControlState& control) {
    NativeControl& native = *Native(control);
    native.itemLabels.clear();
    for (const ComboItem& item : control.items) {
        native.itemLabels.push_back(EscapeMenuText(item.text));
    }
    // Pointers are taken only after all labels are stored, as a growing vector may move its
    // strings. The extra entry keeps a null text, which ends the menu for FLTK: two items make
    // three entries.
    native.menu.assign(native.itemLabels.size() + 1, Fl_Menu_Item{});
    for (std::size_t i = 0; i < native.itemLabels.size(); ++i) {
        native.menu[i].text = native.itemLabels[i].c_str();
        native.menu[i].labelsize_ = kTextPixels;
    }
    auto* choice = static_cast<Fl_Choice*>(native.widget);
    // FLTK uses this array in place without copying it, so it must be set again after each
    // rebuild.
    choice->menu(native.menu.data());
    choice->value(control.selection >= 0 ? &native.menu[static_cast<std::size_t>(control.selection)]
                                         : nullptr);
    choice->redraw();
}

} // namespace

FltkBackend::~FltkBackend() = default;

// Has to succeed before any window is made. Later calls return at once, and a failed attempt is
// repeated on the next call.
bool FltkBackend::DisplayAvailable() {
    if (fl_display != nullptr) {
        return true;
    }
    // FLTK ends the program when it cannot open the display, so it gets one that is open.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    fl_open_display(display);
    FL_NORMAL_SIZE = kTextPixels;
    return true;
}

// Answers false and leaves the placement untouched until the window is shown, because it has no X
// window before that. Position is relative to the screen, in pixels.
bool FltkBackend::GetPlacement(DialogHandle dialog, Placement* placement) {
    if (dialog == nullptr || dialog->native == nullptr || placement == nullptr) {
        return false;
    }
    DialogWindow* window = Native(*dialog)->window;
    if (window == nullptr || !window->shown()) {
        return false;
    }
    placement->xWindow = static_cast<unsigned long>(fl_xid(window));
    placement->x = window->x_root();
    placement->y = window->y_root();
    placement->width = window->w();
    placement->height = window->h();
    return true;
}

// Answers false without touching the dialog when there is no display. Only texts are copied into
// the widgets here; checks, positions, items and enabling arrive through Update.
bool FltkBackend::Create(DialogObject& dialog) {
    if (!DisplayAvailable()) {
        return false;
    }
    auto native = std::make_unique<NativeDialog>();
    const DialogTemplate& source = *dialog.source;
    auto* window = new DialogWindow(&dialog, UnitsToPixelsX(source.width),
                                    UnitsToPixelsY(source.height), nullptr);
    window->copy_label(source.caption);
    window->callback(OnWindowClose, &dialog);
    // Between begin and end, new widgets become children of this window; end keeps widgets made
    // afterwards out of it.
    window->begin();
    for (ControlState& state : dialog.controls) {
        auto control = std::make_unique<NativeControl>();
        control->dialog = &dialog;
        control->id = state.source->id;
        control->widget = MakeWidget(*state.source, *control);
        // Must come before ApplyText, which finds the widget through this pointer. Moving the
        // unique_ptr into the list below leaves the address unchanged.
        state.native = control.get();
        if (state.source->kind != ControlKind::DropDownList) {
            ApplyText(state);
        }
        native->controls.push_back(std::move(control));
    }
    window->end();
    window->position((Fl::w() - window->w()) / 2, (Fl::h() - window->h()) / 2);
    native->window = window;
    // Ownership passes to the dialog's plain pointer here, and Destroy takes it back.
    dialog.native = native.release();
    return true;
}

void FltkBackend::Show(DialogObject& dialog) {
    NativeDialog* native = Native(dialog);
    native->window->show();
    showing_ = &dialog;
    for (ControlState& state : dialog.controls) {
        // A focus of 0 means that no control has it. If several controls share the number, the
        // first one gets the focus.
        if (dialog.focus != 0 && state.source->id == dialog.focus) {
            Native(state)->widget->take_focus();
            break;
        }
    }
}

// Does nothing for a dialog that was never built or is already destroyed.
void FltkBackend::Destroy(DialogObject& dialog) {
    NativeDialog* native = Native(dialog);
    if (native == nullptr) {
        return;
    }
    for (auto& control : native->controls) {
        // Callbacks are removed before anything is hidden or deleted, so that closing the window
        // cannot report actions to a dialog being torn down.
        control->widget->callback(static_cast<Fl_Callback*>(nullptr), nullptr);
    }
    native->window->callback(static_cast<Fl_Callback*>(nullptr), nullptr);
    native->window->hide();
    // Deletes the widgets too. This comes before the native controls are freed, since the
    // drop-down lists still point at the menus those own.
    delete native->window;
    for (ControlState& state : dialog.controls) {
        state.native = nullptr;
    }
    delete native;
    dialog.native = nullptr;
    if (showing_ == &dialog) {
        showing_ = nullptr;
    }
    // Sends the window's removal to the display now, as the event loop may not run again soon.
    Fl::flush();
}

// The change must suit the control's kind, because the widget is cast without a check. Setting a
// value in FLTK runs no callback, so changes made by the program do not return as user actions.
void FltkBackend::Update(DialogObject& dialog, ControlState& control, Change change) {
    (void)dialog;
    NativeControl* native = Native(control);
    if (native == nullptr) {
        return;
    }
    switch (change) {
    case Change::Text:
        ApplyText(control);
        break;
    case Change::Check:
        static_cast<Fl_Button*>(native->widget)->value(control.checked ? 1 : 0);
        break;
    case Change::Position:
        static_cast<Fl_Slider*>(native->widget)->value(control.position);
        break;
    case Change::Items:
    case Change::Selection:
        ApplyItems(control);
        break;
    case Change::Enabled:
        if (control.enabled) {
            native->widget->activate();
        } else {
            native->widget->deactivate();
        }
        break;
    }
}

void FltkBackend::Focus(DialogObject& dialog, ControlState& control) {
    (void)dialog;
    if (NativeControl* native = Native(control)) {
        native->widget->take_focus();
    }
}

// Callbacks run inside this wait, so the dialog's state may have changed when it returns. It ends
// early when something happens; dividing by 1000.0 keeps fractions, so 50 ms waits 0.05 seconds
// and not 0.
void FltkBackend::WaitForActions(DialogObject& dialog, int timeoutMs) {
    (void)dialog;
    Fl::wait(timeoutMs / 1000.0);
}

} // namespace platform::dialog

namespace platform::dialog {

void FltkBackend::SetWaitCursor(bool wait) {
    // Checked before the cursors below are made: they are created once, on the first call that
    // gets past here, and a creation that failed for lack of video would never be tried again.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return;
    }
    // System cursors live as long as the program; one of each kind is made.
    static SDL_Cursor* waitCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    static SDL_Cursor* arrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    SDL_Cursor* cursor = wait ? waitCursor : arrowCursor;
    if (cursor != nullptr) {
        SDL_SetCursor(cursor);
    }
}

} // namespace platform::dialog
