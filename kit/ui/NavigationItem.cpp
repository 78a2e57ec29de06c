#include "kit/ui/NavigationItem.h"

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/View.h"

namespace kit {

void NavigationItem::changed() {
    View* v = host.get();
    for (auto* list : {&left, &right})
        for (auto& item : *list)
            if (item) item->setHostView(v);
    if (v) v->setNeedsDisplay();
}

void NavigationItem::setTitle(std::string t) {
    titleText = std::move(t);
    changed();
}
void NavigationItem::setPrompt(std::string p) {
    promptText = std::move(p);
    changed();
}
void NavigationItem::setTitleView(std::shared_ptr<View> v) {
    titleViewPtr = std::move(v);
    changed();
}
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    left.clear();
    if (item) left.push_back(std::move(item));
    changed();
}
void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item, bool) {
    right.clear();
    if (item) right.push_back(std::move(item));
    changed();
}
void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    left = std::move(items);
    changed();
}
void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    right = std::move(items);
    changed();
}
void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
    back = std::move(item);
    changed();
}
void NavigationItem::setHidesBackButton(bool h, bool) {
    hideBack = h;
    changed();
}
void NavigationItem::setLeftItemsSupplementBackButton(bool s) {
    supplement = s;
    changed();
}
void NavigationItem::setHostView(View* v) {
    host = WeakRef<View>(v);
    changed();
}

}  // namespace kit
