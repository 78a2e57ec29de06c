#include "kit/ui/BarButtonItem.h"

#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/Toolbar.h"
#include "kit/ui/View.h"

namespace kit {

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem item) {
    auto b = std::make_shared<BarButtonItem>();
    b->system = item;
    b->itemStyle = item == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Bordered;
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style) {
    auto b = std::make_shared<BarButtonItem>();
    b->text = std::move(title);
    b->itemStyle = style;
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> image, BarButtonItemStyle style) {
    auto b = std::make_shared<BarButtonItem>();
    b->picture = std::move(image);
    b->itemStyle = style;
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto b = std::make_shared<BarButtonItem>();
    b->custom = std::move(view);
    return b;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
    return withSystemItem(BarButtonSystemItem::FlexibleSpace);
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
    auto b = withSystemItem(BarButtonSystemItem::FixedSpace);
    b->itemWidth = width;
    return b;
}

void BarButtonItem::changed() const {
    if (View* v = host.get()) v->setNeedsDisplay();
}

void BarButtonItem::setTitle(std::string t) {
    text = std::move(t);
    changed();
}
void BarButtonItem::setImage(std::shared_ptr<Image> i) {
    picture = std::move(i);
    changed();
}
void BarButtonItem::setStyle(BarButtonItemStyle s) {
    itemStyle = s;
    changed();
}
void BarButtonItem::setWidth(double w) {
    itemWidth = w;
    changed();
}
void BarButtonItem::setEnabled(bool e) {
    enabled = e;
    changed();
}
void BarButtonItem::setCustomView(std::shared_ptr<View> v) {
    custom = std::move(v);
    changed();
}
void BarButtonItem::setTintColor(std::optional<Color> c) {
    tint = std::move(c);
    changed();
}

bool BarButtonItem::performTap() {
    if (!enabled || isSpace()) return false;
    return action(this);
}

std::string BarButtonItem::nameOf(BarButtonSystemItem item) {
    switch (item) {
        case BarButtonSystemItem::Done: return "Done";
        case BarButtonSystemItem::Cancel: return "Cancel";
        case BarButtonSystemItem::Edit: return "Edit";
        case BarButtonSystemItem::Save: return "Save";
        case BarButtonSystemItem::Add: return "Add";
        case BarButtonSystemItem::FlexibleSpace: return "flexible space";
        case BarButtonSystemItem::FixedSpace: return "fixed space";
        case BarButtonSystemItem::Compose: return "Compose";
        case BarButtonSystemItem::Reply: return "Reply";
        case BarButtonSystemItem::Action: return "Action";
        case BarButtonSystemItem::Organize: return "Organize";
        case BarButtonSystemItem::Bookmarks: return "Bookmarks";
        case BarButtonSystemItem::Search: return "Search";
        case BarButtonSystemItem::Refresh: return "Refresh";
        case BarButtonSystemItem::Stop: return "Stop";
        case BarButtonSystemItem::Camera: return "Camera";
        case BarButtonSystemItem::Trash: return "Trash";
        case BarButtonSystemItem::Play: return "Play";
        case BarButtonSystemItem::Pause: return "Pause";
        case BarButtonSystemItem::Rewind: return "Rewind";
        case BarButtonSystemItem::FastForward: return "Fast Forward";
        case BarButtonSystemItem::Undo: return "Undo";
        case BarButtonSystemItem::Redo: return "Redo";
        case BarButtonSystemItem::PageCurl: return "Page Curl";
    }
    return "?";
}

std::string BarButtonItem::displayTitle() const {
    if (!text.empty()) return text;
    if (system) return nameOf(*system);
    if (!axLabel.empty()) return axLabel;
    if (picture) return picture->name();
    if (custom) {
        if (!custom->accessibilityLabel().empty()) return custom->accessibilityLabel();
        if (auto* b = dynamic_cast<Button*>(custom.get())) {
            if (!b->currentTitle().empty()) return b->currentTitle();
            if (auto img = b->currentImage()) return img->name();
        }
    }
    return {};
}

bool BarButtonItem::showsImage() const {
    return !custom && text.empty() && picture && !picture->isPlaceholder();
}

std::string BarButtonItem::shownText() const {
    if (isSpace() || custom || showsImage()) return {};
    if (!text.empty()) return text;
    if (system) {
        switch (*system) {
            case BarButtonSystemItem::Add: return "+";
            case BarButtonSystemItem::Play: return "\u25B6";
            case BarButtonSystemItem::Pause: return "\u2759\u2759";
            case BarButtonSystemItem::Rewind: return "\u25C0\u25C0";
            case BarButtonSystemItem::FastForward: return "\u25B6\u25B6";
            case BarButtonSystemItem::Stop: return "\u2715";
            case BarButtonSystemItem::Refresh: return "\u21BB";
            case BarButtonSystemItem::Bookmarks: return "\u2606";
            case BarButtonSystemItem::Action: return "\u21E7";
            default: return nameOf(*system);
        }
    }
    if (picture) {
        std::string name = picture->name();
        if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
        return name;
    }
    return axLabel;
}

View* BarButtonItem::hostView() const { return host.get(); }
void BarButtonItem::setHostView(View* v) { host = WeakRef<View>(v); }

Rect BarButtonItem::frameInWindow() const {
    View* v = host.get();
    Rect r;
    if (auto* tb = dynamic_cast<Toolbar*>(v)) {
        const auto& items = tb->items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == this) r = tb->frameForItem(i);
    } else if (auto* nb = dynamic_cast<NavigationBar*>(v)) {
        r = nb->frameForItem(this);
    }
    return v ? v->convertRectToView(r, nullptr) : r;
}

}  // namespace kit
