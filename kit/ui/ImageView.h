#pragma once
#include <memory>
#include <vector>

#include "kit/ui/View.h"

namespace kit {

class Image;

// A picture on screen, drawn by its content mode. Takes no touches unless told to.
class ImageView : public View {
public:
    explicit ImageView(std::shared_ptr<Image> image = nullptr);
    explicit ImageView(const Rect& frame);

    std::shared_ptr<Image> image() const { return picture; }
    void setImage(std::shared_ptr<Image> image);
    std::shared_ptr<Image> highlightedImage() const { return highlightedPicture; }
    void setHighlightedImage(std::shared_ptr<Image> image);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool h);
    const std::vector<std::shared_ptr<Image>>& animationImages() const { return frames; }
    void setAnimationImages(std::vector<std::shared_ptr<Image>> images) { frames = std::move(images); }
    void startAnimating() { animating = true; }
    void stopAnimating() { animating = false; }
    bool isAnimating() const { return animating; }

    // The picture shown now (highlighted or not).
    std::shared_ptr<Image> currentImage() const;
    Size sizeThatFits(Size size) const override;
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    std::shared_ptr<Image> picture, highlightedPicture;
    std::vector<std::shared_ptr<Image>> frames;
    bool highlighted = false, animating = false;
};

// Where a picture of that size goes in a rectangle by a content mode.
Rect rectForContentMode(ViewContentMode mode, Size content, const Rect& in);

}  // namespace kit
