#pragma once
#include <string>

namespace kit::gtk {

// Which of GTK's renderers draws the program's window. With a graphics processor OpenGL ("gl")
// does; where OpenGL is only drawn in software (Mesa's llvmpipe, softpipe or swrast), or missing,
// cairo does: it paints only what changed and blits frames already at their size, where
// software OpenGL rasterises the whole window on every frame. GSK_RENDERER in the environment
// overrides the choice.
//
// Decides once from the OpenGL context GTK makes for the display, puts the answer into
// GSK_RENDERER (which GTK reads when it makes a window's renderer) and returns it. Call after
// GTK is initialised and before the first window is shown.
std::string chooseRenderer();

// The renderer for the OpenGL renderer name a context reports (empty when there is no OpenGL).
std::string rendererForOpenGL(const std::string& glRenderer);

}  // namespace kit::gtk
