/*
 * Publishes TArtLabel's properties for streaming, registers the class, and implements the label's
 * setters and painting. Setters store the value and repaint, some only when the matching style bit
 * is set; the gradient and the font reach the label through OnChange hooks instead. Paint renders
 * into buffer_ at the target canvas's scale and caches the gradient picture in gradientImage_
 * until gradientOutOfDate_ or a size or scale change calls for a new one. It then copies the
 * buffer whole or, when Transparent, through a monochrome mask of the caption's shapes.
 */
#include "presentation/ArtLabel.h"

#include <algorithm>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/vcl/PublishControl.h"

namespace {

// Names for each TArtStyleItem, used by the set property below.
const TIdentTable ArtStyleIdents = {{as3DSunk, "as3DSunk"},     {as3DRaise, "as3DRaise"},   {asShadow, "asShadow"},
                                    {asBitmap, "asBitmap"},     {asOutlined, "asOutlined"}, {asBitmapFit, "asBitmapFit"},
                                    {asGradient, "asGradient"}};
const TIdentTable TextAlignIdents = {
    {taLeftJustify, "taLeftJustify"}, {taRightJustify, "taRightJustify"}, {taCenter, "taCenter"}};

}  // namespace

// The label's own properties declare no default: they are always stored.
PUBLISHED_PROPERTIES(TArtLabel, TGraphicControl)
{
    PUBLISH_SET(ArtStyle, ArtStyleIdents);
    PUBLISH_STRING(Caption);
    P.Object("Font", [](const TArtLabel& l) { return l.Font(); });
    PUBLISH_BOOL(Transparent);
    PUBLISH_COLOR(Color);
    P.Object("Bitmap", [](const TArtLabel& l) { return l.Bitmap(); });
    PUBLISH_COLOR(ShadowColor);
    PUBLISH_COLOR(OutlineColor);
    PUBLISH_BOOL(AutoSize);
    PUBLISH_INT(ShadowLength);
    P.Object("Gradient", [](const TArtLabel& l) { return l.Gradient(); });
    PUBLISH_ENUM(TextAlign, TextAlignIdents);
    PublishInherited(P, {"Align", "ParentFont", "ParentShowHint", "ShowHint", "Visible", PALLIMER_MOUSE_EVENTS});
}

REGISTER_CLASS(TArtLabel);

TArtLabel::TArtLabel(TComponent* AOwner)
    : TGraphicControl(AOwner),
      buffer_(std::make_unique<TBitmap>()),
      bitmap_(std::make_unique<TBitmap>()),
      gradient_(std::make_unique<TGradient>())
{
    // Default size: 64 wide, 25 high.
    SetBounds(0, 0, 64, 25);
    // Hooks first, then the values, so the values notify like any later change.
    gradient_->OnChange = [this](TObject*) { GradientChanged(); };
    gradient_->SetGradientStyle(gsLine);
    gradient_->SetLineSize(2);
    gradient_->SetColor1(clSilver);
    gradient_->SetColor2(clGray);
    gradient_->SetColor3(clBlack);
    // Three colours are used, so the silver, grey and black set above make the whole blend.
    gradient_->SetColorCount(3);
    TFont* f = Font();
    f->OnChange = [this](TObject*) { FontChanged(); };
    f->SetName("Arial");
    f->SetSize(24);
    f->SetStyle(TFontStyles{fsBold});
}

// The hooks are cleared first, so a change to the font or the gradient during the rest of the
// teardown cannot call into a label that is being destroyed.
TArtLabel::~TArtLabel()
{
    Font()->OnChange = nullptr;
    gradient_->OnChange = nullptr;
}

// Like the setters below, returns early on an unchanged value, so assigning the same value never
// causes a repaint.
void TArtLabel::SetArtStyle(TArtStyle v)
{
    if (v == artStyle_) return;
    artStyle_ = v;
    Repaint();
}

void TArtLabel::SetTextAlign(TAlignment v)
{
    if (v == textAlign_) return;
    textAlign_ = v;
    Repaint();
}

void TArtLabel::SetCaption(const std::string& v)
{
    if (v == caption_) return;
    caption_ = v;
    Repaint();
    // The accessible name is the caption (see GetAccessibleInfo), so listeners are told that it
    // changed.
    NotifyAccessibility(this, TAccessibleChange::Name);
}

void TArtLabel::SetAutoSize(bool v)
{
    if (v == autoSize_) return;
    autoSize_ = v;
    Repaint();
}

