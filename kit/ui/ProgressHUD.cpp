#include "kit/ui/ProgressHUD.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/RunLoop.h"
#include "kit/foundation/Thread.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/GraphicsContext.h"

namespace kit {

ProgressHUD::ProgressHUD(View* inView) : View(inView ? inView->bounds() : Rect()) {
    setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    setBackgroundColor(Color::clearColor());
    setAlpha(0);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View* view, bool animated) {
    auto hud = std::make_shared<ProgressHUD>(view);
    if (view) view->addSubview(hud);
    hud->show(animated);
    return hud;
}

bool ProgressHUD::hideHUDForView(View* view, bool animated) {
    if (!view) return false;
    for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it)
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(*it)) {
            hud->setRemoveFromSuperViewOnHide(true);
            hud->hide(animated);
            return true;
        }
    return false;
}

void ProgressHUD::setLabelText(std::string t) {
    label = std::move(t);
    setNeedsDisplay();
}
void ProgressHUD::setDetailsLabelText(std::string t) {
    details = std::move(t);
    setNeedsDisplay();
}
void ProgressHUD::setMode(ProgressHUDMode m) {
    hudMode = m;
    setNeedsDisplay();
}
void ProgressHUD::setProgress(float p) {
    value = std::clamp(p, 0.0f, 1.0f);
    setNeedsDisplay();
}
void ProgressHUD::setCustomView(std::shared_ptr<View> v) {
    if (custom && custom->superview() == this) custom->removeFromSuperview();
    custom = std::move(v);
    if (custom) addSubview(custom);
    setNeedsLayout();
}
void ProgressHUD::setDimBackground(bool d) {
    dim = d;
    setBackgroundColor(d ? Color(0, 0, 0, 0.3) : Color::clearColor());
}

void ProgressHUD::show(bool) {
    cancelPreviousPerformRequests(this, "hideHUD");
    showing = true;
    setAlpha(1);
    if (superview()) superview()->bringSubviewToFront(this);
}

void ProgressHUD::hide(bool) {
    if (!showing) return;
    auto keep = sharedView();
    showing = false;
    setAlpha(0);
    if (removeOnHide) removeFromSuperview();
    if (auto* d = hudDelegate.get()) d->hudWasHidden(*this);
    if (completion) {
        auto c = std::move(completion);
        completion = nullptr;
        c();
    }
}

void ProgressHUD::hideAfterDelay(bool animated, double delay) {
    cancelPreviousPerformRequests(this, "hideHUD");
    performAfterDelay(std::static_pointer_cast<ProgressHUD>(sharedView()), "hideHUD", delay,
                      [this, animated] { hide(animated); });
}

void ProgressHUD::showWhileExecuting(std::function<void()> task, bool animated) {
    show(animated);
    taskRunning = true;
    // The worker holds no reference to the HUD: it only posts back to the main loop, where the
    // HUD is reached through a weak reference (it may be gone by then).
    std::weak_ptr<ProgressHUD> weakHud = std::static_pointer_cast<ProgressHUD>(sharedView());
    Thread::background("qv-hud-task", [task = std::move(task), weakHud] {
        if (task) task();
        dispatchMain([weakHud] {
            if (auto hud = weakHud.lock()) hud->done();
        });
    });
}

void ProgressHUD::done() {
    taskRunning = false;
    hide(true);
}

View* ProgressHUD::hitTest(Point p) {
    if (!showing) return nullptr;
    View* hit = View::hitTest(p);
    return hit;
}

void ProgressHUD::layoutSubviews() {
    if (custom) custom->setCenter({bounds().midX(), bounds().midY() - 10});
}

void ProgressHUD::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect b = bounds();
    Font f = Font::boldSystemFontOfSize(16), df = Font::boldSystemFontOfSize(12);
    double w = std::max({120.0, f.sizeOfText(label).width + 40, df.sizeOfText(details).width + 40});
    w = std::min(w, b.width() - 40);
    double h = (hudMode == ProgressHUDMode::Text ? 20 : 80) + (label.empty() ? 0 : 24) + (details.empty() ? 0 : 20);
    Rect box(b.midX() - w / 2, b.midY() - h / 2, w, h);
    ctx.saveGState();
    ctx.setFillColor(Color(0, 0, 0, 0.8));
    ctx.fillRect(box);
    ctx.setFillColor(Color::whiteColor());
    ctx.setStrokeColor(Color::whiteColor());
    double y = box.y() + 20;
    if (hudMode == ProgressHUDMode::Determinate || hudMode == ProgressHUDMode::AnnularDeterminate) {
        ctx.setLineWidth(2);
        ctx.strokeEllipseInRect(Rect(box.midX() - 18, y, 36, 36));
        ctx.beginPath();
        ctx.moveToPoint(box.midX(), y + 18);
        ctx.addArc(box.midX(), y + 18, 16, -M_PI / 2, -M_PI / 2 + 2 * M_PI * value, false);
        ctx.closePath();
        ctx.fillPath();
        y += 50;
    } else if (hudMode == ProgressHUDMode::Indeterminate) {
        ctx.setLineWidth(3);
        ctx.beginPath();
        ctx.addArc(box.midX(), y + 18, 16, 0, 1.5 * M_PI, false);
        ctx.strokePath();
        y += 50;
    }
    if (!label.empty()) {
        ctx.drawTextInRect(label, Rect(box.x() + 10, y, w - 20, 22), f, TextAlignment::Center);
        y += 24;
    }
    if (!details.empty()) ctx.drawTextInRect(details, Rect(box.x() + 10, y, w - 20, 18), df, TextAlignment::Center);
    ctx.restoreGState();
}

}  // namespace kit
