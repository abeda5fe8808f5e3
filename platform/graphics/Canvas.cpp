/*
 * Draws shapes, text and copied images into the pixel store of the TCanvas's bitmap. Each drawing
 * method adds `origin_` to its logical coordinates and multiplies by the bitmap's scale to get
 * device pixels. It then gets the device clip box from Clip, returns early when that box is empty,
 * and writes through FillDevice, DrawTextLine or Transfer, which never write outside the box.
 * Colours pass through DevicePixelOf, which reduces them to black or white for a monochrome
 * bitmap. The brush and pen objects hold colour and style, and their setters notify only on a real
 * change.
 */
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics/Bitmap.h"

// ---------------------------------------------------------------- brush and pen

void TBrush::SetColor(TColor v)
{
    // Setting an equal value returns without calling Changed, so listeners hear only about real
    // changes.
    if (v == color_) return;
    color_ = v;
    Changed();
}

void TBrush::SetStyle(TBrushStyle v)
{
    if (v == style_) return;
    style_ = v;
    Changed();
}

void TBrush::Assign(const TPersistent* Source)
{
    // Both fields are copied before a single Changed notification; any other kind of source is
    // handed to the base class.
    if (auto* b = dynamic_cast<const TBrush*>(Source)) {
        color_ = b->color_;
        style_ = b->style_;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

void TPen::SetColor(TColor v)
{
    if (v == color_) return;
    color_ = v;
    Changed();
}

void TPen::SetWidth(int32_t v)
{
    if (v == width_) return;
    width_ = v;
    Changed();
}

void TPen::SetStyle(TPenStyle v)
{
    if (v == style_) return;
    style_ = v;
    Changed();
}

void TPen::Assign(const TPersistent* Source)
{
    if (auto* p = dynamic_cast<const TPen*>(Source)) {
        color_ = p->color_;
        width_ = p->width_;
        style_ = p->style_;
        Changed();
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------- helpers

namespace {

// All 24 colour bits; results are masked with this value so the top byte stays 0.
constexpr uint32_t kWhite = 0xFFFFFF;

// f(P, S, D) of a ternary raster operation for 24 bits at once: the operation's truth
// table byte has bit (p << 2 | s << 1 | d) set where the result bit is 1.
inline uint32_t Rop3(uint8_t op, uint32_t p, uint32_t s, uint32_t d)
{
    // Each set bit of `op` adds the bits where P, S and D match that bit's pattern. For 0xCC the
    // set bits 2, 3, 6 and 7 are exactly those with s = 1, so the result is S. The complements set
    // the top byte, hence the final mask.
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i)
        if ((op >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r & kWhite;
}

// dst[i] = f(P, src[i], dst[i]) for a row; the frequent operations get their own loops.
void ApplyRop(uint8_t op, uint32_t p, const uint32_t* src, uint32_t* dst, size_t n)
{
    // Each fast path gives the same result as Rop3: 0x66 is S xor D, 0x88 S and D, 0xEE S or D,
    // 0x33 not S, 0x55 not D, 0xF0 P and 0x5A P xor D.
    switch (op) {
    case 0xCC: std::memcpy(dst, src, n * sizeof(uint32_t)); break;
    case 0x66: for (size_t i = 0; i < n; ++i) dst[i] ^= src[i]; break;
    case 0x88: for (size_t i = 0; i < n; ++i) dst[i] &= src[i]; break;
    case 0xEE: for (size_t i = 0; i < n; ++i) dst[i] |= src[i]; break;
    case 0x33: for (size_t i = 0; i < n; ++i) dst[i] = ~src[i] & kWhite; break;
    case 0x00: std::fill(dst, dst + n, 0u); break;
    case 0xFF: std::fill(dst, dst + n, kWhite); break;
    case 0x55: for (size_t i = 0; i < n; ++i) dst[i] = ~dst[i] & kWhite; break;
    case 0xF0: std::fill(dst, dst + n, p); break;
    case 0x5A: for (size_t i = 0; i < n; ++i) dst[i] ^= p; break;
    default:
        for (size_t i = 0; i < n; ++i) dst[i] = Rop3(op, p, src[i], dst[i]);
    }
}

// Rounds toward minus infinity: -3 / 2 gives q = -1 with a remainder, so the result is -2.
inline int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

inline int32_t Clamp32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The pixel is white when the sum of its channels is above 382 (average above 127): 0x808080 sums
// to 384 and is white, and 0x7F7F7F sums to 381 and is black.
uint32_t ReduceToMono(uint32_t pixel)
{
    uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return sum > 382 ? kWhite : 0;
}

}  // namespace

// A half-open box in device pixels: l and t are inside, r and b are not.
struct TCanvas::DeviceClip {
    int64_t l = 0, t = 0, r = 0, b = 0;
};

// ---------------------------------------------------------------- canvas

TCanvas::TCanvas(TBitmap* bitmap)
    : bitmap_(bitmap),
      font_(std::make_unique<TFont>()),
      brush_(std::make_unique<TBrush>()),
      pen_(std::make_unique<TPen>())
{
}

TCanvas::~TCanvas() = default;

int TCanvas::Scale() const { return bitmap_->Scale(); }

// Starts from the whole store and, when a clip rectangle is set, narrows it to that rectangle
// scaled to device pixels. `clip_` is held in bitmap coordinates, so the origin is not added here.
// A false result means the box is empty, and every caller then draws nothing.
bool TCanvas::Clip(DeviceClip& c) const
{
    const int64_t S = bitmap_->Scale();
    c = DeviceClip{0, 0, bitmap_->DeviceWidth(), bitmap_->DeviceHeight()};
    if (clipSet_) {
        c.l = std::max<int64_t>(c.l, clip_.Left * S);
        c.t = std::max<int64_t>(c.t, clip_.Top * S);
        c.r = std::min<int64_t>(c.r, clip_.Right * S);
        c.b = std::min<int64_t>(c.b, clip_.Bottom * S);
    }
    return c.l < c.r && c.t < c.b;
}

TRect TCanvas::ClipRect() const
{
    DeviceClip c;
    if (!Clip(c)) return TRect{};
    // The clip box lies on whole logical pixels: its device edges are multiples of S.
    const int64_t S = bitmap_->Scale();
    return TRect{Clamp32(c.l / S - origin_.X), Clamp32(c.t / S - origin_.Y), Clamp32(c.r / S - origin_.X),
                 Clamp32(c.b / S - origin_.Y)};
}

// The current origin is added when the rectangle is set, so the stored box does not follow a later
// change of origin.
void TCanvas::SetClipRect(const TRect& r)
{
    clipSet_ = true;
    clip_ = TRect{Clamp32(int64_t(r.Left) + origin_.X), Clamp32(int64_t(r.Top) + origin_.Y),
                  Clamp32(int64_t(r.Right) + origin_.X), Clamp32(int64_t(r.Bottom) + origin_.Y)};
}

// Monochrome targets get only 0 or white; all others get the full colour.
uint32_t TCanvas::DevicePixelOf(TColor color) const
{
    uint32_t p = ColorToPixel(ColorToRGB(color));
    return bitmap_->Monochrome() ? ReduceToMono(p) : p;
}

// Intersects the request with the clip box, so callers may pass rectangles that are reversed,
// empty or far off the store.
void TCanvas::FillDevice(int64_t l, int64_t t, int64_t r, int64_t b, uint32_t pixel,
                         const DeviceClip& c)
{
    l = std::max(l, c.l);
    t = std::max(t, c.t);
    r = std::min(r, c.r);
    b = std::min(b, c.b);
    if (l >= r || t >= b) return;
    for (int64_t y = t; y < b; ++y) {
        uint32_t* row = bitmap_->ScanLine(int32_t(y));
        std::fill(row + l, row + r, pixel);
    }
}

// Returns -1 when the logical pixel's device position is outside the clip box; at scale S only the
// top-left device pixel of the block is read.
TColor TCanvas::Pixel(int32_t x, int32_t y) const
{
    DeviceClip c;
    if (!Clip(c)) return -1;
    // The logical pixel's top-left device pixel.
    const int64_t S = bitmap_->Scale();
    int64_t dx = (int64_t(x) + origin_.X) * S, dy = (int64_t(y) + origin_.Y) * S;
    if (dx < c.l || dx >= c.r || dy < c.t || dy >= c.b) return -1;
    return PixelToColor(bitmap_->ScanLine(int32_t(dy))[dx]);
}

// Fills the logical pixel's whole S x S block of device pixels.
void TCanvas::SetPixel(int32_t x, int32_t y, TColor color)
{
    DeviceClip c;
    if (!Clip(c)) return;
    const int64_t S = bitmap_->Scale();
    int64_t dx = (int64_t(x) + origin_.X) * S, dy = (int64_t(y) + origin_.Y) * S;
    FillDevice(dx, dy, dx + S, dy + S, DevicePixelOf(color), c);
}

// Sets a single device pixel inside the logical pixel's block; offsets outside 0..S-1 are ignored.
void TCanvas::SetDevicePixel(int32_t x, int32_t y, int sx, int sy, TColor color)
{
    DeviceClip c;
    if (!Clip(c)) return;
    const int64_t S = bitmap_->Scale();
    if (sx < 0 || sy < 0 || sx >= S || sy >= S) return;
    int64_t dx = (int64_t(x) + origin_.X) * S + sx, dy = (int64_t(y) + origin_.Y) * S + sy;
    FillDevice(dx, dy, dx + 1, dy + 1, DevicePixelOf(color), c);
}

// Right and bottom are exclusive; a clear brush draws nothing.
void TCanvas::FillRect(const TRect& r)
{
    if (brush_->Style() == bsClear) return;
    DeviceClip c;
    if (!Clip(c)) return;
    const int64_t S = bitmap_->Scale();
    FillDevice((int64_t(r.Left) + origin_.X) * S, (int64_t(r.Top) + origin_.Y) * S, (int64_t(r.Right) + origin_.X) * S,
               (int64_t(r.Bottom) + origin_.Y) * S, DevicePixelOf(brush_->Color()), c);
}

// Each side is one logical pixel (S device pixels) thick. For a one-pixel-tall rectangle the top
// and bottom strips cover the same row.
void TCanvas::FrameRect(const TRect& r)
{
    if (brush_->Style() == bsClear || r.IsEmpty()) return;
    DeviceClip c;
    if (!Clip(c)) return;
    const int64_t S = bitmap_->Scale();
    uint32_t p = DevicePixelOf(brush_->Color());
    int64_t l = (int64_t(r.Left) + origin_.X) * S, t = (int64_t(r.Top) + origin_.Y) * S;
    int64_t rr = (int64_t(r.Right) + origin_.X) * S, b = (int64_t(r.Bottom) + origin_.Y) * S;
    FillDevice(l, t, rr, t + S, p, c);
    FillDevice(l, b - S, rr, b, p, c);
    FillDevice(l, t, l + S, b, p, c);
    FillDevice(rr - S, t, rr, b, p, c);
}

// The corners may come in any order. The pen is at least one logical pixel wide, and the brush
// fills the inside inset by the pen width. At scale 2 with pen width 3, a 10 x 10 rectangle spans
// 20 device pixels, pw is 6, and the brush fills 6..14. The min and max keep a pen wider than half
// the box from drawing past the far edge.
void TCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DeviceClip c;
    if (!Clip(c)) return;
    const int64_t S = bitmap_->Scale();
    int64_t l = (int64_t(std::min(x1, x2)) + origin_.X) * S, r = (int64_t(std::max(x1, x2)) + origin_.X) * S;
    int64_t t = (int64_t(std::min(y1, y2)) + origin_.Y) * S, b = (int64_t(std::max(y1, y2)) + origin_.Y) * S;
    if (l >= r || t >= b) return;
    bool pen = pen_->Style() != psClear;
    int64_t pw = pen ? std::max<int32_t>(1, pen_->Width()) * S : 0;
    if (brush_->Style() != bsClear)
        FillDevice(l + pw, t + pw, r - pw, b - pw, DevicePixelOf(brush_->Color()), c);
    if (pen) {
        uint32_t p = DevicePixelOf(pen_->Color());
        FillDevice(l, t, r, std::min(b, t + pw), p, c);
        FillDevice(l, std::max(t, b - pw), r, b, p, c);
        FillDevice(l, t, std::min(r, l + pw), b, p, c);
        FillDevice(std::max(l, r - pw), t, r, b, p, c);
    }
}

// The pixels of `row` inside the ellipse inscribed in (x1, y1, x2, y2): from..to inclusive,
// from > to when none. A pixel is inside when its centre is: with W = x2 - x1, H = y2 - y1,
// X = 2x + 1 - (x1 + x2) and Y = 2y + 1 - (y1 + y2), when X²H² + Y²W² <= W²H².
void TCanvas::EllipseSpan(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t row,
                          int64_t& from, int64_t& to) const
{
    // Starts as an empty span, so every early return reports "no pixels".
    from = 1;
    to = 0;
    int64_t W = x2 - x1, H = y2 - y1;
    if (W <= 0 || H <= 0 || row < y1 || row >= y2) return;
    int64_t Y = 2 * row + 1 - (y1 + y2);
    int64_t S = x1 + x2;
    int64_t xmax;  // the largest X >= 0 inside on this row
    // Below 2^30 per side, every product fits in 128 bits, so the square-root estimate is
    // corrected to the exact largest xmax. Larger boxes fall back to a long-double estimate.
    if (W < (int64_t(1) << 30) && H < (int64_t(1) << 30)) {
        using i128 = __int128;
        i128 w2 = i128(W) * W, h2 = i128(H) * H;
        i128 rhs = w2 * h2 - i128(Y) * Y * w2;
        if (rhs < 0) return;
        xmax = int64_t(std::sqrt(double(rhs) / double(h2)));
        while (xmax > 0 && i128(xmax) * xmax * h2 > rhs) --xmax;
        while (i128(xmax + 1) * (xmax + 1) * h2 <= rhs) ++xmax;
    } else {
        long double dy = (long double)Y / H;
        if (dy * dy > 1) return;
        xmax = int64_t(std::floor(W * std::sqrt(1 - dy * dy)));
    }
    // X = 2x + 1 - S within [-xmax, xmax]
    from = -FloorDiv(-(S - 1 - xmax), 2);  // ceil((S - 1 - xmax) / 2)
    to = FloorDiv(S - 1 + xmax, 2);
    from = std::max(from, x1);
    to = std::min(to, x2 - 1);
}

// The outer span of each device row gets the pen colour. The span of the ellipse inset by the pen
// width gets the brush colour, and a row with no inner span is all pen. Only rows inside both the
// ellipse's box and the clip box are visited.
void TCanvas::Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DeviceClip c;
    if (!Clip(c)) return;
    // Decided row by row of device pixels: the outline is as fine as the device.
    const int64_t S = bitmap_->Scale();
    int64_t l = (int64_t(std::min(x1, x2)) + origin_.X) * S, r = (int64_t(std::max(x1, x2)) + origin_.X) * S;
    int64_t t = (int64_t(std::min(y1, y2)) + origin_.Y) * S, b = (int64_t(std::max(y1, y2)) + origin_.Y) * S;
    bool pen = pen_->Style() != psClear;
    bool fill = brush_->Style() != bsClear;
    if (!pen && !fill) return;
    int64_t pw = pen ? std::max<int32_t>(1, pen_->Width()) * S : 0;
    uint32_t penPix = DevicePixelOf(pen_->Color()), brushPix = DevicePixelOf(brush_->Color());
    for (int64_t y = std::max(t, c.t); y < std::min(b, c.b); ++y) {
        int64_t a, z;
        EllipseSpan(l, t, r, b, y, a, z);
        if (a > z) continue;
        if (!pen) {
            FillDevice(a, y, z + 1, y + 1, brushPix, c);
            continue;
        }
        int64_t ia, iz;
        EllipseSpan(l + pw, t + pw, r - pw, b - pw, y, ia, iz);
        if (ia > iz) {
            FillDevice(a, y, z + 1, y + 1, penPix, c);
            continue;
        }
        if (fill) FillDevice(ia, y, iz + 1, y + 1, brushPix, c);
        FillDevice(a, y, ia, y + 1, penPix, c);
        FillDevice(iz + 1, y, z + 1, y + 1, penPix, c);
    }
}

// The pen position moves to (x, y) even when nothing is drawn, so a clear pen or an empty clip
// still advances it.
void TCanvas::LineTo(int32_t x, int32_t y)
{
    TPoint from = penPos_;
    penPos_ = Point(x, y);
    DeviceClip dc;
    if (pen_->Style() == psClear || !Clip(dc)) return;
    // The walk goes over logical pixels; each step fills its pen square in device pixels.
    const int64_t S = bitmap_->Scale();
    // The device clip box divided by S gives the same box in logical pixels, where the walk runs.
    const DeviceClip c{dc.l / S, dc.t / S, dc.r / S, dc.b / S};
    uint32_t p = DevicePixelOf(pen_->Color());
    int64_t pw = std::max<int32_t>(1, pen_->Width());
    // Dash patterns as alternating on/off run lengths, for thin pens only.
    static const std::vector<int> kPatterns[] = {
        {}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}, {}, {}};
    // The style indexes the pattern table, so styles from 5 up and pens wider than one pixel draw
    // solid.
    const std::vector<int>& pattern =
        (pw == 1 && pen_->Style() < 5) ? kPatterns[pen_->Style()] : kPatterns[0];
    int64_t x0 = int64_t(from.X) + origin_.X, y0 = int64_t(from.Y) + origin_.Y;
    int64_t x1 = int64_t(x) + origin_.X, y1 = int64_t(y) + origin_.Y;
    // A line that starts far outside the clip box starts its walk where it enters the box
    // (widened by the pen), so an end point billions of pixels away costs nothing.
    {
        // A Liang-Barsky clip of the segment against the box widened by the pen. A segment that
        // misses the box returns, and t0 > 0 moves the start to where it enters. The end is not
        // moved; the break at the bottom of the loop stops the walk instead.
        double bl = double(c.l - pw), bt = double(c.t - pw), br = double(c.r + pw), bb = double(c.b + pw);
        double fx = double(x0), fy = double(y0), ddx = double(x1 - x0), ddy = double(y1 - y0);
        double t0 = 0, t1 = 1;
        auto clipEdge = [&](double p, double q) {  // p t <= q
            if (p == 0) return q >= 0;
            double t = q / p;
            if (p < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            return t0 <= t1;
        };
        if (!clipEdge(-ddx, fx - bl) || !clipEdge(ddx, br - fx) || !clipEdge(-ddy, fy - bt) ||
            !clipEdge(ddy, bb - fy))
            return;
        if (t0 > 0) {
            x0 = int64_t(std::llround(fx + t0 * ddx));
            y0 = int64_t(std::llround(fy + t0 * ddy));
        }
    }
    // A Bresenham walk with dy kept negative. It runs `steps` times, drawing the start but not the
    // end point: (0,0) to (3,0) draws x = 0, 1, 2, and a zero-length line draws nothing.
    int64_t dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    size_t seg = 0;
    int run = 0;
    int64_t steps = std::max(dx, -dy);
    for (int64_t i = 0; i < steps; ++i) {
        bool on = pattern.empty() || seg % 2 == 0;
        if (on) {
            // The pen square is centred on the point: pw 3 covers x0-1..x0+1, and pw 4 covers
            // x0-1..x0+2.
            int64_t h = (pw - 1) / 2;
            FillDevice((x0 - h) * S, (y0 - h) * S, (x0 - h + pw) * S, (y0 - h + pw) * S, p, dc);
        }
        // `run` counts pixels in the current segment, and even segments draw: {18, 6} gives 18 on,
        // then 6 off.
        if (!pattern.empty() && ++run >= pattern[seg]) {
            run = 0;
            seg = (seg + 1) % pattern.size();
        }
        if (x0 == x1 && y0 == y1) break;
        int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
        // Once the walk has left the clip box and moves away from it, nothing more shows.
        if ((sx > 0 && x0 >= c.r + pw) || (sx < 0 && x0 < c.l - pw) ||
            (sy > 0 && y0 >= c.b + pw) || (sy < 0 && y0 < c.t - pw))
            break;
    }
}

// ---------------------------------------------------------------- text

int32_t TCanvas::TextWidth(const std::string& text) const { return font_->Face().TextWidth(text); }

// The height is the font's line height whatever the text.
int32_t TCanvas::TextHeight(const std::string&) const { return font_->Metrics().Height; }

TSize TCanvas::TextExtent(const std::string& text) const
{
    return TSize{TextWidth(text), TextHeight(text)};
}

// Glyphs of `text` with the cell's top-left at (x, y) of the bitmap's logical grid; no
// background. The character at `underlineIndex` (when >= 0) gets its own underline.
//
// The line takes exactly the room its logical measures say (TextWidth). On a scaled
// bitmap the glyphs come from the face rendered at the scaled size, spaced by that face's
// own advances, stretched evenly to the line's scaled width: a hinted small face rounds
// its advances to whole pixels, and spacing a larger face by them would open gaps.
void TCanvas::DrawTextLine(int64_t x, int64_t y, const std::string& text, int underlineIndex,
                           const DeviceClip& c)
{
    // `inkFace` is the face rendered at the bitmap's scale, and it supplies the glyph images;
    // `face` supplies the logical advances and metrics.
    const int64_t S = bitmap_->Scale();
    TFontFace& face = font_->Face();
    TFontFace& inkFace = font_->Face(int(S));
    const TFontMetrics& m = face.Metrics();
    uint32_t ink = DevicePixelOf(font_->Color());
    int64_t baseline = (y + m.Ascent) * S;  // device
    int64_t logicalWidth = 0, inkWidth = 0;
    for (unsigned char ch : text) {
        logicalWidth += face.Glyph(ch).Advance;
        if (S > 1) inkWidth += inkFace.Glyph(ch).Advance;
    }
    // Device position of the pen before character i, given the ink face's advances so far.
    auto penAt = [&](int64_t logicalSoFar, int64_t inkSoFar) {
        if (S == 1) return x + logicalSoFar;
        if (inkWidth <= 0) return (x + logicalSoFar) * S;
        // Places the pen in proportion to the ink advanced so far, rounded to the nearest device
        // pixel. With logical width 10, S = 2 and ink width 22, halfway (ink 11) gives (440 + 22)
        // / 44 = 10 of 20.
        return x * S + (2 * inkSoFar * logicalWidth * S + inkWidth) / (2 * inkWidth);
    };
    int64_t logicalPen = 0, inkPen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const TGlyph& measure = face.Glyph(uint8_t(text[i]));
        const TGlyph& g = S == 1 ? measure : inkFace.Glyph(uint8_t(text[i]));
        const int64_t from = penAt(logicalPen, inkPen);
        int64_t gx = from + g.Left, gy = baseline - g.Top;
        // Glyph boxes entirely outside the clip box are skipped without a per-row check.
        if (gx < c.r && gy < c.b && gx + g.Width > c.l && gy + g.Height > c.t) {
            for (int32_t row = 0; row < g.Height; ++row) {
                int64_t py = gy + row;
                if (py < c.t || py >= c.b) continue;
                uint32_t* out = bitmap_->ScanLine(int32_t(py));
                const uint8_t* bits = g.Bits.data() + size_t(row) * size_t(g.Width);
                for (int32_t col = 0; col < g.Width; ++col) {
                    int64_t px = gx + col;
                    // Any non-zero glyph sample is set to full ink, with no blending.
                    if (bits[col] && px >= c.l && px < c.r) out[px] = ink;
                }
            }
        }
        logicalPen += measure.Advance;
        inkPen += g.Advance;
        // The single-character underline runs from this character's pen start to the next
        // character's start.
        if (int(i) == underlineIndex)
            FillDevice(from, baseline + m.UnderlinePosition * S, penAt(logicalPen, inkPen),
                       baseline + (m.UnderlinePosition + m.UnderlineThickness) * S, ink, c);
    }
    const int64_t end = (x + logicalWidth) * S;
    TFontStyles st = font_->Style();
    // Underline and strike-out span the line's whole logical width, in device pixels.
    if (st.Contains(fsUnderline))
        FillDevice(x * S, baseline + m.UnderlinePosition * S, end,
                   baseline + (m.UnderlinePosition + m.UnderlineThickness) * S, ink, c);
    if (st.Contains(fsStrikeOut))
        FillDevice(x * S, baseline - m.StrikeOutPosition * S, end,
                   baseline + (m.StrikeOutThickness - m.StrikeOutPosition) * S, ink, c);
}

// When the clip box is empty the pen still moves right by the text width. Otherwise it ends after
// the text with y unchanged.
void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text)
{
    DeviceClip c;
    if (!Clip(c)) {
        penPos_.X = Clamp32(int64_t(x) + TextWidth(text));
        return;
    }
    const int64_t S = bitmap_->Scale();
    int64_t dx = int64_t(x) + origin_.X, dy = int64_t(y) + origin_.Y;
    int32_t w = TextWidth(text);
    // The background covers the text width by the font's line height.
    if (brush_->Style() != bsClear)
        FillDevice(dx * S, dy * S, (dx + w) * S, (dy + font_->Metrics().Height) * S, DevicePixelOf(brush_->Color()), c);
    DrawTextLine(dx, dy, text, -1, c);
    penPos_ = Point(Clamp32(int64_t(x) + w), y);
}

// The text is clipped to `r` as well, and the brush fills all of `r` that lies inside the clip.
// (x, y) places the text on its own, not relative to `r`.
void TCanvas::TextRect(const TRect& r, int32_t x, int32_t y, const std::string& text)
{
    DeviceClip c;
    if (!Clip(c)) return;
    const int64_t S = bitmap_->Scale();
    c.l = std::max(c.l, (int64_t(r.Left) + origin_.X) * S);
    c.t = std::max(c.t, (int64_t(r.Top) + origin_.Y) * S);
    c.r = std::min(c.r, (int64_t(r.Right) + origin_.X) * S);
    c.b = std::min(c.b, (int64_t(r.Bottom) + origin_.Y) * S);
    if (c.l >= c.r || c.t >= c.b) return;
    if (brush_->Style() != bsClear) FillDevice(c.l, c.t, c.r, c.b, DevicePixelOf(brush_->Color()), c);
    DrawTextLine(int64_t(x) + origin_.X, int64_t(y) + origin_.Y, text, -1, c);
}

namespace {

struct TextLine {
    std::string text;
    // Counted in the stripped text, not in the source string.
    int underline = -1;  // index of the prefixed character, -1 for none
};

// Removes prefix marks: "&x" underlines x, "&&" is a literal '&'. Only the last prefixed
// character of a line is underlined.
TextLine StripPrefix(const std::string& s, bool prefix)
{
    TextLine out;
    if (!prefix) {
        out.text = s;
        return out;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != '&') out.underline = int(out.text.size());
        } else if (s[i] == '&') {
            continue;  // a lone trailing mark prefixes nothing
        }
        out.text += s[i];
    }
    return out;
}

}  // namespace