void TArtLabel::SetTransparent(bool v)
{
    if (v == transparent_) return;
    transparent_ = v;
    Repaint();
}

void TArtLabel::SetColor(TColor v)
{
    if (v == color_) return;
    color_ = v;
    Repaint();
}

void TArtLabel::SetBitmap(const TBitmap* v)
{
    // Comparing pointers only stops the label's own bitmap being assigned to itself; any other
    // bitmap is copied in with Assign, even one with the same pixels.
    if (v == bitmap_.get()) return;
    bitmap_->Assign(v);
    // Only asBitmap and asBitmapFit show the picture, so other styles skip the repaint.
    if (HasArtStyle(artStyle_, asBitmap) || HasArtStyle(artStyle_, asBitmapFit)) Repaint();
}

void TArtLabel::SetShadowColor(TColor v)
{
    if (v == shadowColor_) return;
    shadowColor_ = v;
    if (HasArtStyle(artStyle_, asShadow)) Repaint();
}

void TArtLabel::SetOutlineColor(TColor v)
{
    if (v == outlineColor_) return;
    outlineColor_ = v;
    if (HasArtStyle(artStyle_, asOutlined)) Repaint();
}

void TArtLabel::SetShadowLength(int32_t v)
{
    if (v == shadowLength_) return;
    shadowLength_ = v;
    if (HasArtStyle(artStyle_, asShadow)) Repaint();
}

// No repaint here: TGradient::Assign raises OnChange, which reaches GradientChanged, marks the
// cached image stale and repaints when asGradient is set.
void TArtLabel::SetGradient(const TGradient* v)
{
    if (v == gradient_.get()) return;
    gradient_->Assign(v);
}

void TArtLabel::SetFont(const TFont* v)
{
    if (v == Font()) return;
    Font()->Assign(v);
}

void TArtLabel::GradientChanged()
{
    // Marked stale even while asGradient is off, so turning the style on later rebuilds the image
    // instead of showing an old one.
    gradientOutOfDate_ = true;
    if (HasArtStyle(artStyle_, asGradient)) Repaint();
}

void TArtLabel::FontChanged() { Repaint(); }

