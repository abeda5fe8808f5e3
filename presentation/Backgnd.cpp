/*
 * Describes a control background in TBackgndObj (style, colour, picture and gradient), paints it
 * with FillBackground, and shows it in TBackground. Changes to the description, including changes
 * to its gradient, raise the object's OnChange. TBackground hooks that event to repaint its buffer
 * from the description and then invalidate itself, so the buffer follows the latest change.
 */
#include "presentation/Backgnd.h"

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/vcl/PublishControl.h"

namespace {
const TIdentTable BackStyleIdents = {{bgSingleColor, "bgSingleColor"},
                                     {bgGradient, "bgGradient"},
                                     {bgSingleBitmap, "bgSingleBitmap"},
                                     {bgTileBitmap, "bgTileBitmap"}};
}

// No property declares a default: a stored description carries all of them.
PUBLISHED_PROPERTIES(TBackgndObj, TPersistent)
{
    P.Object("Gradient", [](const TBackgndObj& o) { return o.Gradient(); });
    P.Object("Picture", [](const TBackgndObj& o) { return o.Picture(); });
    PUBLISH_ENUM(BackStyle, BackStyleIdents);
    PUBLISH_COLOR(Color);
    PUBLISH_EVENT(OnChange);
}

PUBLISHED_PROPERTIES(TBackground, TZrGraphicControl)
{
    P.Object("BackObj", [](const TBackground& b) { return b.BackObj(); });
    PublishInherited(P, {"Align", "Visible", "DragCursor", "DragMode", "Enabled", "PopupMenu", "ShowHint",
                         PALLIMER_MOUSE_EVENTS});
}

REGISTER_CLASS(TBackground);

// ------------------------------------------------------------------ TBackgndObj

TBackgndObj::TBackgndObj() : picture_(std::make_unique<TBitmap>()), gradient_(std::make_unique<TGradient>())
{
    // A change to the gradient counts as a change to the whole description, so holders need to
    // watch only one event.
    gradient_->OnChange = [this](TObject*) { Changed(); };
}

// Cleared so that the gradient, destroyed after this body, cannot call back into the object.
TBackgndObj::~TBackgndObj() { gradient_->OnChange = nullptr; }

void TBackgndObj::SetPicture(const TBitmap* v)
{
    // Only self-assignment is skipped; another bitmap is copied and reported even when its pixels
    // are equal.
    if (v == picture_.get()) return;
    picture_->Assign(v);
    Changed();
}

void TBackgndObj::SetColor(TColor v)
{
    if (v == color_) return;
    color_ = v;
    Changed();
}

void TBackgndObj::SetBackStyle(TBackStyle v)
{
    if (v == backStyle_) return;
    backStyle_ = v;
    Changed();
}

void TBackgndObj::SetGradient(const TGradient* v)
{
    if (v == gradient_.get()) return;
    gradient_->Assign(v);
    Changed();
}

void TBackgndObj::Assign(const TPersistent* Source)
{
    // From another TBackgndObj, the picture, gradient and style are copied. The gradient's Assign
    // already raises a change through the hook before the style is copied, so listeners may see a
    // partly copied state; the final Changed reports the finished copy.
    if (auto* o = dynamic_cast<const TBackgndObj*>(Source)) {
        if (o == this) return;
        picture_->Assign(o->picture_.get());
        gradient_->Assign(o->gradient_.get());
        backStyle_ = o->backStyle_;
        Changed();
        return;
    }
    // Sources of other types go to the base Assign.
    TPersistent::Assign(Source);
}

void TBackgndObj::Changed()
{
    if (OnChange) OnChange(this);
}

// ------------------------------------------------------------------ FillBackground

void FillBackground(TCanvas* Canvas, const TRect& Rect, const TBackgndObj* BackObj)
{
    // Without a canvas or a description nothing is drawn.
    if (!Canvas || !BackObj) return;
    switch (BackObj->BackStyle()) {
    case bgSingleColor:
        Canvas->Brush()->SetColor(BackObj->Color());
        Canvas->FillRect(Rect);
        break;
    case bgGradient: {
        // The gradient is laid out over Rect alone: painted into a bitmap of Rect's size at the
        // canvas's scale, then drawn at Rect's corner.
        TBitmap image;
        image.SetScale(Canvas->Scale());
        image.SetSize(int32_t(Rect.Width()), int32_t(Rect.Height()));
        PaintGradient(image.Canvas(), ::Rect(0, 0, image.Width(), image.Height()), BackObj->Gradient());
        Canvas->Draw(Rect.Left, Rect.Top, &image);
        break;
    }
    case bgSingleBitmap:
        // 1:1 at the same coordinates; where Rect reaches beyond the picture the copy has
        // no source pixels and leaves the canvas as it was.
        Canvas->CopyRect(Rect, BackObj->Picture()->Canvas(), Rect);
        break;
    // Tiles sit on a grid of the picture's size in canvas coordinates, not one starting at Rect's
    // corner.
    case bgTileBitmap: TileAligned(Canvas, BackObj->Picture(), Rect); break;
    }
}

// ------------------------------------------------------------------ TBackground

TBackground::TBackground(TComponent* AOwner) : TZrGraphicControl(AOwner), backObj_(std::make_unique<TBackgndObj>())
{
    // Default size 144 by 144.
    backObj_->OnChange = [this](TObject*) { BackObjChanged(); };
    SetBounds(0, 0, 144, 144);
}

TBackground::~TBackground()
{
    // The description goes before the base class releases the buffer.
    backObj_->OnChange = nullptr;
    backObj_.reset();
}

void TBackground::SetBackObj(const TBackgndObj* v)
{
    if (v == backObj_.get()) return;
    backObj_->Assign(v);
    // The explicit refill also covers a source whose Assign raises no change.
    UpdateBuffer();
    Invalidate();
}

void TBackground::BackObjChanged()
{
    UpdateBuffer();
    Invalidate();
}

void TBackground::UpdateBuffer()
{
    // The base step runs first, then the whole buffer is painted from the description.
    TZrGraphicControl::UpdateBuffer();
    // backObj_ is null once the destructor has reset it, and the fill is skipped then.
    if (backObj_) FillBackground(Buffer()->Canvas(), Rect(0, 0, Width(), Height()), backObj_.get());
}
