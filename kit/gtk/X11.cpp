#include "kit/gtk/X11.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace kit::gtk {

unsigned long x11WindowOf(GdkSurface* surface) {
#ifdef GDK_WINDOWING_X11
    if (surface && GDK_IS_X11_SURFACE(surface)) return gdk_x11_surface_get_xid(surface);
#endif
    (void)surface;
    return 0;
}

}  // namespace kit::gtk