void TArtLabel::Paint()
{
    TRect r = ClientRect();
    TCanvas* b = buffer_->Canvas();
    // The buffer takes the label's font, so measuring and drawing match what Font() reports.
    b->SetFont(Font());
    b->Brush()->SetColor(color_);
    if (autoSize_) {
        // The size changes at once; this paint still uses R, and the change brings
        // another paint at the new size.
        int32_t w = b->TextWidth(caption_) + 4, h = b->TextHeight("Wg") + 4;
        // Example: a caption 100 wide with a 'Wg' height of 30 gives 104 by 34, a 2-pixel margin
        // on each side.
        SetBounds(Left(), Top(), w, h);
    }
    // Drawn at the scale of the surface it is copied to.
    const int scale = Canvas()->Scale();
    // On a scale change the buffer is emptied before its scale is set, and it gets its size again
    // just below.
    if (buffer_->Scale() != scale) {
        buffer_->SetSize(0, 0);
        buffer_->SetScale(scale);
    }
    buffer_->SetSize(int32_t(r.Width()), int32_t(r.Height()));
    b->Brush()->SetStyle(bsSolid);
    // Fills the whole buffer with Color (brush set above), which is what the opaque mode shows
    // around the caption.
    b->FillRect(Rect(0, 0, buffer_->Width(), buffer_->Height()));

    int32_t tw = b->TextWidth(caption_), th = b->TextHeight(caption_);
    int32_t x = 2, y = 2;
    // x and y are the caption's top-left. Left and right keep a 2-pixel side margin; vertical
    // centring uses integer division and is held at no less than 2, or 0 when centred. Example:
    // Height 25 and a caption 30 high give (25 - 30) / 2 = -2, so y is 2, or 0 when centred;
    // right-justified, a 64-wide client and a 40-wide caption give x = 22.
    switch (textAlign_) {
    case taLeftJustify:
        x = 2;
        y = std::max((Height() - th) / 2, 2);
        break;
    case taRightJustify:
        x = r.Right - tw - 2;
        y = std::max((Height() - th) / 2, 2);
        break;
    case taCenter:
        x = std::max((Width() - tw) / 2, 0);
        y = std::max((Height() - th) / 2, 0);
        break;
    }
    // Shades 64 per channel below and above the background: sunk puts the dark one up-left and the
    // light one down-right, raised the reverse.
    TColor dark = DarkenColor(color_, 64), light = LightenColor(color_, 64);

    // The shadow goes first so later decorations draw over it; each of these Draw calls also draws
    // the caption itself at x, y.
    if (HasArtStyle(artStyle_, asShadow)) DrawShadowText(b, x, y, caption_, shadowColor_, shadowLength_, shadowLength_);
    // Outline and the two 3D styles exclude each other here: outline wins, then sunk, then raised.
    if (HasArtStyle(artStyle_, asOutlined)) DrawOutlinedText(b, x, y, caption_, outlineColor_);
    else if (HasArtStyle(artStyle_, as3DSunk)) Draw3DText(b, caption_, x, y, dark, light);
    else if (HasArtStyle(artStyle_, as3DRaise)) Draw3DText(b, caption_, x, y, light, dark);
    // The fill styles come last, over the caption already drawn; gradient wins over asBitmapFit,
    // which wins over asBitmap.
    if (HasArtStyle(artStyle_, asGradient)) {
        if (!gradientImage_) gradientImage_ = std::make_unique<TBitmap>();
        // The image covers the whole control and is rebuilt only when stale or when the control's
        // size or the target scale differs from the cached one.
        if (gradientOutOfDate_ || gradientImage_->Width() != Width() || gradientImage_->Height() != Height() ||
            gradientImage_->Scale() != scale) {
            gradientImage_->SetSize(0, 0);
            gradientImage_->SetScale(scale);
            gradientImage_->SetSize(Width(), Height());
            TCanvas* g = gradientImage_->Canvas();
            g->Brush()->SetStyle(bsSolid);
            // The font colour lies under the gradient, so any area the painter leaves unpainted
            // shows in it.
            g->Brush()->SetColor(Font()->Color());
            g->FillRect(Rect(0, 0, Width(), Height()));
            PaintGradient(g, Rect(0, 0, Width(), Height()), gradient_.get());
            gradientOutOfDate_ = false;
        }
        // The fit variant stretches the whole control-sized gradient into the caption's text
        // extent.
        DrawBitmapFitText(b, x, y, caption_, gradientImage_.get());
    } else if (HasArtStyle(artStyle_, asBitmapFit)) {
        DrawBitmapFitText(b, x, y, caption_, bitmap_.get());
    } else if (HasArtStyle(artStyle_, asBitmap)) {
        DrawBitmapText(b, x, y, caption_, bitmap_.get());
    }

    TCanvas* out = Canvas();
    // Opaque: the whole buffer, background included, replaces the client area.
    if (!transparent_) {
        out->Draw(r.Left, r.Top, buffer_.get());
        return;
    }
    // Only the caption's shapes are copied: the mask is black where they lie.
    TBitmap mask;
    // Same scale and size as the buffer, so mask and image line up pixel for pixel.
    mask.SetMonochrome(true);
    mask.SetScale(scale);
    mask.SetSize(buffer_->Width(), buffer_->Height());
    TCanvas* m = mask.Canvas();
    m->SetFont(Font());
    m->Font()->SetColor(clBlack);
    m->Brush()->SetStyle(bsSolid);
    // White marks where the surface beneath stays as it was.
    m->Brush()->SetColor(clWhite);
    m->FillRect(Rect(0, 0, mask.Width(), mask.Height()));
    // Each decoration drawn into the buffer is redrawn here in black at the same place; the font
    // colour is black, so the caption each call adds is black too.
    if (HasArtStyle(artStyle_, asShadow)) DrawShadowText(m, x, y, caption_, clBlack, shadowLength_, shadowLength_);
    if (HasArtStyle(artStyle_, asOutlined)) DrawOutlinedText(m, x, y, caption_, clBlack);
    if (HasArtStyle(artStyle_, as3DSunk) || HasArtStyle(artStyle_, as3DRaise))
        Draw3DText(m, caption_, x, y, clBlack, clBlack);
    // The picture styles fill only the glyphs, so the plain glyph shapes are enough for them.
    if (HasArtStyle(artStyle_, asGradient) || HasArtStyle(artStyle_, asBitmapFit) || HasArtStyle(artStyle_, asBitmap)) {
        m->Brush()->SetStyle(bsClear);
        m->TextOut(x, y, caption_);
    }
    // Buffer pixels appear where the mask is black; elsewhere the canvas keeps what it had.
    DrawMaskedImage(out, r.Left, r.Top, buffer_.get(), &mask);
}
