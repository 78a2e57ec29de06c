#pragma once
#include "kit/ui/Label.h"

// The second player's subtitle label: its glyphs are filled with the colour of "Subtitle
// ColorIndex" and, with drawOutline, lie over an outline of width 3 with round joins in the
// colour of "Outline ColorIndex", so the text stays readable over any picture.
class OutlineLabel : public kit::Label {
public:
    explicit OutlineLabel(const kit::Rect& frame = {});

    bool drawOutline() const { return outline; }
    void setDrawOutline(bool d);
    // The text colour the settings give.
    kit::Color customTextColor() const;

    void drawTextInRect(const kit::Rect& rect, kit::GraphicsContext& context) override;
    std::string className() const override { return "OutlineLabel"; }

private:
    bool outline = false;
};
