#pragma once
#include <pango/pangocairo.h>

#include <string_view>

#include "kit/ui/Font.h"

namespace kit::detail {

// Pango works in points here: contexts are set to 72 dots per inch, so one user unit is one point.
PangoFontDescription* newFontDescription(const Font& font);
// A layout for the text in the font (caller unrefs), wrapped at maxWidth when above 0.
PangoLayout* newLayout(PangoContext* ctx, std::string_view text, const Font& font, double maxWidth);
// A context for measuring (main thread only; owned by the library).
PangoContext* measuringContext();

}  // namespace kit::detail
