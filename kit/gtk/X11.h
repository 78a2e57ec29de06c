#pragma once
#include <gdk/gdk.h>

namespace kit::gtk {

// The X11 window of a surface, 0 on other displays. Apart because Xlib's macros (None, Bool...)
// clash with names of the model.
unsigned long x11WindowOf(GdkSurface* surface);

}  // namespace kit::gtk
