#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "kit/ui/Geometry.h"

namespace kit {

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// A font by name and point size. "System" and "System-Bold" stand for the system font; other
// names ("Helvetica-Bold", "DBLCDTempBlack") are taken as a family with an optional "-Bold" or
// "-Italic" style and found through fontconfig when drawn or measured.
class Font {
public:
    Font() = default;
    Font(std::string name, double pointSize) : name(std::move(name)), size(pointSize) {}

    static Font systemFontOfSize(double size) { return {"System", size}; }
    static Font boldSystemFontOfSize(double size) { return {"System-Bold", size}; }
    static Font italicSystemFontOfSize(double size) { return {"System-Italic", size}; }
    static Font fontWithNameSize(std::string name, double size) { return {std::move(name), size}; }
    static double systemFontSize() { return 14; }
    static double labelFontSize() { return 17; }

    Font fontWithSize(double s) const { return {name, s}; }
    const std::string& fontName() const { return name; }
    std::string familyName() const;
    double pointSize() const { return size; }
    bool isBold() const;
    bool isItalic() const;
    double lineHeight() const;

    // The size the text takes in this font, wrapped at maxWidth when it is above 0.
    Size sizeOfText(std::string_view text, double maxWidth = 0) const;

    bool operator==(const Font& o) const { return name == o.name && size == o.size; }
    std::string description() const;

private:
    std::string name = "System";
    double size = 17;
};

inline std::ostream& operator<<(std::ostream& os, const Font& f) { return os << f.description(); }

}  // namespace kit
