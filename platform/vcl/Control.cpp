/*
 * Implements the base behaviour shared by all controls. It links a control to its parent's control
 * list and forwards moves and visibility changes to the parent window as invalidated rectangles.
 * It also notifies accessibility of state changes, follows the parent's font and colour while
 * ParentFont or ParentColor is on, and orders siblings. It converts client and screen coordinates,
 * and turns window-system mouse messages into Click and mouse events. An alive token guards every
 * step that follows a user handler. TGraphicControl::PaintTo points the control's canvas at a
 * target for one Paint call.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <iostream>

#include "platform/classes/filer/Published.h"
#include "platform/vcl/PublishControl.h"
#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WidgetSet.h"

std::function<void(const std::exception&)> ControlExceptionHandler;

// The installed handler takes precedence; without one, the message goes to standard error.
void HandleControlException(const std::exception& E)
{
    if (ControlExceptionHandler) {
        ControlExceptionHandler(E);
        return;
    }
    std::cerr << E.what() << "\n";
}

namespace {

// This initialiser runs at startup to register the crXxx names for TCursor values. Its bool result
// only forces that run.
const bool cursorNames = [] {
    static const TIdentTable names = {
        {0, "crDefault"},   {-1, "crNone"},      {-2, "crArrow"},   {-3, "crCross"},   {-4, "crIBeam"},
        {-5, "crSize"},     {-6, "crSizeNESW"},  {-7, "crSizeNS"},  {-8, "crSizeNWSE"}, {-9, "crSizeWE"},
        {-10, "crUpArrow"}, {-11, "crHourGlass"}, {-12, "crDrag"},  {-13, "crNoDrop"}, {-14, "crHSplit"},
        {-15, "crVSplit"},  {-16, "crMultiDrag"}, {-17, "crSQLWait"}, {-18, "crNo"},   {-19, "crAppStart"},
        {-20, "crHelp"},    {-21, "crHandPoint"}};
    RegisterIdentTable("TCursor", names);
    return true;
}();

}  // namespace

const TIdentTable AlignIdents = {{alNone, "alNone"},   {alTop, "alTop"},     {alBottom, "alBottom"},
                                 {alLeft, "alLeft"},   {alRight, "alRight"}, {alClient, "alClient"}};
const TIdentTable DragModeIdents = {{dmManual, "dmManual"}, {dmAutomatic, "dmAutomatic"}};

// Every control stores its bounds; the other properties are published by each class
// that has them (PublishControl.h).
PUBLISHED_PROPERTIES(TControl, TComponent)
{
    // Each bound is stored through its own setter, and every setter goes through SetBounds.
    P.Int("Left", PALLIMER_GETTER(Left), &TControl::SetLeft);
    P.Int("Top", PALLIMER_GETTER(Top), &TControl::SetTop);
    P.Int("Width", PALLIMER_GETTER(Width), &TControl::SetWidth);
    P.Int("Height", PALLIMER_GETTER(Height), &TControl::SetHeight);
}

// The intermediate classes publish nothing of their own but keep the chain whole.
PUBLISHED_PROPERTIES(TGraphicControl, TControl) {}
PUBLISHED_PROPERTIES(TWinControl, TControl) {}
PUBLISHED_PROPERTIES(TCustomControl, TWinControl) {}

// ------------------------------------------------------------------ TControl

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), font_(std::make_unique<TFont>()), alive_(std::make_shared<bool>(true))
{
    // Edits to the font object reach FontObjectChanged, which switches ParentFont off unless
    // ParentFontChanged is applying the parent's font.
    font_->OnChange = [this](TObject*) { FontObjectChanged(); };
}

// The alive flag is cleared first, so handlers holding the token see the control as gone. The
// control then leaves its parent's list.
TControl::~TControl()
{
    *alive_ = false;
    NotifyAccessibility(this, TAccessibleChange::Destroyed);
    if (parent_) parent_->RemoveControl(this);
    parent_ = nullptr;
}

// Before leaving the old parent, the old area is invalidated, since InvalidateRect does nothing
// once parent_ is null. With a new parent, the control takes its font and colour, triggers
// realignment if aligned, and invalidates its new place.
void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == parent_) return;
    if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
    if (parent_) {
        InvalidateRect(ClientRect(), false);
        parent_->RemoveControl(this);
    }
    parent_ = nullptr;
    if (AParent) {
        parent_ = AParent;
        AParent->InsertControl(this);
        ParentFontChanged();
        ParentColorChanged();
        if (align_ != alNone) parent_->Realign();
        InvalidateRect(ClientRect(), false);
    }
}

TComponent* TControl::GetParentComponent() const { return parent_; }

// Parent components that are not windowed controls are ignored.
void TControl::SetParentComponent(TComponent* Value)
{
    if (auto* w = dynamic_cast<TWinControl*>(Value)) SetParent(w);
}

// Streamed properties may have arrived before the parent was set, so parent font and colour are
// reapplied here, then the control is sized.
void TControl::Loaded()
{
    TComponent::Loaded();
    if (parentFont_) ParentFontChanged();
    if (parentColor_) ParentColorChanged();
    AdjustSize();
    // Shown while loading (a notebook's page): take the place its alignment gives.
    if (align_ != alNone && parent_ && visible_) parent_->Realign();
}

// Unchanged bounds are a no-op. The union of the old and new rectangles is invalidated, covering
// both the uncovered and the newly covered area. This is skipped while loading or while hidden.
void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
    TRect before = RectInParentWindow();
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    if (parent_ && visible_ && !Loading()) {
        TRect after = RectInParentWindow();
        parent_->InvalidateWindowRect(UnionRect(before, after), false);
    }
    BoundsChanged();
    if (parent_ && align_ != alNone && !Loading()) parent_->Realign();
}

// The non-client difference is kept. For example, with Width 100 and ClientWidth 96, asking for a
// client width of 200 sets Width to 204.
void TControl::SetClientSize(int32_t w, int32_t h)
{
    SetBounds(left_, top_, width_ + (w - ClientWidth()), height_ + (h - ClientHeight()));
}

// A windowed control first adds its own client origin. Each level then adds its Left and Top plus
// its parent's client origin. At the root, a form contributes its client screen origin and any
// other control its Left and Top.
TPoint TControl::ClientToScreen(TPoint p) const
{
    TPoint r = p;
    const TControl* c = this;
    if (auto* w = dynamic_cast<const TWinControl*>(c)) {
        TPoint o = w->ClientOrigin();
        r.X += o.X;
        r.Y += o.Y;
    }
    for (; c; c = c->parent_) {
        if (!c->parent_) {
            if (auto* f = dynamic_cast<const TCustomForm*>(c)) {
                TPoint o = f->ClientScreenOrigin();
                r.X += o.X;
                r.Y += o.Y;
            } else {
                r.X += c->left_;
                r.Y += c->top_;
            }
            break;
        }
        TPoint po = c->parent_->ClientOrigin();
        r.X += c->left_ + po.X;
        r.Y += c->top_ + po.Y;
    }
    return r;
}

// This is the inverse: it subtracts the screen position of client point (0, 0).
TPoint TControl::ScreenToClient(TPoint p) const
{
    TPoint zero = ClientToScreen(TPoint{});
    return TPoint{p.X - zero.X, p.Y - zero.Y};
}

bool TControl::Showing() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

// Hiding invalidates before visible_ turns false, because InvalidateRect ignores invisible
// controls.
void TControl::SetVisible(bool v)
{
    if (v == visible_) return;
    if (parent_ && !v) InvalidateRect(ClientRect(), false);
    visible_ = v;
    VisibleChanged();
    NotifyAccessibility(this, v ? TAccessibleChange::Shown : TAccessibleChange::Hidden);
}

void TControl::VisibleChanged()
{
    if (!parent_) return;
    // Showing invalidates here, after visible_ has been set.
    if (visible_) InvalidateRect(ClientRect(), false);
    if (align_ != alNone && !Loading()) parent_->Realign();
}

void TControl::SetEnabled(bool v)
{
    if (v == enabled_) return;
    enabled_ = v;
    EnabledChanged();
    NotifyAccessibility(this, TAccessibleChange::State);
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetText(const std::string& v)
{
    if (v == text_) return;
    text_ = v;
    TextChanged();
    NotifyAccessibility(this, TAccessibleChange::Name);
}

void TControl::SetParentFont(bool v)
{
    if (v == parentFont_) return;
    parentFont_ = v;
    if (v) ParentFontChanged();
}

// The flag keeps FontObjectChanged from switching ParentFont off during the copy. It is reset on
// an exception as well.
void TControl::ParentFontChanged()
{
    if (!parentFont_ || !parent_) return;
    applyingParentFont_ = true;
    try {
        font_->Assign(parent_->Font());
    } catch (...) {
        applyingParentFont_ = false;
        throw;
    }
    applyingParentFont_ = false;
}

void TControl::FontObjectChanged()
{
    if (!applyingParentFont_) parentFont_ = false;
    FontChanged();
}

void TControl::FontChanged()
{
    if (!Loading()) AdjustSize();
    Invalidate();
}

void TControl::SetColor(TColor v)
{
    // Setting a colour always ends ParentColor, even when the value is unchanged.
    parentColor_ = false;
    if (v == color_) return;
    color_ = v;
    ColorChanged();
}

void TControl::SetParentColor(bool v)
{
    if (v == parentColor_) return;
    parentColor_ = v;
    if (v) ParentColorChanged();
}

void TControl::ParentColorChanged()
{
    if (!parentColor_ || !parent_) return;
    if (parent_->Color() == color_) return;
    color_ = parent_->Color();
    ColorChanged();
}

void TControl::ColorChanged() { Invalidate(); }

void TControl::SetAlign(TAlign v)
{
    if (v == align_) return;
    align_ = v;
    if (parent_ && !Loading()) parent_->Realign();
}

TRect TControl::RectInParentWindow() const
{
    if (!parent_) return TRect{};
    TPoint o = parent_->ClientOrigin();
    return Bounds(left_ + o.X, top_ + o.Y, width_, height_);
}

// R is in the control's client coordinates. It is moved into the parent window's coordinates, then
// intersected with the control's own rectangle so nothing outside the control is invalidated.
void TControl::InvalidateRect(const TRect& R, bool Immediate)
{
    if (!parent_ || !visible_) return;
    TRect inParent = OffsetRect(R, left_ + parent_->ClientOrigin().X, top_ + parent_->ClientOrigin().Y);
    parent_->InvalidateWindowRect(IntersectRect(inParent, RectInParentWindow()), Immediate);
}

void TControl::Invalidate() { InvalidateRect(ClientRect(), false); }

void TControl::Repaint() { InvalidateRect(ClientRect(), true); }

// Pending paints are owned by the parent window.
void TControl::Update()
{
    if (parent_) parent_->Update();
}

// The control is taken out of the list and InsertControl decides its new place. A windowed
// control's native window is raised too.
void TControl::BringToFront()
{
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    parent_->InsertControl(this);
    if (auto* w = dynamic_cast<TWinControl*>(this); w && w->handle_) w->handle_->Raise();
    Invalidate();
}

void TControl::SendToBack()
{
    if (!parent_) return;
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // A windowed control goes just before the first windowed sibling. A windowless one goes to the
    // list's front, the bottom of the z-order.
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        // Windowless controls stay below every windowed one.
        auto at = std::find_if(list.begin(), list.end(), [](TControl* c) { return dynamic_cast<TWinControl*>(c); });
        list.insert(at, this);
        if (w->handle_) w->handle_->Lower();
    } else {
        list.insert(list.begin(), this);
    }
    Invalidate();
}

// Walks up to the root; the result is null when the root is not a form.
TCustomForm* TControl::ParentForm() const
{
    const TControl* c = this;
    while (c->parent_) c = c->parent_;
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

int TControl::DeviceScale() const { return parent_ ? parent_->SurfaceScale() : 1; }

void TControl::Click()
{
    CallEvent(OnClick, this);
}

void TControl::DblClick()
{
    CallEvent(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    CallEvent(OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    CallEvent(OnMouseUp, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    CallEvent(OnMouseMove, this, Shift, X, Y);
}

// The alive token is copied first so it outlives a handler that frees the control. Click fires
// only on a left release after a left press here, with the release inside the client area. MouseUp
// is skipped if Click destroyed the control.
void TControl::WndProc(TMessage& Message)
{
    auto alive = alive_;
    switch (Message.Msg) {
    case WM_MOUSEDOWN:
        if (Message.Button == mbLeft) mouseInside_ = true;
        MouseDown(Message.Button, Message.Shift, Message.X, Message.Y);
        break;
    case WM_MOUSEUP: {
        bool click = Message.Button == mbLeft && mouseInside_;
        if (Message.Button == mbLeft) mouseInside_ = false;
        if (click && Message.X >= 0 && Message.Y >= 0 && Message.X < ClientWidth() && Message.Y < ClientHeight())
            Click();
        if (*alive) MouseUp(Message.Button, Message.Shift, Message.X, Message.Y);
        break;
    }
    case WM_MOUSEMOVE: MouseMove(Message.Shift, Message.X, Message.Y); break;
    // A left double click fires DblClick, then MouseDown with ssDouble. It also sets mouseInside_,
    // so the following left release inside the client area also fires Click.
    case WM_DBLCLICK:
        if (Message.Button == mbLeft) {
            mouseInside_ = true;
            DblClick();
            if (*alive) MouseDown(Message.Button, Message.Shift | ssDouble, Message.X, Message.Y);
        }
        break;
    default: break;
    }
}

// ------------------------------------------------------------------ TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TCanvas>(&nowhere_))
{
}

TGraphicControl::~TGraphicControl() = default;

// For one Paint call, the canvas draws into Target's bitmap with Target's origin offset by (X, Y),
// clipped to the client area. It is then pointed back at the empty bitmap, so drawing outside a
// paint lands nowhere. The reset is skipped if Paint destroyed the control, and happens before an
// exception is rethrown.
void TGraphicControl::PaintTo(TCanvas& Target, int32_t X, int32_t Y)
{
    TPoint o = Target.Origin();
    canvas_->SetBitmap(Target.Bitmap());
    canvas_->SetOrigin(TPoint{o.X + X, o.Y + Y});
    canvas_->SetClipRect(ClientRect());
    auto alive = AliveToken();
    try {
        Paint();
    } catch (...) {
        if (*alive) {
            canvas_->SetBitmap(&nowhere_);
            canvas_->SetOrigin(TPoint{});
        }
        throw;
    }
    if (*alive) {
        canvas_->SetBitmap(&nowhere_);
        canvas_->SetOrigin(TPoint{});
    }
}
