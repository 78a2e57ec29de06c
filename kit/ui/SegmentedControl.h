#pragma once
#include <memory>
#include <string>
#include <vector>

#include "kit/ui/Control.h"

namespace kit {

class Image;

enum class SegmentedControlStyle { Plain, Bordered, Bar, Bezeled };
inline constexpr int SegmentedControlNoSegment = -1;

// A row of segments (texts or pictures); a tap selects one and sends value-changed (every tap
// when momentary).
class SegmentedControl : public Control {
public:
    explicit SegmentedControl(std::vector<std::string> titles = {});

    int numberOfSegments() const { return int(segments.size()); }
    int selectedSegmentIndex() const { return selected; }
    void setSelectedSegmentIndex(int i);
    bool isMomentary() const { return momentary; }
    void setMomentary(bool m) { momentary = m; }
    SegmentedControlStyle segmentedControlStyle() const { return style; }
    void setSegmentedControlStyle(SegmentedControlStyle s) { style = s; }

    void insertSegmentWithTitle(std::string title, int index, bool animated = false);
    void insertSegmentWithImage(std::shared_ptr<Image> image, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    void setTitleForSegmentAtIndex(std::string title, int index);
    std::string titleForSegmentAtIndex(int index) const;
    void setImageForSegmentAtIndex(std::shared_ptr<Image> image, int index);
    std::shared_ptr<Image> imageForSegmentAtIndex(int index) const;
    void setEnabledForSegmentAtIndex(bool enabled, int index);
    bool isEnabledForSegmentAtIndex(int index) const;
    void setWidthForSegmentAtIndex(double width, int index);

    Rect frameForSegment(int index) const;
    int segmentAtPoint(Point p) const;
    // A person's tap on a segment.
    void tapSegment(int index);

    void endTrackingWithTouch(const Touch& touch) override;
    Size sizeThatFits(Size size) const override;
    bool drawsContent() const override { return true; }
    void drawRect(const Rect& rect, GraphicsContext& context) override;

private:
    struct Segment {
        std::string title;
        std::shared_ptr<Image> image;
        bool enabled = true;
        double width = 0;
    };
    std::vector<Segment> segments;
    int selected = SegmentedControlNoSegment;
    bool momentary = false;
    SegmentedControlStyle style = SegmentedControlStyle::Plain;
};

}  // namespace kit
