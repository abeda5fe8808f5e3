/*
 * Draws in logical pixels onto a bitmap that may have a device scale. Pixel and Rect write whole S
 * by S blocks of device pixels directly into scan lines. Ellipse, Polygon and Bar go through
 * shape-fill helpers on the bitmap's canvas. Text and TextWidth set the canvas font through
 * WithFont before each use.
 */
#include "resources/art/Painter.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/ShapeFill.h"

namespace art {

void Painter::Fill(TColor c) { Rect(0, 0, b_.Width(), b_.Height(), c); }

void Painter::Pixel(int x, int y, TColor c)
{
    // Clipping is done in logical coordinates, before scaling.
    if (x < 0 || y < 0 || x >= b_.Width() || y >= b_.Height()) return;
    // All device pixels of the logical pixel.
    const int S = b_.Scale();
    const uint32_t p = ColorToPixel(ColorToRGB(c));
    // For example, at scale 2 the pixel (3, 1) fills device rows 2 to 3 and columns 6 to 7.
    for (int dy = 0; dy < S; ++dy)
        for (int dx = 0; dx < S; ++dx) b_.ScanLine(y * S + dy)[x * S + dx] = p;
}

void Painter::Rect(int x0, int y0, int x1, int y1, TColor c)
{
    // The rectangle is half-open: x1 and y1 are excluded, so Rect(0, 0, 2, 1) sets two pixels.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Pixel(x, y, c);
}

void Painter::Disc(double cx, double cy, double r, TColor c) { Ellipse(cx, cy, r, r, c); }

void Painter::Ellipse(double cx, double cy, double rx, double ry, TColor c)
{
    FillEllipse(*b_.Canvas(), cx, cy, rx, ry, c);
}

void Painter::Polygon(const std::vector<P2>& pts, TColor c)
{
    std::vector<TPointF> points;
    for (const P2& p : pts) points.push_back({p.x, p.y});
    FillPolygon(*b_.Canvas(), points, c);
}

void Painter::Bar(P2 a, P2 b, double hw, TColor c)
{
    double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    if (len == 0) return;
    // The normal has length hw. For example, a=(0,0), b=(4,0) and hw=1 give n=(0,1) and the quad
    // (0,1),(4,1),(4,-1),(0,-1). A zero-length bar is skipped, which avoids dividing by zero.
    double nx = -dy / len * hw, ny = dx / len * hw;
    Polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}}, c);
}

namespace {

// The canvas of b with the font set: a character height in pixels, bold and italic.
TCanvas& WithFont(TBitmap& b, const std::string& font, int height, bool bold, bool italic)
{
    TCanvas& cv = *b.Canvas();
    cv.Font()->SetName(font);
    // The height is negated so that it is taken as the character height rather than the cell
    // height.
    cv.Font()->SetHeight(-height);
    TFontStyles st;
    if (bold) st.Include(fsBold);
    if (italic) st.Include(fsItalic);
    cv.Font()->SetStyle(st);
    return cv;
}

}  // namespace

void Painter::Text(int x, int y, const std::string& s, const std::string& font, int height, bool bold, bool italic,
                   TColor c)
{
    TCanvas& cv = WithFont(b_, font, height, bold, italic);
    cv.Font()->SetColor(c);
    // A clear brush leaves the background unpainted. It is restored to solid afterwards so later
    // canvas fills still paint.
    cv.Brush()->SetStyle(bsClear);
    cv.TextOut(x, y, s);
    cv.Brush()->SetStyle(bsSolid);
}

int Painter::TextWidth(const std::string& s, const std::string& font, int height, bool bold, bool italic)
{
    return WithFont(b_, font, height, bold, italic).TextWidth(s);
}

TColor Mix(TColor a, TColor b, double t)
{
    a = ColorToRGB(a);
    b = ColorToRGB(b);
    auto ch = [&](int shift) {
        // Each channel is linear between a and b and rounded. For example, black mixed with white
        // at t=0.5 gives 127.5, which rounds to 128.
        double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
        return int(std::lround(v)) & 0xFF;
    };
    return RGB(ch(0), ch(8), ch(16));
}

}  // namespace art
