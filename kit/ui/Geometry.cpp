#include "kit/ui/Geometry.h"

#include <cstdio>

namespace kit {

Rect Rect::intersection(const Rect& r) const {
    double x1 = std::max(minX(), r.minX()), y1 = std::max(minY(), r.minY());
    double x2 = std::min(maxX(), r.maxX()), y2 = std::min(maxY(), r.maxY());
    if (x2 <= x1 || y2 <= y1) return {};
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::unionWith(const Rect& r) const {
    if (isEmpty()) return r;
    if (r.isEmpty()) return *this;
    double x1 = std::min(minX(), r.minX()), y1 = std::min(minY(), r.minY());
    double x2 = std::max(maxX(), r.maxX()), y2 = std::max(maxY(), r.maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

Rect Rect::integral() const {
    double x1 = std::floor(minX()), y1 = std::floor(minY());
    double x2 = std::ceil(maxX()), y2 = std::ceil(maxY());
    return {x1, y1, x2 - x1, y2 - y1};
}

AffineTransform AffineTransform::makeRotation(double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    // Exact values for the quarter turns the screens use, so transforms compare equal.
    auto snap = [](double v) { return std::abs(v) < 1e-12 ? 0.0 : (std::abs(std::abs(v) - 1) < 1e-12 ? std::round(v) : v); };
    c = snap(c);
    s = snap(s);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::makeTranslation(double x, double y) { return {1, 0, 0, 1, x, y}; }

AffineTransform AffineTransform::concat(const AffineTransform& t) const {
    return {a * t.a + b * t.c,         a * t.b + b * t.d,         c * t.a + d * t.c,
            c * t.b + d * t.d,         tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::inverted() const {
    double det = a * d - b * c;
    if (std::abs(det) < 1e-15) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Rect AffineTransform::applyToRect(const Rect& r) const {
    Point p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}), apply({r.minX(), r.maxY()}),
                  apply({r.maxX(), r.maxY()})};
    double x1 = p[0].x, x2 = p[0].x, y1 = p[0].y, y2 = p[0].y;
    for (auto& q : p) {
        x1 = std::min(x1, q.x);
        x2 = std::max(x2, q.x);
        y1 = std::min(y1, q.y);
        y2 = std::max(y2, q.y);
    }
    return {x1, y1, x2 - x1, y2 - y1};
}

namespace {
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::abs(v) < 1e-9 ? 0.0 : v);
    return buf;
}
}  // namespace

std::string toString(Point p) { return "{" + num(p.x) + ", " + num(p.y) + "}"; }
std::string toString(Size s) { return "{" + num(s.width) + ", " + num(s.height) + "}"; }
std::string toString(const Rect& r) {
    return "{" + num(r.origin.x) + ", " + num(r.origin.y) + ", " + num(r.size.width) + ", " + num(r.size.height) + "}";
}
std::string toString(IndexPath ip) { return "[" + std::to_string(ip.section) + ", " + std::to_string(ip.row) + "]"; }

}  // namespace kit
