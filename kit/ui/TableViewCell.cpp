#include "kit/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"

namespace kit {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 44)), cellStyle(style), identifier(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::whiteColor());
    content = std::make_shared<View>(bounds());
    content->setBackgroundColor(Color::clearColor());
    addSubview(content);
    text = std::make_shared<Label>();
    text->setFont(style == TableViewCellStyle::Value2 ? Font::boldSystemFontOfSize(12) : Font::systemFontOfSize(18));
    if (style == TableViewCellStyle::Value2) text->setTextAlignment(TextAlignment::Right);
    content->addSubview(text);
    if (style != TableViewCellStyle::Default) {
        detail = std::make_shared<Label>();
        switch (style) {
            case TableViewCellStyle::Value1:
                detail->setFont(Font::systemFontOfSize(17));
                detail->setTextColor(Color(0.56, 0.56, 0.58));
                detail->setTextAlignment(TextAlignment::Right);
                break;
            case TableViewCellStyle::Value2: detail->setFont(Font::systemFontOfSize(15)); break;
            default: detail->setFont(Font::systemFontOfSize(12)); break;
        }
        content->addSubview(detail);
    }
    if (style != TableViewCellStyle::Value2) {
        image = std::make_shared<ImageView>();
        content->addSubview(image);
    }
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
    accessory = t;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
    if (accessoryViewPtr && accessoryViewPtr->superview() == this) accessoryViewPtr->removeFromSuperview();
    accessoryViewPtr = std::move(v);
    if (accessoryViewPtr) addSubview(accessoryViewPtr);
    layoutSubviews();
    setNeedsLayout();
}

void TableViewCell::setEditingAccessoryType(TableViewCellAccessoryType t) {
    editingAccessory = t;
    setNeedsLayout();
}

void TableViewCell::setEditingAccessoryView(std::shared_ptr<View> v) {
    editingAccessoryViewPtr = std::move(v);
    setNeedsLayout();
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle s) {
    selection = s;
    setNeedsDisplay();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
    if (background && background->superview() == this) background->removeFromSuperview();
    background = std::move(v);
    if (background) {
        background->setFrame(bounds());
        insertSubviewAtIndex(background, 0);
    }
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
    if (selectedBackground && selectedBackground->superview() == this) selectedBackground->removeFromSuperview();
    selectedBackground = std::move(v);
    setSelected(selected);
}

void TableViewCell::setIndentationLevel(int l) {
    indentLevel = l;
    setNeedsLayout();
}
void TableViewCell::setIndentationWidth(double w) {
    indentWidth = w;
    setNeedsLayout();
}

void TableViewCell::setSelected(bool s, bool) {
    selected = s;
    if (selectedBackground) {
        if (s && selection != TableViewCellSelectionStyle::None) {
            selectedBackground->setFrame(bounds());
            insertSubviewAtIndex(selectedBackground, background && background->superview() == this ? 1 : 0);
        } else if (selectedBackground->superview() == this) {
            selectedBackground->removeFromSuperview();
        }
    }
    bool lit = (s || highlighted) && selection != TableViewCellSelectionStyle::None;
    text->setHighlighted(lit);
    if (detail) detail->setHighlighted(lit);
    if (image) image->setHighlighted(lit);
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool h, bool) {
    highlighted = h;
    setSelected(selected);
}

