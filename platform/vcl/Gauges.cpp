/*
 * A progress gauge that shows Progress, relative to MinValue and MaxValue, as a percentage in one
 * of five kinds: text alone, a horizontal or vertical bar, a pie sector or a needle. Each setter
 * stores its value and repaints through Refresh; the value setters also raise an accessibility
 * value notification. PercentDone turns the three values into a whole percentage, and Paint draws
 * everything from that single number. The property table and the class registration let stored
 * form descriptions create gauges and set their properties by name.
 */
#include "platform/vcl/Gauges.h"

#include <algorithm>
#include <cmath>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/vcl/PublishControl.h"
#include "platform/vcl/Accessibility.h"
#include "platform/rtl/NumFormat.h"

namespace {

// The names under which stored forms carry Kind, one for each gauge kind that Paint handles.
const TIdentTable KindIdents = {{gkText, "gkText"},
                                {gkHorizontalBar, "gkHorizontalBar"},
                                {gkVerticalBar, "gkVerticalBar"},
                                {gkPie, "gkPie"},
                                {gkNeedle, "gkNeedle"}};
// Only the two styles the gauge can draw are named, which matches SetBorderStyle folding every
// other style to bsNone.
const TIdentTable BorderIdents = {{bsNone, "bsNone"}, {bsSingle, "bsSingle"}};

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The entries follow the order of this list, beginning with Align and ending with the mouse and
// drag events; each declared default (BackColor white, Kind horizontal bar, MaxValue 100, ShowText
// true) is given with its entry.
PUBLISHED_PROPERTIES(TGauge, TGraphicControl)
{
    PublishInherited(P, {"Align"});
    P.Color("BackColor", PALLIMER_GETTER(BackColor), &TGauge::SetBackColor).Default(clWhite);
    P.Enum("BorderStyle", PALLIMER_GETTER(BorderStyle), &TGauge::SetBorderStyle, BorderIdents).Default(bsSingle);
    PublishInherited(P, {"Color", "Enabled"});
    P.Color("ForeColor", PALLIMER_GETTER(ForeColor), &TGauge::SetForeColor).Default(clBlack);
    PublishInherited(P, {"Font"});
    P.Enum("Kind", PALLIMER_GETTER(Kind), &TGauge::SetKind, KindIdents).Default(gkHorizontalBar);
    PUBLISH_INT(MinValue, 0);
    PUBLISH_INT(MaxValue, 100);
    PublishInherited(P, {"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"});
    PUBLISH_INT(Progress, 0);
    PublishInherited(P, {"ShowHint"});
    PUBLISH_BOOL(ShowText, true);
    PublishInherited(P, {"Visible", "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown",
                         "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

REGISTER_CLASS(TGauge);

TGauge::TGauge(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // csOpaque is set because Paint always covers the whole client rectangle, either with the
    // frame and the background fill or with the fill alone.
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 100, 100);
}

int32_t TGauge::PercentDone() const
{
    // The range is computed in 64 bits because MaxValue minus MinValue can exceed int32. For
    // example, min -50, max 50 and progress 0 give (0 + 50) * 100 / 100 = 50.
    int64_t range = int64_t(maxValue_) - minValue_;
    // When the range is empty or reversed (max <= min), the percentage is 0 instead of a division
    // by zero.
    if (range <= 0) return 0;
    return int32_t((int64_t(progress_) - minValue_) * 100 / range);
}

void TGauge::SetKind(TGaugeKind v)
{
    kind_ = v;
    Refresh();
}

void TGauge::SetMinValue(int32_t v)
{
    if (v == minValue_) return;
    minValue_ = v;
    // Progress is pulled up to the new minimum. If the new minimum is above MaxValue, PercentDone
    // reports 0.
    if (progress_ < v) progress_ = v;
    Refresh();
    NotifyAccessibility(this, TAccessibleChange::Value);
}

void TGauge::SetMaxValue(int32_t v)
{
    if (v == maxValue_) return;
    maxValue_ = v;
    // Progress is pulled down to the new maximum, so it stays within range whenever min <= max.
    if (progress_ > v) progress_ = v;
    Refresh();
    NotifyAccessibility(this, TAccessibleChange::Value);
}

void TGauge::SetProgress(int32_t v)
{
    // The upper bound is max(min, max) because std::clamp needs lo <= hi; when max < min, progress
    // is pinned to min.
    v = std::clamp(v, minValue_, std::max(minValue_, maxValue_));
    if (v == progress_) return;
    int32_t before = PercentDone();
    progress_ = v;
    // The gauge repaints only when the whole percentage changes. With a range of 1000, moving from
    // 500 to 504 stays at 50% and does not repaint. Nothing repaints while the form is loading.
    if (PercentDone() != before && !Loading()) Refresh();
    if (!Loading()) NotifyAccessibility(this, TAccessibleChange::Value);
}

void TGauge::SetForeColor(TColor v)
{
    foreColor_ = v;
    Refresh();
}

void TGauge::SetBackColor(TColor v)
{
    backColor_ = v;
    Refresh();
}

void TGauge::SetBorderStyle(TBorderStyle v)
{
    // Any style other than bsSingle, such as bsSizeable, is stored as bsNone.
    borderStyle_ = v == bsSingle ? bsSingle : bsNone;
    Refresh();
}

void TGauge::SetShowText(bool v)
{
    showText_ = v;
    Refresh();
}

void TGauge::Paint()
{
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    if (borderStyle_ == bsSingle) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(clBlack);
        c.FrameRect(r);
        // The one-pixel black frame is excluded from r, so the background, the fill and the text
        // lie inside it.
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    if (r.IsEmpty()) return;
    int32_t pct = PercentDone();
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(kind_ == gkText ? backColor_ : backColor_);
    c.FillRect(r);
    int32_t w = int32_t(r.Width()), h = int32_t(r.Height());
    TRect filled{};
    switch (kind_) {
    case gkHorizontalBar:
        // The bar width is truncated: an inner width of 98 at 37% gives 98 * 37 / 100 = 36 pixels.
        filled = Rect(r.Left, r.Top, r.Left + int32_t(int64_t(w) * pct / 100), r.Bottom);
        break;
    case gkVerticalBar:
        // The vertical bar grows upward from the bottom edge.
        filled = Rect(r.Left, r.Bottom - int32_t(int64_t(h) * pct / 100), r.Right, r.Bottom);
        break;
    case gkPie: {
        // The sector from twelve o'clock clockwise, pixel by pixel.
        double cx = r.Left + w / 2.0, cy = r.Top + h / 2.0;
        c.Brush()->SetColor(foreColor_);
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) {
                // Pixel centres are normalised to the ellipse inscribed in r, so the unit circle
                // test at the next step fits the sector to non-square gauges.
                double dx = (x + 0.5 - cx) / (w / 2.0), dy = (y + 0.5 - cy) / (h / 2.0);
                if (dx * dx + dy * dy > 1.0) continue;
                // atan2(dx, -dy) measures the angle clockwise from straight up, because screen y
                // grows downward. A pixel due right has dx 1 and dy 0, giving pi/2, which is 25%.
                double a = std::atan2(dx, -dy);
                if (a < 0) a += 2 * kPi;
                if (a <= 2 * kPi * pct / 100.0) c.SetPixel(x, y, foreColor_);
            }
        break;
    }
    case gkNeedle: {
        // A needle from the bottom centre sweeping from left (0%) to right (100%).
        double cx = r.Left + w / 2.0, cy = r.Bottom - 1;
        // The angle is pi (pointing left) at 0%, pi/2 (straight up) at 50% and 0 (pointing right)
        // at 100%.
        double a = kPi * (1.0 - pct / 100.0);
        c.Pen()->SetColor(foreColor_);
        c.Pen()->SetWidth(1);
        c.MoveTo(int32_t(cx), int32_t(cy));
        // The tip lies on a half ellipse with a horizontal radius of half the width and a vertical
        // radius of the full height, each less one pixel to stay inside r.
        c.LineTo(int32_t(cx + std::cos(a) * (w / 2.0 - 1)), int32_t(cy - std::sin(a) * (h - 1)));
        break;
    }
    case gkText: break;
    }
    // filled stays empty for the pie, the needle and text kinds, because they either drew their
    // own foreground or have none.
    if (!filled.IsEmpty()) {
        c.Brush()->SetColor(foreColor_);
        c.FillRect(filled);
    }
    if (!showText_) return;
    // The percentage in the middle: in the bar's colour over the background and in the
    // background's colour over the bar.
    std::string text = IntToStr(pct) + "%";
    c.SetFont(Font());
    c.Brush()->SetStyle(bsClear);
    // The caller's clip is saved so that each text pass can be narrowed to its own area and the
    // clip restored afterwards.
    TRect oldClip = c.ClipRect();
    auto drawIn = [&](const TRect& area, TColor color) {
        TRect clip = IntersectRect(oldClip, area);
        if (clip.IsEmpty()) return;
        c.SetClipRect(clip);
        c.Font()->SetColor(color);
        // Both passes centre the text in the whole of r and differ only in clipping, so the two
        // colours meet exactly at the bar's edge.
        TRect tr = r;
        c.DrawText(text, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    if (kind_ == gkHorizontalBar || kind_ == gkVerticalBar) {
        // rest is the unfilled part of the bar: right of the fill for a horizontal bar, above it
        // for a vertical one, and all of r at 0%.
        TRect rest = kind_ == gkHorizontalBar ? Rect(filled.IsEmpty() ? r.Left : filled.Right, r.Top, r.Right, r.Bottom)
                                              : Rect(r.Left, r.Top, r.Right, filled.IsEmpty() ? r.Bottom : filled.Top);
        drawIn(rest, foreColor_);
        if (!filled.IsEmpty()) drawIn(filled, backColor_);
    } else {
        // Text-only gauges draw the text in ForeColor, while the pie and the needle draw it in
        // black.
        drawIn(r, kind_ == gkPie || kind_ == gkNeedle ? clBlack : foreColor_);
    }
    c.SetClipRect(oldClip);
    c.Brush()->SetStyle(bsSolid);
}
