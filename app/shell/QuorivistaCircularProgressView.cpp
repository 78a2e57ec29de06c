#include "app/shell/QuorivistaCircularProgressView.h"

#include <algorithm>
#include <cmath>

#include "kit/ui/GraphicsContext.h"

void QuorivistaCircularProgressView::drawRect(const kit::Rect&, kit::GraphicsContext& context) {
    const kit::Rect b = bounds();
    const double m = std::min(b.width(), b.height());
    if (m <= 0) return;
    const double r = m / 2;
    const double line = 1 / r;  // one point once the space is scaled by r

    context.saveGState();
    // The unit circle fills the view.
    context.translateCTM(b.midX(), b.midY());
    context.scaleCTM(r, r);
    context.setLineWidth(line);

    const kit::Rect circle(line / 2 - 1, line / 2 - 1, 2 - line, 2 - line);
    context.setFillColor(kit::Color(0, 0, 0, 0.2));
    context.setStrokeColor(kit::Color::whiteColor());
    context.addEllipseInRect(circle);
    context.drawPath(kit::PathDrawingMode::FillStroke);

    const double start = -M_PI / 2;
    const double end = start - 2 * M_PI * progress();
    context.setFillColor(kit::Color::whiteColor());
    context.beginPath();
    context.moveToPoint(0, 0);
    context.addArc(0, 0, 1 - 2 * line, start, end, true);
    context.closePath();
    context.fillPath();
    context.restoreGState();
}
