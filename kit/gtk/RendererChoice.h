#pragma once
#include <string>

namespace kit::gtk {

// Which of GTK's renderers draws the program's window. With a graphics processor OpenGL ("gl")
// does; where OpenGL is only drawn in software (Mesa's llvmpipe, softpipe or swrast), or missing,
// cairo does: it paints only what changed and blits frames already at their size, where
// software OpenGL rasterises the whole window on every frame. GSK_RENDERER in the environment
// overrides the choice.
//
// Before GTK starts: on a machine without a graphics processor's render node there is no
// OpenGL but software's, so the window draws with cairo and GTK does not load OpenGL at all
// (GDK_DEBUG "gl-disable"; GTK would otherwise load Mesa's llvmpipe and LLVM to pick its X
// visual: tens of megabytes and a tenth of a second at every start).
void chooseRendererBeforeStart();
// After GTK started: the renderer chosen before, or what the OpenGL context GTK makes for the
// display reports. Puts the answer into GSK_RENDERER (which GTK reads when it makes a window's
// renderer) and returns it. Call before the first window is shown.
std::string chooseRenderer();

// The renderer for the OpenGL renderer name a context reports (empty when there is no OpenGL).
std::string rendererForOpenGL(const std::string& glRenderer);

}  // namespace kit::gtk
