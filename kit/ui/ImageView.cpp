#include "kit/ui/ImageView.h"

#include <algorithm>

#include "kit/ui/GraphicsContext.h"
#include "kit/ui/Image.h"

namespace kit {

ImageView::ImageView(std::shared_ptr<Image> image) : View(image ? Rect(Point{}, image->size()) : Rect()) {
    picture = std::move(image);
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

void ImageView::setImage(std::shared_ptr<Image> image) {
    if (image == picture) return;
    picture = std::move(image);
    setNeedsDisplay();
}
void ImageView::setHighlightedImage(std::shared_ptr<Image> image) {
    highlightedPicture = std::move(image);
    setNeedsDisplay();
}
void ImageView::setHighlighted(bool h) {
    highlighted = h;
    setNeedsDisplay();
}

std::shared_ptr<Image> ImageView::currentImage() const {
    return highlighted && highlightedPicture ? highlightedPicture : picture;
}

Size ImageView::sizeThatFits(Size) const { return picture ? picture->size() : Size{}; }

Rect rectForContentMode(ViewContentMode mode, Size c, const Rect& in) {
    if (c.width <= 0 || c.height <= 0) return in;
    double sx = in.width() / c.width, sy = in.height() / c.height;
    switch (mode) {
        case ViewContentMode::ScaleToFill:
        case ViewContentMode::Redraw: return in;
        case ViewContentMode::ScaleAspectFit:
        case ViewContentMode::ScaleAspectFill: {
            double s = mode == ViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            double w = c.width * s, h = c.height * s;
            return Rect(in.midX() - w / 2, in.midY() - h / 2, w, h);
        }
        default: break;
    }
    double x = in.midX() - c.width / 2, y = in.midY() - c.height / 2;
    switch (mode) {
        case ViewContentMode::Top: y = in.y(); break;
        case ViewContentMode::Bottom: y = in.maxY() - c.height; break;
        case ViewContentMode::Left: x = in.x(); break;
        case ViewContentMode::Right: x = in.maxX() - c.width; break;
        case ViewContentMode::TopLeft: x = in.x(), y = in.y(); break;
        case ViewContentMode::TopRight: x = in.maxX() - c.width, y = in.y(); break;
        case ViewContentMode::BottomLeft: x = in.x(), y = in.maxY() - c.height; break;
        case ViewContentMode::BottomRight: x = in.maxX() - c.width, y = in.maxY() - c.height; break;
        default: break;
    }
    return Rect(x, y, c.width, c.height);
}

void ImageView::drawRect(const Rect&, GraphicsContext& ctx) {
    auto img = currentImage();
    if (!img || img->isPlaceholder()) return;
    ctx.saveGState();
    ctx.clipToRect(bounds());
    ctx.drawImage(*img, rectForContentMode(contentMode(), img->size(), bounds()));
    ctx.restoreGState();
}

}  // namespace kit
