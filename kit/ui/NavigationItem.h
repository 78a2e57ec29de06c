#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Object.h"

namespace kit {

class BarButtonItem;
class View;

// What the navigation bar shows for one screen: its title (or a title view), the bar button
// items left and right, and the back button the next screen shows to come back here.
class NavigationItem : public virtual Object {
public:
    NavigationItem() = default;
    explicit NavigationItem(std::string title) : titleText(std::move(title)) {}

    const std::string& title() const { return titleText; }
    void setTitle(std::string t);
    const std::string& prompt() const { return promptText; }
    void setPrompt(std::string p);
    std::shared_ptr<View> titleView() const { return titleViewPtr; }
    void setTitleView(std::shared_ptr<View> v);

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const { return left.empty() ? nullptr : left.front(); }
    void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    std::shared_ptr<BarButtonItem> rightBarButtonItem() const { return right.empty() ? nullptr : right.front(); }
    void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back; }
    void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);
    bool hidesBackButton() const { return hideBack; }
    void setHidesBackButton(bool h, bool animated = false);
    bool leftItemsSupplementBackButton() const { return supplement; }
    void setLeftItemsSupplementBackButton(bool s);

    // The bar that shows it (redraws).
    void setHostView(View* v);
    View* hostView() const { return host.get(); }

private:
    void changed();
    std::string titleText, promptText;
    std::shared_ptr<View> titleViewPtr;
    std::vector<std::shared_ptr<BarButtonItem>> left, right;
    std::shared_ptr<BarButtonItem> back;
    bool hideBack = false;
    bool supplement = false;
    WeakRef<View> host;
};

}  // namespace kit
