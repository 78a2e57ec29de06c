#include "kit/ui/Toast.h"

#include "kit/foundation/Timer.h"
#include "kit/ui/Label.h"
#include "kit/ui/Window.h"

namespace kit {

Toast::Toast(std::string text, double duration) : message(std::move(text)), seconds(duration) {
    setModal(false);
    setUserInteractionEnabled(false);
    label = std::make_shared<Label>();
    label->setText(message);
    label->setTextColor(Color::whiteColor());
    label->setBackgroundColor(Color(0, 0, 0, 0.8));
    label->setTextAlignment(TextAlignment::Center);
    label->setCornerRadius(6);
    label->setNumberOfLines(0);
    addSubview(label);
}

std::shared_ptr<Toast> Toast::showText(std::string text, double duration, View* inView) {
    auto t = std::make_shared<Toast>(std::move(text), duration);
    t->show(inView);
    return t;
}

void Toast::show(View* inView) {
    presentIn(inView ? inView->window() : nullptr);
    if (!isPresented()) return;
    performAfterDelay(std::static_pointer_cast<Toast>(sharedView()), "hideToast", seconds, [this] { dismissOverlay(); });
}

void Toast::layoutContent() {
    Rect b = bounds();
    Size s = label->font().sizeOfText(message, std::min(280.0, b.width() - 40));
    Rect box(b.midX() - s.width / 2 - 12, b.maxY() - 100 - s.height, s.width + 24, s.height + 16);
    setContentFrame(box);
    label->setFrame(box);
}

}  // namespace kit
