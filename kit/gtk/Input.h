#pragma once
#include <gtk/gtk.h>

#include <cstdint>

#include "kit/ui/Geometry.h"

namespace kit::gtk {

class Canvas;

// The mouse as a finger: a press on a control tracks it (touch down, moves, up: sliders follow
// the drag); elsewhere a click is a tap (clicks in a row are the taps of a double tap, each
// delivered as it comes), a held press is a long press, a drag is a pan (which the window hands
// to pan or swipe recognisers, to swipe-to-delete, or scrolls with) and a vertical drag over a
// scroll view that has no recogniser for it scrolls it as the pointer moves. The wheel scrolls;
// Ctrl and the wheel pinch.
class PointerInput {
public:
    explicit PointerInput(Canvas& canvas);
    ~PointerInput();
    PointerInput(const PointerInput&) = delete;
    PointerInput& operator=(const PointerInput&) = delete;

    void pressed(double x, double y);
    void moved(double dx, double dy);
    void released(double dx, double dy);
    bool wheel(double dx, double dy);
    void hover(double x, double y) { pointer = {x, y}; }
    void longPressFired();

private:
    enum class Mode { None, Control, Pending, Scroll, Pan, LongPressed };
    void cancelLongPress();
    Canvas& canvas;
    Mode mode = Mode::None;
    Point start, last, pointer;
    unsigned longPressTimer = 0;
    double heldFor = 0.5;  // seconds: the shortest press the recognisers under the press wait for
    int clicks = 0;
    std::int64_t lastClickTime = 0;
    Point lastClickPoint;
};

// Keys and text go to the first responder: typed and composed text (through the input method)
// is inserted into the focused text field or text view, Backspace deletes, Return is the
// keyboard's return key, Ctrl+V pastes. Media keys are remote-control events.
class KeyInput {
public:
    explicit KeyInput(Canvas& canvas);
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    void commit(const char* text);
    bool key(unsigned keyval, GdkModifierType state);
    void focus(bool in);

private:
    Canvas& canvas;
    GtkIMContext* im = nullptr;
};

// Inserts text into the first responder when it takes text; answers whether it did.
bool insertIntoFirstResponder(const char* text);

}  // namespace kit::gtk
