#pragma once
#include <ostream>
#include <string>

namespace kit {

// A colour with red, green, blue and alpha from 0 to 1, or a named pattern (the textured
// scroll-view background), which the presenter paints as it likes and which reads as a grey.
class Color {
public:
    Color() = default;
    Color(double r, double g, double b, double a = 1.0) : red(r), green(g), blue(b), alpha(a) {}

    static Color colorWithRedGreenBlueAlpha(double r, double g, double b, double a) { return {r, g, b, a}; }
    static Color colorWithWhiteAlpha(double white, double a) { return {white, white, white, a}; }
    static Color whiteColor() { return {1, 1, 1}; }
    static Color blackColor() { return {0, 0, 0}; }
    static Color grayColor() { return {0.5, 0.5, 0.5}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3}; }
    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color redColor() { return {1, 0, 0}; }
    static Color greenColor() { return {0, 1, 0}; }
    static Color blueColor() { return {0, 0, 1}; }
    static Color yellowColor() { return {1, 1, 0}; }
    static Color orangeColor() { return {1, 0.5, 0}; }
    static Color cyanColor() { return {0, 1, 1}; }
    static Color magentaColor() { return {1, 0, 1}; }
    static Color purpleColor() { return {0.5, 0, 0.5}; }
    static Color brownColor() { return {0.6, 0.4, 0.2}; }
    // The phone's "scrollViewTexturedBackgroundColor": a pattern.
    static Color scrollViewTexturedBackgroundColor();
    static Color groupTableViewBackgroundColor();

    Color colorWithAlphaComponent(double a) const {
        Color c = *this;
        c.alpha = a;
        return c;
    }
    double r() const { return red; }
    double g() const { return green; }
    double b() const { return blue; }
    double a() const { return alpha; }
    const std::string& patternName() const { return pattern; }
    bool isPattern() const { return !pattern.empty(); }

    bool operator==(const Color& o) const;
    std::string description() const;  // "white", "black", "rgba(176,196,222,0.6)", "pattern:..."

private:
    double red = 0, green = 0, blue = 0, alpha = 0;
    std::string pattern;
};

inline std::ostream& operator<<(std::ostream& os, const Color& c) { return os << c.description(); }

}  // namespace kit
