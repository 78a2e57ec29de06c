#include "app/player/OutlineLabel.h"

#include "app/player/SRTSubtitles.h"
#include "app/settings/SettingsKeys.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/ui/GraphicsContext.h"

namespace {
std::string setting(std::string_view key) {
    return kit::UserDefaults::standardUserDefaults().stringForKey(key).value_or("");
}
}  // namespace

OutlineLabel::OutlineLabel(const kit::Rect& frame) : kit::Label(frame) {}

void OutlineLabel::setDrawOutline(bool d) {
    if (d == outline) return;
    outline = d;
    setNeedsDisplay();
}

kit::Color OutlineLabel::customTextColor() const { return srt::textColorForIndex(setting(settings::kSubtitleColorIndex)); }

// The outline goes first, half a point to the left, and the filled glyphs over it: the
// drawing of a fill pass laid over a stroke pass.
void OutlineLabel::drawTextInRect(const kit::Rect& rect, kit::GraphicsContext& ctx) {
    if (outline) {
        ctx.saveGState();
        ctx.setLineWidth(3);
        ctx.setLineJoin(kit::LineJoin::Round);
        ctx.setTextDrawingMode(kit::TextDrawingMode::Stroke);
        drawTextInRectWithColor(rect.offsetBy(-0.5, 0), ctx, srt::outlineColorForIndex(setting(settings::kOutlineColorIndex)));
        ctx.restoreGState();
    }
    ctx.saveGState();
    ctx.setTextDrawingMode(kit::TextDrawingMode::Fill);
    drawTextInRectWithColor(rect, ctx, customTextColor());
    ctx.restoreGState();
}
