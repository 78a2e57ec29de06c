#include "bench/playback/ScreenPixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>

struct ScreenPixels::Impl {
    Display* x = nullptr;
    int width = 0, height = 0;

    template <class F>
    bool each(int step, F&& f) {
        XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image) return false;
        for (int y = step / 2; y < height; y += step)
            for (int xx = step / 2; xx < width; xx += step) {
                const unsigned long p = XGetPixel(image, xx, y);
                f(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff));
            }
        XDestroyImage(image);
        return true;
    }
};

ScreenPixels::ScreenPixels() : d(std::make_unique<Impl>()) {}
ScreenPixels::~ScreenPixels() { close(); }

bool ScreenPixels::open(const std::string& display) {
    d->x = XOpenDisplay(display.c_str());
    if (!d->x) return false;
    d->width = DisplayWidth(d->x, DefaultScreen(d->x));
    d->height = DisplayHeight(d->x, DefaultScreen(d->x));
    return true;
}

void ScreenPixels::close() {
    if (d->x) XCloseDisplay(d->x);
    d->x = nullptr;
}

double ScreenPixels::vividShare() {
    if (!d->x) return 0;
    int vivid = 0, samples = 0;
    d->each(4, [&](int r, int g, int b) {
        vivid += std::max({r, g, b}) - std::min({r, g, b}) >= 100;
        ++samples;
    });
    return samples ? double(vivid) / samples : 0;
}

void ScreenPixels::clear() {
    if (!d->x) return;
    Window root = DefaultRootWindow(d->x);
    XSetWindowBackground(d->x, root, BlackPixel(d->x, DefaultScreen(d->x)));
    XClearWindow(d->x, root);
    XSync(d->x, False);
}

bool ScreenPixels::save(const std::string& path) {
    if (!d->x) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", d->width, d->height);
    d->each(1, [&](int r, int g, int b) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                      static_cast<unsigned char>(b)};
        std::fwrite(rgb, 1, 3, f);
    });
    return std::fclose(f) == 0;
}
