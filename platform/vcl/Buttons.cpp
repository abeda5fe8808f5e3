/*
 * Publishes and registers TSpeedButton and TBitBtn for streaming, and draws both buttons. Both use
 * GlyphImage to cut one cell from a glyph strip of up to four images. They use DrawGlyphAndCaption
 * to place that cell and the caption inside a rectangle. The speed button is windowless and paints
 * itself in Paint. It also keeps one down button per GroupIndex among its parent's children. The
 * bit button hands its glyph to the native button part through GlyphChanged, and uses the helpers
 * only in PaintFallback when there is no window system.
 */
#include "platform/vcl/Buttons.h"

#include <algorithm>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/graphics/PictureVariants.h"
#include "platform/vcl/PublishControl.h"
#include "platform/vcl/DrawUtils.h"
#include "platform/vcl/WidgetSet.h"

namespace {

// Both classes share this table for their Layout property.
const TIdentTable LayoutIdents = {
    {blGlyphLeft, "blGlyphLeft"}, {blGlyphRight, "blGlyphRight"}, {blGlyphTop, "blGlyphTop"}, {blGlyphBottom, "blGlyphBottom"}};
const TIdentTable KindIdents = {{bkCustom, "bkCustom"}, {bkOK, "bkOK"},         {bkCancel, "bkCancel"},
                                {bkHelp, "bkHelp"},     {bkYes, "bkYes"},       {bkNo, "bkNo"},
                                {bkClose, "bkClose"},   {bkAbort, "bkAbort"},   {bkRetry, "bkRetry"},
                                {bkIgnore, "bkIgnore"}, {bkAll, "bkAll"}};

}  // namespace

