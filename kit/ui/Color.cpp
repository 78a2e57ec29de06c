#include "kit/ui/Color.h"

#include <cmath>
#include <cstdio>

namespace kit {

Color Color::scrollViewTexturedBackgroundColor() {
    Color c(0.44, 0.45, 0.48, 1);
    c.pattern = "scrollViewTexturedBackground";
    return c;
}

Color Color::groupTableViewBackgroundColor() { return {0.937, 0.937, 0.957, 1}; }

bool Color::operator==(const Color& o) const {
    auto eq = [](double x, double y) { return std::abs(x - y) < 1e-6; };
    return pattern == o.pattern && eq(red, o.red) && eq(green, o.green) && eq(blue, o.blue) && eq(alpha, o.alpha);
}

std::string Color::description() const {
    if (isPattern()) return "pattern:" + pattern;
    struct Named {
        Color c;
        const char* name;
    };
    static const Named names[] = {{whiteColor(), "white"}, {blackColor(), "black"}, {grayColor(), "gray"},
                                  {clearColor(), "clear"}, {redColor(), "red"},     {blueColor(), "blue"},
                                  {greenColor(), "green"}, {darkGrayColor(), "darkGray"},
                                  {lightGrayColor(), "lightGray"}};
    for (auto& n : names)
        if (n.c == *this) return n.name;
    char buf[64];
    std::snprintf(buf, sizeof buf, "rgba(%d,%d,%d,%g)", int(std::lround(red * 255)), int(std::lround(green * 255)),
                  int(std::lround(blue * 255)), alpha);
    return buf;
}

}  // namespace kit
