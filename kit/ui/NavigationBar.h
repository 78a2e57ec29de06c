#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/ui/Toolbar.h"
#include "kit/ui/View.h"

namespace kit {

class NavigationItem;
class NavigationController;
class BarButtonItem;

// The bar at the top of a navigation stack: the top screen's title and items and, unless the
// item hides it, a back button named after the screen below.
class NavigationBar : public View {
public:
    explicit NavigationBar(const Rect& frame = {});

    BarStyle barStyle() const { return style; }
    void setBarStyle(BarStyle s);
    bool isTranslucent() const { return translucent; }
    void setTranslucent(bool t);
    std::optional<Color> barTintColor() const { return barTint; }
    void setBarTintColor(std::optional<Color> c);

    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return itemStack; }
    void setItems(std::vector<std::shared_ptr<NavigationItem>> items, bool animated = false);
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;

    // What is shown: the title text, the back button's text (empty when none is shown), and the
    // items on each side.
    std::string displayedTitle() const;
    bool showsBackButton() const;
    std::string backButtonTitle() const;
    std::vector<std::shared_ptr<BarButtonItem>> displayedLeftItems() const;
    std::vector<std::shared_ptr<BarButtonItem>> displayedRightItems() const;

    // Frames in the bar, and what a tap at a point hits.
    Rect backButtonFrame() const;
    Rect frameForItem(const BarButtonItem* item) const;
    std::shared_ptr<BarButtonItem> itemAtPoint(Point p) const;
    // A tap on the back button: the navigation controller pops.
    bool tapBackButton();
    bool tapReceived(Point local) override;

    void setNavigationController(NavigationController* nav);
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

private:
    struct Slots {
        Rect back;
        std::vector<std::pair<std::shared_ptr<BarButtonItem>, Rect>> items;
    };
    Slots computeSlots() const;
    std::vector<std::shared_ptr<NavigationItem>> itemStack;
    BarStyle style = BarStyle::Default;
    bool translucent = true;
    std::optional<Color> barTint;
    WeakRef<NavigationController> nav;
};

}  // namespace kit