PUBLISHED_PROPERTIES(TSpeedButton, TGraphicControl)
{
    PublishInherited(P, {"Align"});
    PUBLISH_BOOL(AllowAllUp, false);
    PUBLISH_INT(GroupIndex, 0);
    PUBLISH_BOOL(Down, false);
    P.String("Caption", PALLIMER_GETTER(Caption), &TSpeedButton::SetCaption);
    PublishInherited(P, {"Enabled"});
    PUBLISH_BOOL(Flat, false);
    PublishInherited(P, {"Font"});
    P.Object("Glyph", [](const TSpeedButton& b) { return b.Glyph(); });
    P.Enum("Layout", PALLIMER_GETTER(Layout), &TSpeedButton::SetLayout, LayoutIdents).Default(blGlyphLeft);
    // The -1 default selects the centring branch of DrawGlyphAndCaption. A value of 0 or more puts
    // the glyph that many pixels from the left edge.
    PUBLISH_INT(Margin, -1);
    PUBLISH_INT(NumGlyphs, 1);
    PublishInherited(P, {"ParentFont", "ParentShowHint", "ShowHint"});
    PUBLISH_INT(Spacing, 4);
    PublishInherited(P, {"Visible", "OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

PUBLISHED_PROPERTIES(TBitBtn, TButton)
{
    P.Object("Glyph", [](const TBitBtn& b) { return b.Glyph(); });
    P.Enum("Kind", PALLIMER_GETTER(Kind), &TBitBtn::SetKind, KindIdents).Default(bkCustom);
    P.Enum("Layout", PALLIMER_GETTER(Layout), &TBitBtn::SetLayout, LayoutIdents).Default(blGlyphLeft);
    PUBLISH_INT(Margin, -1);
    PUBLISH_INT(NumGlyphs, 1);
    PUBLISH_INT(Spacing, 4);
}

REGISTER_CLASS(TSpeedButton);
REGISTER_CLASS(TBitBtn);

// Copies cell Index of a horizontal strip of equal cells into Out. For example, a 64-pixel-wide
// glyph with NumGlyphs 4 gives w = 16, and Index 2 copies x 32 to 48. An Index past the last cell
// falls back to cell 0, so a one-cell glyph serves every state. An empty glyph, or cells narrower
// than one pixel, leave Out at 0×0.
void GlyphImage(const TBitmap& Glyph, int NumGlyphs, int Index, TBitmap& Out)
{
    int n = std::clamp(NumGlyphs, 1, 4);
    if (Glyph.Empty()) {
        Out.SetSize(0, 0);
        return;
    }
    int w = Glyph.Width() / n;
    if (w <= 0) {
        Out.SetSize(0, 0);
        return;
    }
    if (Index >= n) Index = 0;
    // At the glyph's own scale: a glyph drawn for a scaled screen stays sharp.
    if (Out.Scale() != Glyph.Scale()) {
        Out.SetSize(0, 0);
        Out.SetScale(Glyph.Scale());
    }
    Out.SetSize(w, Glyph.Height());
    // SRCCOPY makes the cell replace Out's pixels instead of combining with them.
    Out.Canvas()->SetCopyMode(SRCCOPY);
    Out.Canvas()->CopyRect(Rect(0, 0, w, Glyph.Height()), Glyph.Canvas(), Bounds(Index * w, 0, w, Glyph.Height()));
}

// Lays out the glyph then the caption, left to right, each centred vertically in R. Spacing counts
// only when both are present. For example, R is 100 wide, glyph 16, caption 40, Spacing 4 and
// Margin -1. Then total is 60, x is R.Left + 20, and the text starts at x + 20.
void DrawGlyphAndCaption(TCanvas& Canvas, const TRect& R, const TBitmap& Glyph, const std::string& Caption,
                         bool Enabled, int Margin, int Spacing)
{
    TRect calc = Rect(0, 0, int32_t(R.Width()), 0);
    if (!Caption.empty()) Canvas.DrawText(Caption, calc, DT_CALCRECT | DT_SINGLELINE);
    int32_t tw = Caption.empty() ? 0 : int32_t(calc.Width());
    // Measuring "Wg" covers both ascent and descent, so the caption's box height does not depend
    // on the caption's letters.
    int32_t th = Canvas.TextHeight("Wg");
    int32_t gw = Glyph.Width(), gh = Glyph.Height();
    int32_t gap = (gw > 0 && tw > 0) ? Spacing : 0;
    int32_t total = gw + gap + tw;
    int32_t x = Margin >= 0 ? R.Left + Margin : R.Left + (int32_t(R.Width()) - total) / 2;
    if (gw > 0) {
        int32_t gy = R.Top + (int32_t(R.Height()) - gh) / 2;
        // The glyph's bottom-left device pixel sets the colour BrushCopy treats as clear. The
        // brush style is switched to bsClear only for the copy and is then restored.
        TColor clear = PixelToColor(Glyph.ScanLine(Glyph.DeviceHeight() - 1)[0]);
        TBrushStyle saved = Canvas.Brush()->Style();
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.BrushCopy(Bounds(x, gy, gw, gh), &Glyph, Rect(0, 0, gw, gh), clear);
        Canvas.Brush()->SetStyle(saved);
    }
    if (tw > 0) {
        TRect text = Rect(x + gw + gap, R.Top + (int32_t(R.Height()) - th) / 2, x + gw + gap + tw, 0);
        text.Bottom = text.Top + th;
        // Enabled text is drawn over a clear brush so the face shows through. The brush is then
        // left solid. Disabled text goes through DrawDisabledText instead.
        if (Enabled) {
            Canvas.Brush()->SetStyle(bsClear);
            Canvas.DrawText(Caption, text, DT_LEFT | DT_SINGLELINE);
            Canvas.Brush()->SetStyle(bsSolid);
        } else {
            DrawDisabledText(Canvas, Caption, text, DT_LEFT | DT_SINGLELINE);
        }
    }
}

// ------------------------------------------------------------------ TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 23, 22);
    color_ = clBtnFace;
}

TSpeedButton::~TSpeedButton() = default;

// A button with GroupIndex 0 can never be down. A down button refuses to come up unless AllowAllUp
// is set, except while loading, so stored state applies. Going down clears the down siblings with
// the same GroupIndex. It writes their fields directly, so this guard does not block them.
void TSpeedButton::SetDown(bool v)
{
    if (groupIndex_ == 0) v = false;
    if (v == down_) return;
    if (down_ && !allowAllUp_ && !Loading()) return;  // a group keeps one button down
    down_ = v;
    if (v && Parent()) {
        // The others of the group come up.
        for (int i = 0; i < Parent()->ControlCount(); ++i)
            if (auto* s = dynamic_cast<TSpeedButton*>(Parent()->Controls(i)); s && s != this && s->groupIndex_ == groupIndex_)
                if (s->down_) {
                    s->down_ = false;
                    s->Invalidate();
                }
    }
    Invalidate();
}

void TSpeedButton::SetFlat(bool v)
{
    flat_ = v;
    Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap* v)
{
    glyph_->Assign(v);
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int32_t v)
{
    numGlyphs_ = std::clamp(v, 1, 4);
    Invalidate();
}

// In a group, an up button goes down, and a down button comes up only with AllowAllUp. OnClick
// fires in every case.
void TSpeedButton::Click()
{
    if (groupIndex_ != 0) {
        if (!down_) SetDown(true);
        else if (allowAllUp_) SetDown(false);
    }
    TGraphicControl::Click();
}

// pressed_ records a left press on an enabled button. Repaint shows the sunk look before the
// handler runs.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft && Enabled()) {
        pressed_ = true;
        Repaint();
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft && pressed_) {
        pressed_ = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

// Without Flat, draws a two-ring frame whose colours are swapped when pressed or down. It then
// fills the face and draws the glyph and caption.
void TSpeedButton::Paint()
{
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    bool sunk = pressed_ || down_;
    if (!flat_) {
        if (sunk) {
            Frame3D(c, r, cl3DDkShadow, clBtnHighlight);
            Frame3D(c, r, clBtnShadow, cl3DLight);
        } else {
            Frame3D(c, r, clBtnHighlight, cl3DDkShadow);
            Frame3D(c, r, cl3DLight, clBtnShadow);
        }
    }
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBtnFace);
    c.FillRect(r);
    // While sunk, the contents shift one pixel right and down.
    if (sunk) r = Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1);
    TBitmap image;
    // Cell choice is 1 when disabled, 3 when down, 2 while pressed, 0 otherwise. PictureForScale
    // picks the glyph variant for the canvas scale.
    GlyphImage(PictureForScale(*glyph_, c.Scale()), numGlyphs_, !Enabled() ? 1 : down_ ? 3 : pressed_ ? 2 : 0, image);
    c.SetFont(Font());
    DrawGlyphAndCaption(c, r, image, Caption(), Enabled(), margin_, spacing_);
}

