/*
 * Publishes and draws TProgressBar. Min, Max and Position are kept as 16-bit values. Each setter
 * truncates its argument, then calls Coerce to keep Position in range before repainting and
 * telling accessibility. Paint converts Position into a filled width through FilledWidth and draws
 * it as spaced segments inside a sunken frame.
 */
#include "platform/vcl/ComCtrls.h"

#include <algorithm>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/vcl/PublishControl.h"
#include "platform/vcl/DrawUtils.h"
#include "platform/vcl/Accessibility.h"

PUBLISHED_PROPERTIES(TProgressBar, TCustomControl)
{
    PublishInherited(P, {"Align", "Enabled", "Hint"});
    PUBLISH_INT(Max, 100);
    PUBLISH_INT(Min, 0);
    PublishInherited(P, {"ParentShowHint", "PopupMenu"});
    PUBLISH_INT(Position, 0);
    PublishInherited(P, {"ShowHint"});
    PUBLISH_INT(Step, 10);
    PublishInherited(P, {"TabOrder", "TabStop", "Visible", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

REGISTER_CLASS(TProgressBar);

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    color_ = clBtnFace;
    parentColor_ = true;
    // csOpaque is set because Paint fills the whole client area.
    SetControlStyle(ControlStyle() | csOpaque);
    SetBounds(0, 0, 150, 16);
}

// Position is raised to Min. It is lowered to Max only when Max is not below Min, so a reversed
// range leaves Position at or above Min.
void TProgressBar::Coerce()
{
    if (position_ < min_) position_ = min_;
    if (position_ > max_ && max_ >= min_) position_ = max_;
}

// The value is cut to 16 bits. For example, 70000 is stored as 4464 and -1 as 65535.
void TProgressBar::SetMin(int32_t v)
{
    uint16_t n = uint16_t(v);
    if (n == min_) return;
    min_ = n;
    Coerce();
    Invalidate();
    NotifyAccessibility(this, TAccessibleChange::Value);
}

void TProgressBar::SetMax(int32_t v)
{
    uint16_t n = uint16_t(v);
    if (n == max_) return;
    max_ = n;
    Coerce();
    Invalidate();
    NotifyAccessibility(this, TAccessibleChange::Value);
}

// The comparison is made after coercion, so a value that coerces back to the old Position changes
// nothing. While loading, nothing is repainted or announced.
void TProgressBar::SetPosition(int32_t v)
{
    uint16_t old = position_;
    position_ = uint16_t(v);
    Coerce();
    if (position_ == old) return;
    if (Loading()) return;
    // The bar shows a new position at once, also while its thread is busy.
    Repaint();
    NotifyAccessibility(this, TAccessibleChange::Value);
}

// Proportional width, computed in 64 bits and clamped to the inner width. For example, Min 0, Max
// 100, Position 25 and InnerWidth 148 give 37. The result is 0 for an empty or reversed range or a
// non-positive width.
int32_t TProgressBar::FilledWidth(int32_t InnerWidth) const
{
    if (max_ <= min_ || InnerWidth <= 0) return 0;
    int64_t w = int64_t(position_ - min_) * InnerWidth / int64_t(max_ - min_);
    return int32_t(std::clamp<int64_t>(w, 0, InnerWidth));
}

void TProgressBar::Paint()
{
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    Frame3D(c, r, clBtnShadow, clBtnHighlight);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(Color());
    c.FillRect(r);
    // Segments of the highlight colour, one pixel inside the frame, two pixels apart.
    TRect inner = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    if (inner.IsEmpty()) return;
    int32_t filled = FilledWidth(int32_t(inner.Width()));
    // Each segment is two thirds of the inner height, and at least 2 pixels. Segments step by
    // chunk + 2. For example, a 12-pixel inner height gives 8-pixel segments at x = 0, 10, 20 and
    // so on. Only the last segment is cut, at the inner width, so the fill advances in whole
    // segments.
    int32_t chunk = std::max<int32_t>(2, int32_t(inner.Height()) * 2 / 3);
    c.Brush()->SetColor(clHighlight);
    for (int32_t x = 0; x < filled; x += chunk + 2) {
        int32_t right = std::min<int32_t>(x + chunk, int32_t(inner.Width()));
        c.FillRect(Rect(inner.Left + x, inner.Top, inner.Left + right, inner.Bottom));
    }
}
