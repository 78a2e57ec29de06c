#pragma once
#include "kit/ui/GraphicsContext.h"
#include "kit/ui/View.h"

namespace kit::gtk {

// What the model leaves to the presenter to paint: the bars' backgrounds, titles, back buttons
// and items (navigation bars, toolbars), the panels behind alerts and action sheets, and the
// status bar. Drawn with the model's own drawing context, in the view's coordinates.
bool hasChrome(const View& view);
// Below the view's subviews.
void drawChrome(View& view, GraphicsContext& context);
// Over the view's own content: the caret of the text field that takes the typing.
bool hasChromeAbove(const View& view);
void drawChromeAbove(View& view, GraphicsContext& context);
// The status bar strip at the top of the window, when the application shows it.
void drawStatusBar(const Rect& windowBounds, GraphicsContext& context);

}  // namespace kit::gtk
