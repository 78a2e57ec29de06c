#pragma once
#include <functional>
#include <memory>
#include <string>

#include "kit/ui/View.h"

namespace kit {

class Label;
class ProgressHUD;

enum class ProgressHUDMode { Indeterminate, Determinate, AnnularDeterminate, CustomView, Text };

class ProgressHUDDelegate : public virtual Object {
public:
    virtual void hudWasHidden(ProgressHUD&) {}
};

// The progress HUD: a box with a spinner (or progress) and two texts over the view it is added
// to, taking its touches while shown. showWhileExecuting runs a task on a worker thread of its
// own and hides the HUD on the main thread when the task returns.
class ProgressHUD : public View {
public:
    explicit ProgressHUD(View* inView);
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(View* view, bool animated);
    static bool hideHUDForView(View* view, bool animated);

    const std::string& labelText() const { return label; }
    void setLabelText(std::string t);
    const std::string& detailsLabelText() const { return details; }
    void setDetailsLabelText(std::string t);
    ProgressHUDMode mode() const { return hudMode; }
    void setMode(ProgressHUDMode m);
    float progress() const { return value; }
    void setProgress(float p);
    std::shared_ptr<View> customView() const { return custom; }
    void setCustomView(std::shared_ptr<View> v);
    bool removeFromSuperViewOnHide() const { return removeOnHide; }
    void setRemoveFromSuperViewOnHide(bool r) { removeOnHide = r; }
    bool dimBackground() const { return dim; }
    void setDimBackground(bool d);
    ProgressHUDDelegate* delegate() const { return hudDelegate.get(); }
    void setDelegate(ProgressHUDDelegate* d) { hudDelegate = WeakRef<ProgressHUDDelegate>(d); }
    void setCompletionBlock(std::function<void()> b) { completion = std::move(b); }

    void show(bool animated);
    void hide(bool animated);
    void hideAfterDelay(bool animated, double delay);
    bool isShowing() const { return showing; }
    // Shows the HUD, runs the task on a worker thread and hides the HUD on the main thread when
    // it returns. The task must not touch screens; it hands results back with kit::dispatchMain.
    void showWhileExecuting(std::function<void()> task, bool animated);
    bool isTaskInProgress() const { return taskRunning; }

    View* hitTest(Point p) override;
    void layoutSubviews() override;
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    void done();
    std::string label, details;
    ProgressHUDMode hudMode = ProgressHUDMode::Indeterminate;
    float value = 0;
    std::shared_ptr<View> custom;
    bool removeOnHide = false, dim = false, showing = false, taskRunning = false;
    WeakRef<ProgressHUDDelegate> hudDelegate;
    std::function<void()> completion;
};

}  // namespace kit
