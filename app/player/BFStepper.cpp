#include "app/player/BFStepper.h"

#include "kit/foundation/Timer.h"
#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"

namespace {
constexpr const char* kRepeatKey = "backgroundLongTapLoop";
constexpr double kFirstRepeat = 0.5, kNextRepeat = 0.1;
}  // namespace

BFStepper::BFStepper(const kit::Rect& frame) : kit::Control({frame.x(), frame.y(), kWidth, kHeight}) {
    commonInit();
}

BFStepper::~BFStepper() { kit::cancelPreviousPerformRequests(this); }

void BFStepper::setFrame(const kit::Rect& frame) {
    // The given position with the control's own size.
    kit::Control::setFrame({frame.x(), frame.y(), kWidth, kHeight});
}

void BFStepper::commonInit() {
    setBackgroundColor(kit::Color::clearColor());
    setMultipleTouchEnabled(false);
    setClipsToBounds(true);

    auto background = [this](const char* image, double x) {
        auto v = std::make_shared<kit::ImageView>(kit::Image::imageNamed(image));
        v->setFrame({x, 0, 73, 47});
        v->setContentMode(kit::ViewContentMode::ScaleToFill);
        addSubview(v);
    };
    auto segment = [this](double x, void (BFStepper::*press)(), void (BFStepper::*begin)()) {
        auto b = std::make_shared<kit::Button>(kit::Rect{x, 0, 70, 47});
        b->setAdjustsImageWhenHighlighted(false);
        b->addTarget(this, press, kit::ControlEventTouchUpInside);
        b->addTarget(this, begin, kit::ControlEventTouchDown | kit::ControlEventTouchDragEnter);
        b->addTarget(this, &BFStepper::didEndLongTap,
                     kit::ControlEventTouchDragExit | kit::ControlEventTouchUpInside | kit::ControlEventTouchUpOutside |
                         kit::ControlEventTouchCancel);
        addSubview(b);
        return b;
    };
    auto sign = [this](const char* image, double x) {
        auto v = std::make_shared<kit::ImageView>(kit::Image::imageNamed(image));
        v->setFrame({x, 1, 69, 46});
        v->setContentMode(kit::ViewContentMode::Center);
        v->setUserInteractionEnabled(false);
        addSubview(v);
        return v;
    };
    background("UIStepperLeft.png", 0);
    plus = segment(0, &BFStepper::didPressPlusButton, &BFStepper::didBeginPlusLongTap);
    background("UIStepperRight.png", 68);
    minus = segment(71, &BFStepper::didPressMinusButton, &BFStepper::didBeginMinusLongTap);
    // The left segment shows the minus sign, the right one the plus sign.
    plusSign = sign("UIStepperMinus.png", 0);
    minusSign = sign("UIStepperPlus.png", 72);
}

void BFStepper::didPressPlusButton() {
    stepValue = 1;
    sendActionsForControlEvents(kit::ControlEventValueChanged);
}

void BFStepper::didPressMinusButton() {
    stepValue = -1;
    sendActionsForControlEvents(kit::ControlEventValueChanged);
}

void BFStepper::didBeginPlusLongTap() { beginLongTap(1, kFirstRepeat); }

void BFStepper::didBeginMinusLongTap() { beginLongTap(-1, kFirstRepeat); }

void BFStepper::beginLongTap(int direction, double delay) {
    longTapLoopValue = direction;
    kit::cancelPreviousPerformRequests(this, kRepeatKey);
    kit::performAfterDelayGuarded(lifeToken(), this, kRepeatKey, delay, [this] { backgroundLongTapLoop(); });
}

void BFStepper::didEndLongTap() { kit::cancelPreviousPerformRequests(this, kRepeatKey); }

void BFStepper::backgroundLongTapLoop() {
    auto guard = lifeToken();
    longTapLoop();
    if (guard.expired()) return;  // a target let the stepper go
    kit::performAfterDelayGuarded(guard, this, kRepeatKey, kNextRepeat, [this] { backgroundLongTapLoop(); });
}

void BFStepper::longTapLoop() {
    stepValue = longTapLoopValue;
    sendActionsForControlEvents(kit::ControlEventValueChanged);
}