// Splits the text into lines, strips prefix marks, and wraps at word boundaries. With DT_CALCRECT
// it only measures; otherwise it aligns and draws each line. The return value is always the total
// height of the lines.
int32_t TCanvas::DrawText(const std::string& text, TRect& r, uint32_t format)
{
    TFontFace& face = font_->Face();
    const TFontMetrics& m = face.Metrics();
    int64_t lineHeight = m.Height + ((format & DT_EXTERNALLEADING) ? m.ExternalLeading : 0);
    // A tab stop falls every 8 average character widths: with 40 between stops, a width of 15
    // jumps to 40, and a width of 40 jumps to 80.
    int64_t tabWidth = std::max<int64_t>(1, int64_t(8) * std::max(1, m.AveCharWidth));
    bool expandTabs = format & DT_EXPANDTABS;

    // Width of a run of characters starting at line offset `x0` (tabs jump to stops).
    auto widthOf = [&](const std::string& s) {
        int64_t w = 0;
        for (unsigned char ch : s) {
            if (expandTabs && ch == '\t') w = (w / tabWidth + 1) * tabWidth;
            else w += face.Glyph(ch).Advance;
        }
        return w;
    };

    // 1. Logical lines.
    std::vector<std::string> logical;
    // A single line keeps CR and LF as ordinary characters. Otherwise CR LF counts as one break,
    // and a trailing break adds an empty last line.
    if (format & DT_SINGLELINE) {
        logical.push_back(text);
    } else {
        std::string cur;
        for (size_t i = 0; i < text.size(); ++i) {
            char ch = text[i];
            if (ch == '\r' || ch == '\n') {
                logical.push_back(cur);
                cur.clear();
                if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                cur += ch;
            }
        }
        logical.push_back(cur);
    }

    // 2. Prefixes and word wrapping into display lines.
    std::vector<TextLine> lines;
    int64_t limit = r.Width();
    bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    for (const std::string& raw : logical) {
        TextLine line = StripPrefix(raw, !(format & DT_NOPREFIX));
        if (!wrap || widthOf(line.text) <= limit) {
            lines.push_back(line);
            continue;
        }
        const std::string& s = line.text;
        size_t pos = 0;
        while (pos < s.size()) {
            // The longest head of s[pos..] that ends at a word boundary and fits.
            size_t end = pos, lastFit = std::string::npos;
            // Each step takes any spaces and then the next word, and stops before the head
            // outgrows the limit.
            while (end < s.size()) {
                size_t wordEnd = end;
                while (wordEnd < s.size() && s[wordEnd] == ' ') ++wordEnd;
                while (wordEnd < s.size() && s[wordEnd] != ' ') ++wordEnd;
                if (widthOf(s.substr(pos, wordEnd - pos)) > limit) break;
                lastFit = wordEnd;
                end = wordEnd;
            }
            size_t cut;
            if (lastFit != std::string::npos && lastFit > pos) {
                cut = lastFit;
            } else {
                // The first word alone is too long: as many characters as fit, at least one.
                cut = pos + 1;
                // A word wider than the limit is cut between characters, always taking at least
                // one.
                while (cut < s.size() && s[cut] != ' ' && widthOf(s.substr(pos, cut + 1 - pos)) <= limit)
                    ++cut;
            }
            TextLine piece;
            piece.text = s.substr(pos, cut - pos);
            while (!piece.text.empty() && piece.text.back() == ' ') piece.text.pop_back();
            // The underline survives only in the piece that holds its character, re-indexed to
            // that piece.
            if (line.underline >= int(pos) && line.underline < int(cut))
                piece.underline = line.underline - int(pos);
            lines.push_back(piece);
            pos = cut;
            while (pos < s.size() && s[pos] == ' ') ++pos;  // spaces at a break vanish
        }
        // An empty line that reaches the wrapping loop still yields one display line, so the line
        // count and height stay right.
        if (s.empty()) lines.push_back(TextLine{});
    }

    int64_t total = int64_t(lines.size()) * lineHeight;
    // The rectangle is resized to the widest line and the total height; nothing is drawn.
    if (format & DT_CALCRECT) {
        int64_t widest = 0;
        for (const auto& l : lines) widest = std::max(widest, widthOf(l.text));
        r.Right = Clamp32(int64_t(r.Left) + widest);
        r.Bottom = Clamp32(int64_t(r.Top) + total);
        return Clamp32(total);
    }

    DeviceClip c;
    if (!Clip(c)) return Clamp32(total);
    // Layout in the bitmap's logical grid; only clipping and filling go to device pixels.
    const int64_t S = bitmap_->Scale();
    int64_t L = int64_t(r.Left) + origin_.X, T = int64_t(r.Top) + origin_.Y;
    int64_t R = int64_t(r.Right) + origin_.X, B = int64_t(r.Bottom) + origin_.Y;
    // Unless DT_NOCLIP is set, drawing stays inside `r`.
    if (!(format & DT_NOCLIP)) {
        c.l = std::max(c.l, L * S);
        c.t = std::max(c.t, T * S);
        c.r = std::min(c.r, R * S);
        c.b = std::min(c.b, B * S);
        if (c.l >= c.r || c.t >= c.b) return Clamp32(total);
    }
    int64_t y = T;
    // Vertical alignment applies only to a single line: with T = 0, B = 30 and a line height of
    // 13, DT_VCENTER starts at y = 8.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = T + (B - T - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = B - lineHeight;
    }
    bool opaque = brush_->Style() != bsClear;
    uint32_t back = DevicePixelOf(brush_->Color());
    for (const auto& line : lines) {
        int64_t w = widthOf(line.text);
        int64_t x = L;
        if (format & DT_CENTER) x = L + (R - L - w) / 2;
        else if (format & DT_RIGHT) x = R - w;
        // The background covers each line's own width and the font height, not the rectangle.
        if (opaque) FillDevice(x * S, y * S, (x + w) * S, (y + m.Height) * S, back, c);
        if (expandTabs && line.text.find('\t') != std::string::npos) {
            // Draw the pieces between tabs at their stops.
            int64_t pen = 0;
            std::string piece;
            int pieceStart = 0;
            // Draws the text gathered since the last tab, carrying the underline only if it falls
            // in that text, and advances the pen by its width.
            auto flush = [&](int endIndex) {
                int ul = (line.underline >= pieceStart && line.underline < endIndex)
                             ? line.underline - pieceStart : -1;
                DrawTextLine(x + pen, y, piece, ul, c);
                pen += face.TextWidth(piece);
                piece.clear();
            };
            for (int i = 0; i < int(line.text.size()); ++i) {
                if (line.text[i] == '\t') {
                    flush(i);
                    pen = (pen / tabWidth + 1) * tabWidth;
                    pieceStart = i + 1;
                } else {
                    piece += line.text[i];
                }
            }
            flush(int(line.text.size()));
        } else {
            DrawTextLine(x, y, line.text, line.underline, c);
        }
        y += lineHeight;
    }
    return Clamp32(total);
}

