#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "kit/ui/Color.h"
#include "kit/ui/Font.h"
#include "kit/ui/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace kit {

class Image;
class View;

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };
enum class PathDrawingMode { Fill, EOFill, Stroke, FillStroke, EOFillStroke };
enum class TextDrawingMode { Fill, Stroke, FillStroke, Invisible };

// A drawing context in the manner of the phone's Core Graphics calls, on cairo: y grows
// downwards as in the toolkit's drawing, arcs take the toolkit's "clockwise" flag (angles
// decreasing when set), text is laid out with Pango in points.
class GraphicsContext {
public:
    // Draws into an existing cairo context (not owned).
    explicit GraphicsContext(cairo_t* cr);
    // An image context of that size in points (pixels = points * scale), transparent unless opaque.
    GraphicsContext(Size size, bool opaque, double scale);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    cairo_t* cairo() const { return cr; }

    void saveGState();
    void restoreGState();
    void translateCTM(double dx, double dy);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double angle);
    void concatCTM(const AffineTransform& t);

    void setFillColor(const Color& c) { state.fill = c; }
    void setStrokeColor(const Color& c) { state.stroke = c; }
    void setAlpha(double a) { state.alpha = a; }
    void setLineWidth(double w);
    void setLineJoin(LineJoin j);
    void setLineCap(LineCap c);
    void setTextDrawingMode(TextDrawingMode m) { state.textMode = m; }

    void beginPath();
    void moveToPoint(double x, double y);
    void addLineToPoint(double x, double y);
    void addCurveToPoint(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
    void addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(const Rect& r);
    void addEllipseInRect(const Rect& r);
    void closePath();
    void fillPath();
    void eoFillPath();
    void strokePath();
    void drawPath(PathDrawingMode mode);
    void clip();

    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);
    void fillEllipseInRect(const Rect& r);
    void strokeEllipseInRect(const Rect& r);
    void clipToRect(const Rect& r);

    // Text in the current text drawing mode (fill, stroke or both, with the current line width
    // and join), its top left at the point, or laid out in the rectangle.
    void drawTextAtPoint(std::string_view text, Point topLeft, const Font& font);
    void drawTextInRect(std::string_view text, const Rect& rect, const Font& font,
                        TextAlignment alignment = TextAlignment::Left,
                        LineBreakMode lineBreak = LineBreakMode::WordWrap, int numberOfLines = 0);
    void drawImage(const Image& image, const Rect& rect, double alpha = 1);

    // For image contexts: the picture drawn so far.
    std::shared_ptr<Image> makeImage() const;

    // Draws a view tree the way it is shown (backgrounds, borders, corner radii, alpha, clipping,
    // each view's drawRect) into a new image.
    static std::shared_ptr<Image> renderView(View& view, double scale = 1);
    // Draws a view tree into this context, in the view's own coordinates.
    void drawViewHierarchy(View& view);
    // Draws only the view's own content (its drawRect, with this as the current context), in its
    // own coordinates: for a presenter that composes the tree itself.
    void drawViewContent(View& view);

private:
    struct State {
        Color fill = Color::blackColor();
        Color stroke = Color::blackColor();
        double alpha = 1;
        TextDrawingMode textMode = TextDrawingMode::Fill;
    };
    void source(const Color& c);
    void paintPath(bool fill, bool stroke, bool evenOdd);
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;  // owned by image contexts
    double scale = 1;
    State state;
    std::vector<State> saved;
};

// The phone's image-context calls: a stack of image contexts on the main thread.
void GraphicsBeginImageContextWithOptions(Size size, bool opaque, double scale);
void GraphicsBeginImageContext(Size size);
GraphicsContext* GraphicsGetCurrentContext();
std::shared_ptr<Image> GraphicsGetImageFromCurrentImageContext();
void GraphicsEndImageContext();

}  // namespace kit
