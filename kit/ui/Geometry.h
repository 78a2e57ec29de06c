#pragma once
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <ostream>
#include <string>

namespace kit {

// Points, sizes and rectangles in points, origin at the top left, y growing downwards (the
// phone toolkit's coordinate system).
struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) {}
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    static Rect zero() { return {}; }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& r) const {
        return !isEmpty() && !r.isEmpty() && minX() < r.maxX() && r.minX() < maxX() && minY() < r.maxY() &&
               r.minY() < maxY();
    }
    Rect intersection(const Rect& r) const;
    Rect unionWith(const Rect& r) const;
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    Rect integral() const;
    bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};
inline Rect insetRect(const Rect& r, const EdgeInsets& e) {
    return {r.origin.x + e.left, r.origin.y + e.top, r.size.width - e.left - e.right,
            r.size.height - e.top - e.bottom};
}

// A 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeRotation(double angle);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeTranslation(double x, double y);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // this transform followed by t
    AffineTransform concat(const AffineTransform& t) const;
    AffineTransform rotate(double angle) const { return makeRotation(angle).concat(*this); }
    AffineTransform scale(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
    AffineTransform translate(double x, double y) const { return makeTranslation(x, y).concat(*this); }
    AffineTransform inverted() const;
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size applyToSize(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    Rect applyToRect(const Rect& r) const;  // bounding box
    double rotationAngle() const { return std::atan2(b, a); }
    bool operator==(const AffineTransform&) const = default;
};

// A range of a text, in bytes of its UTF-8 form.
struct Range {
    std::size_t location = 0, length = 0;
    bool operator==(const Range&) const = default;
};

// A row of a table: section and row.
struct IndexPath {
    int section = 0;
    int row = 0;
    static IndexPath indexPathForRowInSection(int row, int section) { return {section, row}; }
    auto operator<=>(const IndexPath&) const = default;
};

std::string toString(Point p);
std::string toString(Size s);
std::string toString(const Rect& r);
std::string toString(IndexPath ip);
inline std::ostream& operator<<(std::ostream& os, Point p) { return os << toString(p); }
inline std::ostream& operator<<(std::ostream& os, Size s) { return os << toString(s); }
inline std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << toString(r); }
inline std::ostream& operator<<(std::ostream& os, IndexPath ip) { return os << toString(ip); }

}  // namespace kit