// ------------------------------------------------------------------ TBitBtn

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), glyph_(std::make_unique<TBitmap>()) {}

TBitBtn::~TBitBtn() = default;

void TBitBtn::SetGlyph(const TBitmap* v)
{
    glyph_->Assign(v);
    GlyphChanged();
}

void TBitBtn::SetNumGlyphs(int32_t v)
{
    numGlyphs_ = std::clamp(v, 1, 4);
    GlyphChanged();
}

// After streaming, Glyph and NumGlyphs may have arrived in either order, so the glyph is pushed
// once more.
void TBitBtn::Loaded()
{
    TButton::Loaded();
    GlyphChanged();
}

// Without a window, the part lookup yields null and only a repaint is requested.
void TBitBtn::GlyphChanged()
{
    if (auto* b = PartOf<TButtonPart>(handle_)) b->SetGlyph(*glyph_, numGlyphs_);
    Invalidate();
}

// A freshly created window receives the current glyph.
void TBitBtn::InitHandle()
{
    TButton::InitHandle();
    GlyphChanged();
}

// The face is drawn with an empty caption. The glyph and caption are then placed 2 pixels inside
// it, using cell 1 when disabled and cell 0 otherwise.
void TBitBtn::PaintFallback(TCanvas& Canvas)
{
    DrawButtonFace(Canvas, Rect(0, 0, Width(), Height()), "", false, Default(), Enabled(), false);
    TBitmap image;
    GlyphImage(PictureForScale(*glyph_, Canvas.Scale()), numGlyphs_, Enabled() ? 0 : 1, image);
    DrawGlyphAndCaption(Canvas, Rect(2, 2, Width() - 2, Height() - 2), image, Caption(), Enabled(), margin_,
                        spacing_);
}
