#include "kit/gtk/RendererChoice.h"

#include <epoxy/gl.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "kit/foundation/Log.h"

namespace kit::gtk {

namespace {

// Whether the machine has a graphics processor's render node.
bool hasRenderNode() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

// The renderer name of an OpenGL context GTK makes for the default display; empty without one.
std::string openGLRenderer() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return {};
    GError* error = nullptr;
    GdkGLContext* context = gdk_display_create_gl_context(display, &error);
    std::string name;
    if (context && gdk_gl_context_realize(context, &error)) {
        gdk_gl_context_make_current(context);
        if (const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) name = s;
        gdk_gl_context_clear_current();
    }
    if (error) {
        kit::log::info("presenter", "no OpenGL: %s", std::string(error->message));
        g_clear_error(&error);
    }
    if (context) g_object_unref(context);
    return name;
}

}  // namespace

std::string rendererForOpenGL(const std::string& glRenderer) {
    if (glRenderer.empty()) return "cairo";
    std::string lower = glRenderer;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software"})
        if (lower.find(software) != std::string::npos) return "cairo";
    return "gl";
}

void chooseRendererBeforeStart() {
    if (const char* set = std::getenv("GSK_RENDERER"); set && *set) return;
    if (hasRenderNode()) return;
    g_setenv("GSK_RENDERER", "cairo", TRUE);
    const char* debug = std::getenv("GDK_DEBUG");
    const std::string flags = debug && *debug ? std::string(debug) + ",gl-disable" : std::string("gl-disable");
    g_setenv("GDK_DEBUG", flags.c_str(), TRUE);
    kit::log::info("presenter", "no graphics processor: the window draws with cairo, without OpenGL");
}

std::string chooseRenderer() {
    static const std::string chosen = [] {
        if (const char* set = std::getenv("GSK_RENDERER"); set && *set) return std::string(set);
        std::string gl = openGLRenderer();
        std::string renderer = rendererForOpenGL(gl);
        kit::log::info("presenter", "OpenGL \"%s\": the window draws with %s", gl, renderer);
        g_setenv("GSK_RENDERER", renderer.c_str(), TRUE);
        return renderer;
    }();
    return chosen;
}

}  // namespace kit::gtk
