#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/ButtonSheetView.h"

namespace kit {

class ActionSheet;
class BarButtonItem;
class Toolbar;

enum class ActionSheetStyle { Automatic = -1, Default = 0, BlackTranslucent = 2, BlackOpaque = 1 };

class ActionSheetDelegate : public virtual Object {
public:
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int) {}
    virtual void actionSheetCancel(ActionSheet&) {}
    virtual void willPresentActionSheet(ActionSheet&) {}
    virtual void didPresentActionSheet(ActionSheet&) {}
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int) {}
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int) {}
};

// A sheet of choices: the destructive button first (index 0), then the others, the cancel
// button last. Shown in a view, from a rectangle of a view, or from a bar button item (a
// popover on a tablet, where a tap outside presses the cancel index).
class ActionSheet : public ButtonSheetView {
public:
    ActionSheet(std::optional<std::string> title, ActionSheetDelegate* delegate,
                std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles = {});

    ActionSheetDelegate* delegate() const { return sheetDelegate.get(); }
    void setDelegate(ActionSheetDelegate* d) { sheetDelegate = WeakRef<ActionSheetDelegate>(d); }
    ActionSheetStyle actionSheetStyle() const { return sheetStyle; }
    void setActionSheetStyle(ActionSheetStyle s);

    void showInView(View* view);
    void showFromRectInViewAnimated(const Rect& rect, View* view, bool animated);
    void showFromBarButtonItemAnimated(BarButtonItem* item, bool animated);
    void showFromToolbar(Toolbar* toolbar);

    enum class AnchorKind { None, View, Rect, BarButtonItem, Toolbar };
    AnchorKind anchorKind() const { return anchor; }
    // The place it was shown from, in window coordinates.
    Rect anchorRect() const { return anchorInWindow; }
    // Shown as a popover (tablet, from a rectangle or an item): no cancel button on screen.
    bool isPopoverStyle() const;

    void tappedOutside() override;
    void layoutContent() override;

protected:
    void clicked(int index) override;
    void willDismiss(int index) override;
    void didDismiss(int index) override;

private:
    void present(View* inView, AnchorKind kind, const Rect& windowRect);
    WeakRef<ActionSheetDelegate> sheetDelegate;
    ActionSheetStyle sheetStyle = ActionSheetStyle::Automatic;
    AnchorKind anchor = AnchorKind::None;
    Rect anchorInWindow;
    std::shared_ptr<class Label> titleLabel;
};

}  // namespace kit