// ---------------------------------------------------------------- block transfers

// mode 0: raster operation CopyMode(); mode 1: brush copy replacing keyColor.
void TCanvas::Transfer(const TRect& dest, const TBitmap* src, const TRect& source, uint32_t srcBack,
                       int mode, TColor keyColor)
{
    // In mode 0 each destination pixel is combined with its source pixel by the raster operation
    // held in bits 16..23 of the copy mode, with the brush colour as the pattern. In mode 1,
    // source pixels equal to the key colour become the brush colour (or stay untouched with a
    // clear brush), and all others are copied.
    if (!src || src->Empty()) return;
    // Both rectangles in device pixels of their bitmaps; between different scales the
    // copy is a stretch by nearest neighbour (whole factors repeat or drop pixels evenly).
    const int64_t Sd = bitmap_->Scale(), Ss = src->Scale();
    int64_t dw = dest.Width() * Sd, dh = dest.Height() * Sd, sw = source.Width() * Ss, sh = source.Height() * Ss;
    // A zero or reversed rectangle on either side copies nothing.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    DeviceClip c;
    if (!Clip(c)) return;
    int64_t dl = (int64_t(dest.Left) + origin_.X) * Sd, dt = (int64_t(dest.Top) + origin_.Y) * Sd;
    const int64_t sl = int64_t(source.Left) * Ss, st = int64_t(source.Top) * Ss;
    int64_t x0 = std::max(dl, c.l), x1 = std::min(dl + dw, c.r);
    int64_t y0 = std::max(dt, c.t), y1 = std::min(dt + dh, c.b);
    if (x0 >= x1 || y0 >= y1) return;

    // Source column of each destination column under the centre of the destination pixel.
    // (Extents reach 2^32, so the product of two needs more than 64 bits.)
    using i128 = __int128;
    auto mapX = [&](int64_t x) {
        // Samples under the centre of each destination pixel. A 2x stretch (sw 4, dw 8) maps
        // offset 3 to (7*4) / 16 = 1, and halving (sw 8, dw 4) maps offset 1 to 3*8 / 8 = 3.
        return sw == dw ? sl + (x - dl) : sl + int64_t((i128(x - dl) * 2 + 1) * sw / (i128(dw) * 2));
    };
    auto mapY = [&](int64_t y) {
        return sh == dh ? st + (y - dt) : st + int64_t((i128(y - dt) * 2 + 1) * sh / (i128(dh) * 2));
    };
    const int64_t srcW = src->DeviceWidth(), srcH = src->DeviceHeight();
    // The mapping is monotonic: trim the columns whose source lies outside the bitmap.
    while (x0 < x1 && (mapX(x0) < 0 || mapX(x0) >= srcW)) ++x0;
    while (x1 > x0 && (mapX(x1 - 1) < 0 || mapX(x1 - 1) >= srcW)) --x1;
    if (x0 >= x1) return;
    size_t n = size_t(x1 - x0);
    bool contiguous = sw == dw;
    const int64_t firstX = mapX(x0);
    std::vector<int32_t> xmap;
    // Mode 1 always reads through the column map, even at 1:1.
    if (!contiguous || mode == 1) {
        xmap.resize(n);
        for (size_t i = 0; i < n; ++i) xmap[i] = int32_t(mapX(x0 + int64_t(i)));
    }

    // Reading and writing the same bitmap: read from a snapshot.
    std::vector<uint32_t> snapshot;
    const uint32_t* srcBits = src->Bits();
    // Reading from a copy means an overlapping copy within one bitmap sees only the original
    // pixels.
    if (src == bitmap_) {
        snapshot.assign(src->Bits(), src->Bits() + size_t(srcW) * size_t(srcH));
        srcBits = snapshot.data();
    }
    size_t srcStride = size_t(srcW);

    bool srcMono = src->Monochrome(), dstMono = bitmap_->Monochrome();
    // From a monochrome source, white becomes the brush colour and black the font colour. Into a
    // monochrome target, pixels equal to the source's background colour become white and all
    // others black.
    uint32_t monoBlack = DevicePixelOf(font_->Color()), monoWhite = DevicePixelOf(brush_->Color());
    enum { kNone, kMonoToColor, kColorToMono } conv =
        srcMono && !dstMono ? kMonoToColor : (!srcMono && dstMono ? kColorToMono : kNone);
    uint8_t op = uint8_t(copyMode_ >> 16);
    uint32_t pattern = DevicePixelOf(brush_->Color());
    // The key is compared with the raw source pixel, before any monochrome conversion.
    uint32_t key = ColorToPixel(ColorToRGB(keyColor));
    bool keyClear = brush_->Style() == bsClear;

    // Unconverted 1:1 rows combine straight from the source row.
    bool direct = contiguous && conv == kNone && mode == 0;
    std::vector<uint32_t> row(direct ? 0 : n);
    for (int64_t y = y0; y < y1; ++y) {
        int64_t sy = mapY(y);
        // Destination rows whose source row lies outside the source bitmap are left alone.
        if (sy < 0 || sy >= srcH) continue;
        const uint32_t* in = srcBits + size_t(sy) * srcStride;
        uint32_t* out = bitmap_->ScanLine(int32_t(y)) + x0;
        if (mode == 1) {
            for (size_t i = 0; i < n; ++i) {
                uint32_t s = in[xmap[i]];
                if (s == key) {
                    if (!keyClear) out[i] = pattern;
                    continue;
                }
                if (conv == kMonoToColor) s = s ? monoWhite : monoBlack;
                else if (conv == kColorToMono) s = s == srcBack ? kWhite : 0;
                out[i] = s;
            }
            continue;
        }
        if (direct) {
            ApplyRop(op, pattern, in + firstX, out, n);
            continue;
        }
        if (contiguous) std::memcpy(row.data(), in + firstX, n * sizeof(uint32_t));
        else for (size_t i = 0; i < n; ++i) row[i] = in[xmap[i]];
        if (conv == kMonoToColor)
            for (auto& s : row) s = s ? monoWhite : monoBlack;
        else if (conv == kColorToMono)
            for (auto& s : row) s = s == srcBack ? kWhite : 0;
        ApplyRop(op, pattern, row.data(), out, n);
    }
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas* canvas, const TRect& source)
{
    if (!canvas) return;
    // The source rectangle is shifted by the source canvas's origin, while Transfer adds this
    // canvas's origin to `dest`. Pixels equal to the source canvas's brush colour count as
    // background in a colour-to-monochrome copy.
    TRect s{Clamp32(int64_t(source.Left) + canvas->origin_.X), Clamp32(int64_t(source.Top) + canvas->origin_.Y),
            Clamp32(int64_t(source.Right) + canvas->origin_.X),
            Clamp32(int64_t(source.Bottom) + canvas->origin_.Y)};
    uint32_t back = ColorToPixel(ColorToRGB(canvas->Brush()->Color()));
    Transfer(dest, canvas->bitmap_, s, back, 0, 0);
}

void TCanvas::Draw(int32_t x, int32_t y, const TBitmap* bitmap)
{
    if (!bitmap) return;
    // The destination takes the bitmap's logical size, so Transfer handles any difference of
    // scale.
    StretchDraw(TRect{x, y, Clamp32(int64_t(x) + bitmap->Width()), Clamp32(int64_t(y) + bitmap->Height())},
                bitmap);
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap* bitmap)
{
    if (!bitmap || bitmap->Empty()) return;
    // The bitmap's own canvas brush gives the background colour for a colour-to-monochrome copy.
    uint32_t back = ColorToPixel(ColorToRGB(bitmap->Canvas()->Brush()->Color()));
    Transfer(r, bitmap, TRect{0, 0, bitmap->Width(), bitmap->Height()}, back, 0, 0);
}

void TCanvas::BrushCopy(const TRect& dest, const TBitmap* bitmap, const TRect& source, TColor color)
{
    if (!bitmap) return;
    uint32_t back = ColorToPixel(ColorToRGB(bitmap->Canvas()->Brush()->Color()));
    // Mode 1 replaces pixels of `color` with this canvas's brush.
    Transfer(dest, bitmap, source, back, 1, color);
}
