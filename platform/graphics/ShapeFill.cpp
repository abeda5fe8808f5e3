/*
 * Fills ellipses and polygons by testing the centre of every device pixel in the shape's bounding
 * box, counted in logical pixels, and setting those whose centre falls inside, with no
 * anti-aliasing or blending.
 */
#include "platform/graphics/ShapeFill.h"

#include <algorithm>
#include <cmath>

void FillEllipse(TCanvas& Canvas, double CX, double CY, double RX, double RY, TColor Color)
{
    if (RX <= 0 || RY <= 0) return;
    const int S = Canvas.Scale();
    for (int y = int(std::floor(CY - RY)); y <= int(std::ceil(CY + RY)); ++y)
        for (int x = int(std::floor(CX - RX)); x <= int(std::ceil(CX + RX)); ++x)
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx) {
                    // Sample centres sit at (s + 0.5) / S inside the logical pixel: with S = 2, x
                    // = 3 and sx = 1 the sample is at 3.75; dividing by the radii turns the test
                    // into one against the unit circle.
                    double dx = (x + (sx + 0.5) / S - CX) / RX, dy = (y + (sy + 0.5) / S - CY) / RY;
                    if (dx * dx + dy * dy <= 1.0) Canvas.SetDevicePixel(x, y, sx, sy, Color);
                }
}

void FillPolygon(TCanvas& Canvas, const std::vector<TPointF>& Points, TColor Color)
{
    // Fewer than three points enclose no area, so nothing is drawn.
    if (Points.size() < 3) return;
    double minY = Points[0].Y, maxY = Points[0].Y, minX = Points[0].X, maxX = Points[0].X;
    for (const TPointF& p : Points) {
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
    }
    const int S = Canvas.Scale();
    for (int y = int(std::floor(minY)); y <= int(std::ceil(maxY)); ++y)
        for (int x = int(std::floor(minX)); x <= int(std::ceil(maxX)); ++x)
            for (int sy = 0; sy < S; ++sy)
                for (int sx = 0; sx < S; ++sx) {
                    double px = x + (sx + 0.5) / S, py = y + (sy + 0.5) / S;
                    bool inside = false;
                    for (size_t i = 0, j = Points.size() - 1; i < Points.size(); j = i++) {
                        const TPointF &a = Points[i], &b = Points[j];
                        // An edge counts only when it straddles the horizontal line through the
                        // sample, which also keeps b.Y - a.Y from being zero; each crossing to the
                        // right of the sample flips inside, so the cost is one pass over all edges
                        // per sample.
                        if ((a.Y > py) != (b.Y > py) && px < (b.X - a.X) * (py - a.Y) / (b.Y - a.Y) + a.X)
                            inside = !inside;
                    }
                    if (inside) Canvas.SetDevicePixel(x, y, sx, sy, Color);
                }
}