void TableViewCell::setEditing(bool e, bool) {
    if (!e) confirming = false;
    editing = e;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::setShowingDeleteConfirmation(bool c) {
    confirming = c;
    setNeedsLayout();
    setNeedsDisplay();
}

void TableViewCell::prepareForReuse() {
    setSelected(false);
    setHighlighted(false);
    confirming = false;
}

void TableViewCell::setTableView(TableView* t) { table = WeakRef<TableView>(t); }

Rect TableViewCell::accessoryFrame() const {
    Rect b = bounds();
    if (accessoryViewPtr) return accessoryViewPtr->frame();
    if (accessory == TableViewCellAccessoryType::None) return {};
    return Rect(b.maxX() - 44, b.y(), 44, b.height());
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    if (background) background->setFrame(b);
    if (selectedBackground && selectedBackground->superview() == this) selectedBackground->setFrame(b);
    double left = 0, right = b.width();
    // As on the phone, the content moves right while editing unless the table says not to, also
    // for rows without an editing control (a cell may draw its own control in that room).
    if (editing && indentWhileEditing) left = 38;
    auto* showAccessoryView = editing && editingAccessoryViewPtr ? editingAccessoryViewPtr.get() : accessoryViewPtr.get();
    auto showAccessory = editing ? editingAccessory : accessory;
    if (showAccessoryView) {
        Rect f = showAccessoryView->frame();
        showAccessoryView->setFrame(Rect(b.maxX() - 15 - f.width(), b.midY() - f.height() / 2, f.width(), f.height()));
        right = b.maxX() - 15 - f.width() - 5;
    } else if (showAccessory != TableViewCellAccessoryType::None) {
        right = b.maxX() - (showAccessory == TableViewCellAccessoryType::DetailDisclosureButton ? 67 : 33);
    }
    if (confirming) right = std::min(right, b.maxX() - 82);
    content->setFrame(Rect(left, 0, std::max(0.0, right - left), b.height()));
    Rect c = content->bounds();
    double x = 15 + indentLevel * indentWidth;
    // A picture without artwork takes no room: the texts start at the edge as without one.
    if (image && image->image() && !image->image()->isPlaceholder() && image->image()->size().width > 0) {
        Size s = image->image()->size();
        double h = std::min(s.height, c.height());
        double w = s.height > 0 ? s.width * h / s.height : h;
        image->setFrame(Rect(x, c.midY() - h / 2, w, h));
        x += w + 15;
    } else if (image) {
        image->setFrame({});
    }
    double w = std::max(0.0, c.width() - x - 15);
    double th = std::max(std::ceil(text->font().lineHeight()), 1.0);
    // A title that may take several lines is as high as the lines its text needs, within the cell.
    auto titleHeight = [&] {
        if (text->numberOfLines() == 1 || text->text().empty()) return th;
        return std::max(th, std::min(std::ceil(text->sizeThatFits({w, 0}).height), std::floor(c.height())));
    };
    switch (cellStyle) {
        case TableViewCellStyle::Default: {
            double h = titleHeight();
            text->setFrame(Rect(x, c.midY() - h / 2, w, h));
            break;
        }
        case TableViewCellStyle::Subtitle: {
            // Without a detail text the title is centred alone, as in the toolkit.
            double dh = detail->text().empty() ? 0 : std::ceil(detail->font().lineHeight());
            double h = titleHeight();
            // Where a title of several lines and the detail line do not fit the row, the detail
            // line moves up into the room below the title's last baseline, and what still
            // overflows goes above the row's top, into the room a first line keeps above its
            // capitals: no glyph is cut off. Whole points, so that no line (nor a descender)
            // lands across a pixel row.
            double tuck = std::clamp(h + dh - c.height(), 0.0, std::floor(dh * 0.25));
            double block = h + dh - tuck;
            double top = block <= c.height() ? std::floor(c.midY() - block / 2) : c.maxY() - block;
            text->setFrame(Rect(x, top, w, h));
            detail->setFrame(Rect(x, top + h - tuck, w, dh));
            break;
        }
        case TableViewCellStyle::Value1: {
            double dw = std::min(w, detail->sizeThatFits({}).width);
            detail->setFrame(Rect(x + w - dw, c.midY() - th / 2, dw, th));
            text->setFrame(Rect(x, c.midY() - th / 2, std::max(0.0, w - dw - 8), th));
            break;
        }
        case TableViewCellStyle::Value2: {
            double lw = std::min(w, 91.0);
            text->setFrame(Rect(x, c.midY() - th / 2, lw, th));
            detail->setFrame(Rect(x + lw + 6, c.midY() - th / 2, std::max(0.0, w - lw - 6), th));
            break;
        }
    }
}

bool TableViewCell::tapReceived(Point local) {
    TableView* t = table.get();
    if (!t) return false;
    return t->cellTapped(*this, local);
}

void TableViewCell::drawRect(const Rect&, GraphicsContext& ctx) {
    Rect b = bounds();
    ctx.saveGState();
    bool lit = (selected || highlighted) && selection != TableViewCellSelectionStyle::None && !selectedBackground;
    if (lit) {
        ctx.setFillColor(selection == TableViewCellSelectionStyle::Blue ? Color(0.85, 0.85, 0.87) : Color(0.85, 0.85, 0.85));
        ctx.fillRect(b);
    }
    auto showAccessory = editing ? editingAccessory : accessory;
    if (!accessoryViewPtr && showAccessory != TableViewCellAccessoryType::None) {
        Color tint = tintColor().value_or(Color::blueColor());
        double cx = b.maxX() - 22, cy = b.midY();
        if (showAccessory == TableViewCellAccessoryType::DisclosureIndicator ||
            showAccessory == TableViewCellAccessoryType::DetailDisclosureButton) {
            ctx.setStrokeColor(Color(0.78, 0.78, 0.8));
            ctx.setLineWidth(2);
            ctx.beginPath();
            ctx.moveToPoint(cx - 3, cy - 6);
            ctx.addLineToPoint(cx + 3, cy);
            ctx.addLineToPoint(cx - 3, cy + 6);
            ctx.strokePath();
        }
        if (showAccessory == TableViewCellAccessoryType::Checkmark) {
            ctx.setStrokeColor(tint);
            ctx.setLineWidth(2);
            ctx.beginPath();
            ctx.moveToPoint(cx - 7, cy);
            ctx.addLineToPoint(cx - 2, cy + 5);
            ctx.addLineToPoint(cx + 7, cy - 6);
            ctx.strokePath();
        }
        if (showAccessory == TableViewCellAccessoryType::DetailDisclosureButton ||
            showAccessory == TableViewCellAccessoryType::DetailButton) {
            double dx = showAccessory == TableViewCellAccessoryType::DetailDisclosureButton ? cx - 30 : cx;
            ctx.setStrokeColor(tint);
            ctx.setLineWidth(1);
            ctx.strokeEllipseInRect(Rect(dx - 11, cy - 11, 22, 22));
            ctx.setFillColor(tint);
            ctx.drawTextInRect("i", Rect(dx - 11, cy - 9, 22, 18), Font::systemFontOfSize(14), TextAlignment::Center);
        }
    }
    TableView* owner = table.get();
    if (editing && editStyle != TableViewCellEditingStyle::None && owner && owner->allowsMultipleSelectionDuringEditing()) {
        // Rows being chosen: an empty ring, filled and checked once the row is chosen.
        Rect ring(10, b.midY() - 11, 22, 22);
        if (selected) {
            ctx.setFillColor(tintColor().value_or(Color::blueColor()));
            ctx.fillEllipseInRect(ring);
            ctx.setFillColor(Color::whiteColor());
            ctx.drawTextInRect("\u2713", Rect(10, b.midY() - 9, 22, 18), Font::systemFontOfSize(14), TextAlignment::Center);
        } else {
            ctx.setStrokeColor(Color(0.78, 0.78, 0.8));
            ctx.setLineWidth(1);
            ctx.strokeEllipseInRect(ring);
        }
    } else if (editing && editStyle != TableViewCellEditingStyle::None) {
        ctx.setFillColor(editStyle == TableViewCellEditingStyle::Delete ? Color(1, 0.23, 0.19) : Color(0.3, 0.85, 0.4));
        ctx.fillEllipseInRect(Rect(10, b.midY() - 11, 22, 22));
    }
    if (confirming) {
        ctx.setFillColor(Color(1, 0.23, 0.19));
        ctx.fillRect(Rect(b.maxX() - 82, b.y(), 82, b.height()));
        ctx.setFillColor(Color::whiteColor());
        std::string title = "Delete";
        if (TableView* t = table.get()) title = t->deleteConfirmationTitle();
        ctx.drawTextInRect(title, Rect(b.maxX() - 82, b.midY() - 10, 82, 20), Font::systemFontOfSize(17),
                           TextAlignment::Center);
    }
    ctx.setStrokeColor(Color(0.78, 0.78, 0.8));
    ctx.setLineWidth(0.5);
    ctx.beginPath();
    ctx.moveToPoint(15, b.maxY() - 0.25);
    ctx.addLineToPoint(b.maxX(), b.maxY() - 0.25);
    ctx.strokePath();
    ctx.restoreGState();
}

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : View(Rect(0, 0, 320, 22)), identifier(std::move(reuseIdentifier)) {
    content = std::make_shared<View>(bounds());
    addSubview(content);
    label = std::make_shared<Label>();
    label->setFont(Font::boldSystemFontOfSize(14));
    label->setTextColor(Color(0.43, 0.43, 0.45));
    content->addSubview(label);
}

void TableViewHeaderFooterView::layoutSubviews() {
    content->setFrame(bounds());
    Rect b = bounds();
    label->setFrame(Rect(15, 0, std::max(0.0, b.width() - 30), b.height()));
}

}  // namespace kit
