/*
 * Gives windowed controls their child list, tab order, native handle and painting. Children are
 * kept with windowless ones before windowed ones, so walking the list backwards reaches the
 * topmost control first. Native handles are created lazily through the widget set: a parent's
 * handle comes first, and creating it also creates its children's handles. A window paints into
 * its own off-screen surface in three passes: non-client area, client area through PaintWindow,
 * then windowless graphic children drawn into the same surface. Invalidations go to the handle
 * when there is one; otherwise they paint at once or collect in a pending rectangle for Update.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WidgetSet.h"

namespace {

// Number of PaintHandler calls now running across all windows; WindowPainting reports whether any
// paint is in progress.
int paintDepth = 0;

// A Repaint while the window paints must not start a second paint inside the first.
struct PaintGuard {
    bool& flag;
    // Raises the window's painting_ flag and the global depth for the guard's lifetime. Both are
    // undone on every way out of PaintHandler, including its early returns.
    explicit PaintGuard(bool& f) : flag(f)
    {
        flag = true;
        ++paintDepth;
    }
    // Resets the flag to false rather than to its earlier value. This holds because PaintHandler
    // returns before making a guard when painting_ is already set.
    ~PaintGuard()
    {
        flag = false;
        --paintDepth;
    }
};

}  // namespace

bool WindowPainting() { return paintDepth > 0; }

// ------------------------------------------------------------------ TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// RemoveControl clears the capture, destroys the child's handle and closes its tab-order gap
// before the child is deleted. Clearing parent_ means the child no longer points at this window
// while its destructor runs. This window's own handle is detached only after all its children are
// gone.
TWinControl::~TWinControl()
{
    // Children go first (whoever owns them), last first.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        RemoveControl(c);
        c->parent_ = nullptr;
        delete c;
    }
    DestroyHandle();
}

// A windowless control goes just before the first windowed one. For example, inserting L2 into
// [L1, W1] gives [L1, L2, W1]; a windowed control is simply appended.
void TWinControl::InsertControl(TControl* C)
{
    // Windowed controls lie above the windowless ones.
    if (dynamic_cast<TWinControl*>(C)) {
        controls_.push_back(C);
    } else {
        auto at = std::find_if(controls_.begin(), controls_.end(),
                               [](TControl* c) { return dynamic_cast<TWinControl*>(c) != nullptr; });
        controls_.insert(at, C);
    }
    if (auto* w = dynamic_cast<TWinControl*>(C)) {
        // A new control goes to the end of the tab order (a stored TabOrder read later
        // takes its place when the parent has finished loading).
        int n = 0;
        // Counts the other windowed siblings, so with two already present the new control gets tab
        // order 2.
        for (TControl* c : controls_)
            if (c != C && dynamic_cast<TWinControl*>(c)) ++n;
        w->tabOrder_ = n;
        // When this window already has a handle, the child's handle is created at once.
        if (handle_) w->Handle();
    }
}

// Clears the capture even when C is not a child. For an unknown control it then returns without
// further effect.
void TWinControl::RemoveControl(TControl* C)
{
    if (captured_ == C) captured_ = nullptr;
    auto it = std::find(controls_.begin(), controls_.end(), C);
    if (it == controls_.end()) return;
    controls_.erase(it);
    if (auto* w = dynamic_cast<TWinControl*>(C)) {
        w->DestroyHandle();
        // Close the gap in the tab order.
        for (TControl* c : controls_)
            if (auto* o = dynamic_cast<TWinControl*>(c); o && o->tabOrder_ > w->tabOrder_) --o->tabOrder_;
    }
    if (auto* f = dynamic_cast<TCustomForm*>(ParentForm())) f->ControlRemoved(C);
}

// P is in client coordinates and is compared with each child's Left and Top. The right and bottom
// edges are exclusive. The search runs from the end, so windowed and later children win over what
// lies beneath.
TControl* TWinControl::ControlAtPos(TPoint P, bool AllowDisabled) const
{
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || (!AllowDisabled && !c->Enabled())) continue;
        if (P.X >= c->Left() && P.Y >= c->Top() && P.X < c->Left() + c->Width() && P.Y < c->Top() + c->Height())
            return c;
    }
    return nullptr;
}

int32_t TWinControl::ClientWidth() const
{
    TPoint o = ClientOrigin();
    // Takes the client origin as the border on both sides. For example, width 100 with origin X 2
    // gives 96; the result is never below zero.
    return std::max(0, width_ - 2 * o.X);
}

int32_t TWinControl::ClientHeight() const
{
    TPoint o = ClientOrigin();
    return std::max(0, height_ - 2 * o.Y);
}

void TWinControl::SetTabOrder(int32_t v)
{
    // While loading or unparented, the value is stored as given; Loaded later turns the stored
    // values into a sequence.
    if (Loading() || !Parent()) {
        tabOrder_ = v;
        return;
    }
    std::vector<TWinControl*> list = Parent()->TabList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Any value below zero or past the end places the control last. With A0 B1 C2,
    // C->SetTabOrder(0) yields C, A, B numbered 0, 1, 2.
    if (v < 0 || v > int32_t(list.size())) v = int32_t(list.size());
    list.insert(list.begin() + v, this);
    for (size_t i = 0; i < list.size(); ++i) list[i]->tabOrder_ = int32_t(i);
    if (auto* f = ParentForm()) f->UpdateTabChain();
}

void TWinControl::SetTabStop(bool v)
{
    if (v == tabStop_) return;
    tabStop_ = v;
    if (handle_) handle_->SetTabStop(v);
}

std::vector<TWinControl*> TWinControl::TabList() const
{
    std::vector<TWinControl*> list;
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) list.push_back(w);
    // The sort is stable, so controls with equal tab orders (possible while loading) keep their
    // order in controls_.
    std::stable_sort(list.begin(), list.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
    return list;
}

bool TWinControl::CanFocus() const
{
    // Any invisible or disabled ancestor, up to the top-level window, makes the control
    // unfocusable.
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus()
{
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    // The form records the new active control before the native focus moves.
    if (auto* f = ParentForm()) f->SetActiveControl(this);
    if (handle_) handle_->SetFocus();
}

bool TWinControl::Focused() const { return handle_ && handle_->Focused(); }

TWidgetHandle* TWinControl::Handle()
{
    // Returns null when there is no widget set or the parent cannot get a handle.
    if (handle_) return handle_;
    TWidgetSet* ws = WidgetSet();
    if (!ws) return nullptr;
    TWidgetHandle* parentHandle = nullptr;
    if (Parent()) {
        parentHandle = Parent()->Handle();
        if (!parentHandle) return nullptr;
        // Creating the parent's handle also creates its children's handles in the loop below, so
        // this one may exist by now.
        if (handle_) return handle_;  // the parent created it along with its children
    }
    handle_ = ws->CreateHandle(WidgetKind(), this, parentHandle);
    InitHandle();
    // Walks a copy because creating handles may change controls_.
    for (TControl* c : std::vector<TControl*>(controls_))
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->Handle();
    return handle_;
}

void TWinControl::InitHandle()
{
    handle_->SetFont(*Font());
    handle_->SetColor(Color());
    handle_->SetText(Text());
    handle_->SetEnabled(Enabled());
    handle_->SetTabStop(tabStop_);
    UpdateHandleBounds();
    // Visibility is pushed only for a parented control; a top-level window's visibility is left as
    // the handle has it here.
    if (Parent()) handle_->SetVisible(Visible());
}

void TWinControl::DestroyHandle()
{
    // Children are detached before this window. A second call finds handle_ null and does nothing
    // for this window.
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
    if (handle_) {
        handle_->Detach();
        handle_ = nullptr;
    }
}

TRect TWinControl::WindowBounds() const { return RectInParentWindow(); }

void TWinControl::UpdateHandleBounds()
{
    if (handle_) handle_->SetBounds(WindowBounds());
}

// Controls without a handle are skipped together with their subtree. Containers and forms add no
// entry of their own, but their children are walked. For example, Edit1, Panel{Edit2, Edit3},
// Edit4 chain as Edit1 → Edit2 → Edit3 → Edit4; the last entry's next is not set.
void TWinControl::UpdateTabChain()
{
    if (!handle_) return;
    // Depth first through the tab lists: the order the keyboard visits the controls.
    std::vector<TWidgetHandle*> chain;
    std::function<void(const TWinControl*)> walk = [&](const TWinControl* w) {
        for (TWinControl* c : w->TabList()) {
            if (!c->handle_) continue;
            if (c->WidgetKind() != TWidgetKind::Container && c->WidgetKind() != TWidgetKind::Form)
                chain.push_back(c->handle_);
            walk(c);
        }
    };
    walk(this);
    for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->SetTabNext(chain[i + 1]);
}

int TWinControl::SurfaceScale() const
{
    // Priority: the scale forced by PaintTo, then the handle's scale clamped to 1..kMaxScale, then
    // the parent's scale; a top-level window without a handle uses 1.
    if (paintScale_ > 0) return paintScale_;
    if (handle_) return std::clamp(handle_->Scale(), 1, TBitmap::kMaxScale);
    return Parent() ? Parent()->SurfaceScale() : 1;
}

void TWinControl::PaintHandler(const TRect& Rect)
{
    // A paint requested while this window paints is dropped here; the guard below marks the paint
    // as running.
    if (painting_) return;
    PaintGuard guard(painting_);
    TSize ws = WindowSize();
    TRect r = IntersectRect(Rect, ::Rect(0, 0, ws.cx, ws.cy));
    const int scale = SurfaceScale();
    if (surface_.Scale() != scale) {
        // A window on a screen of another device-pixel ratio: a new surface, all of it
        // painted (the window system shows nothing of the old one).
        surface_.SetSize(0, 0);
        surface_.SetScale(scale);
        r = ::Rect(0, 0, ws.cx, ws.cy);
    }
    if (surface_.Width() != ws.cx || surface_.Height() != ws.cy) surface_.SetSize(ws.cx, ws.cy);
    // Returns only after the surface matches the window, so the surface is sized even for an empty
    // request.
    if (r.IsEmpty()) return;
    TCanvas& c = *surface_.Canvas();
    // Paint callbacks may destroy this control, so the token is checked before any member is
    // touched afterwards.
    auto alive = AliveToken();
    TPoint o = ClientOrigin();
    // The client area is in window coordinates, limited to the damaged rectangle.
    TRect client = IntersectRect(r, Bounds(o.X, o.Y, ClientWidth(), ClientHeight()));
    try {
        c.SetOrigin(TPoint{});
        c.ResetClip();
        c.SetClipRect(r);
        PaintNonClient(c);
        if (*alive && !client.IsEmpty()) {
            c.SetOrigin(o);
            c.ResetClip();
            // For example, origin (2, 20) and client (10, 30, 50, 60) give local (8, 10, 48, 40).
            TRect local = OffsetRect(client, -o.X, -o.Y);
            c.SetClipRect(local);
            PaintWindow(c, local);
        }
    } catch (const std::exception& e) {
        HandleControlException(e);
    }
    // If the control died during painting, nothing more is touched.
    if (!*alive) return;
    c.SetOrigin(TPoint{});
    c.ResetClip();
    c.SetClipRect(r);
    // Graphic children are painted after the client pass, each clipped to the client area inside
    // PaintControls.
    PaintControls(c, r);
    if (*alive) c.ResetClip();
}

void TWinControl::PaintWindow(TCanvas& Canvas, const TRect& R)
{
    // The default client paint fills the area with the control's color.
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(R);
}

void TWinControl::PaintControls(TCanvas& Canvas, const TRect& R)
{
    (void)Canvas;
    TPoint o = ClientOrigin();
    TRect client = IntersectRect(R, Bounds(o.X, o.Y, ClientWidth(), ClientHeight()));
    if (client.IsEmpty()) return;
    // By index: a paint may add or remove controls.
    for (size_t i = 0; i < controls_.size(); ++i) {
        auto* g = dynamic_cast<TGraphicControl*>(controls_[i]);
        if (!g || !g->Visible()) continue;
        // Bounds are in window coordinates. For example, origin (2, 20) and a child at (5, 5)
        // sized 30×10 give (7, 25, 37, 35).
        TRect b = Bounds(o.X + g->Left(), o.Y + g->Top(), g->Width(), g->Height());
        TRect clip = IntersectRect(b, client);
        if (clip.IsEmpty()) continue;
        TCanvas& cc = *g->canvas_;
        cc.SetBitmap(&surface_);
        cc.SetOrigin(TPoint{b.Left, b.Top});
        // The child's clip is expressed in its own coordinates, with (0, 0) at its top-left.
        cc.SetClipRect(OffsetRect(clip, -b.Left, -b.Top));
        auto alive = g->AliveToken();
        try {
            g->Paint();
        } catch (const std::exception& e) {
            HandleControlException(e);
        }
        // Only a surviving child's canvas is pointed back at nowhere_, so drawing outside a paint
        // does not reach this surface.
        if (*alive) {
            cc.SetBitmap(&g->nowhere_);
            cc.SetOrigin(TPoint{});
        }
    }
}

void TWinControl::PaintTo(TCanvas& Target, int32_t X, int32_t Y)
{
    TSize ws = WindowSize();
    TRect whole = ::Rect(0, 0, ws.cx, ws.cy);
    // Everything is drawn at the target's scale.
    const int scale = Target.Scale();
    // Container and form kinds repaint their whole surface at the target's scale and copy it out.
    // The saved scale comes back after the paint, and also on an exception while the control
    // lives.
    if (WidgetKind() == TWidgetKind::Container || WidgetKind() == TWidgetKind::Form) {
        const int saved = paintScale_;
        paintScale_ = scale;
        auto alive = AliveToken();
        try {
            PaintHandler(whole);
        } catch (...) {
            if (*alive) paintScale_ = saved;
            throw;
        }
        if (!*alive) return;
        paintScale_ = saved;
        Target.CopyRect(Bounds(X, Y, ws.cx, ws.cy), surface_.Canvas(), whole);
    } else {
        // Other kinds draw their PaintFallback face into a temporary bitmap at the target scale.
        TBitmap face;
        face.SetScale(scale);
        face.SetSize(ws.cx, ws.cy);
        face.Canvas()->SetFont(Font());
        PaintFallback(*face.Canvas());
        Target.CopyRect(Bounds(X, Y, ws.cx, ws.cy), face.Canvas(), whole);
    }
    TPoint o = ClientOrigin();
    // Windowless children are already in the surface, so only windowed children are painted here,
    // each recursively into its own bitmap.
    for (size_t i = 0; i < controls_.size(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(controls_[i]);
        if (!w || !w->Visible()) continue;
        // A child shows only within its parent's client area.
        TBitmap child;
        child.SetScale(scale);
        child.SetSize(w->Width(), w->Height());
        w->PaintTo(*child.Canvas(), 0, 0);
        // For example, target position (0, 0), origin (2, 20) and a child at (10, 5) give a
        // destination at (12, 25).
        TRect dest = Bounds(X + o.X + w->Left(), Y + o.Y + w->Top(), w->Width(), w->Height());
        TRect clip = IntersectRect(dest, Bounds(X + o.X, Y + o.Y, ClientWidth(), ClientHeight()));
        if (clip.IsEmpty()) continue;
        Target.CopyRect(clip, child.Canvas(), OffsetRect(clip, -dest.Left, -dest.Top));
    }
}

void TWinControl::InvalidateWindowRect(const TRect& R, bool Immediate)
{
    TSize ws = WindowSize();
    // The rectangle is clipped to the window; nothing outside it is recorded.
    TRect r = IntersectRect(R, ::Rect(0, 0, ws.cx, ws.cy));
    if (r.IsEmpty()) return;
    if (handle_) {
        // While this window is painting, an immediate request is turned into a deferred
        // invalidation to avoid a nested paint.
        if (Immediate && !painting_) handle_->Repaint(r);
        else handle_->Invalidate(r);
        return;
    }
    // Without a window: an immediate repaint paints the surface now; a deferred one is
    // done by the next Update (or PaintTo).
    if (Immediate && !painting_) PaintHandler(r);
    else pending_ = UnionRect(pending_, r);
}

void TWinControl::Invalidate()
{
    TSize ws = WindowSize();
    InvalidateWindowRect(::Rect(0, 0, ws.cx, ws.cy), false);
}

void TWinControl::Repaint()
{
    TSize ws = WindowSize();
    InvalidateWindowRect(::Rect(0, 0, ws.cx, ws.cy), true);
}

void TWinControl::Update()
{
    if (handle_) {
        handle_->ProcessPaint();
        return;
    }
    // The pending rectangle is cleared before painting, so invalidations raised during the paint
    // collect for the next Update.
    TRect r = pending_;
    pending_ = TRect{};
    if (!r.IsEmpty()) PaintHandler(r);
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    // The resize test must come before the base call, which updates width_ and height_. A pure
    // move does not realign the children.
    bool resized = AWidth != width_ || AHeight != height_;
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (resized && !Loading()) Realign();
}

void TWinControl::BoundsChanged() { UpdateHandleBounds(); }

void TWinControl::FontChanged()
{
    if (handle_) handle_->SetFont(*Font());
    // Children are notified over a copy of the list, before the base handler runs.
    for (TControl* c : std::vector<TControl*>(controls_)) c->ParentFontChanged();
    TControl::FontChanged();
}

void TWinControl::ColorChanged()
{
    if (handle_) handle_->SetColor(Color());
    for (TControl* c : std::vector<TControl*>(controls_)) c->ParentColorChanged();
    TControl::ColorChanged();
}

void TWinControl::EnabledChanged()
{
    if (handle_) handle_->SetEnabled(Enabled());
    TControl::EnabledChanged();
}

void TWinControl::FormShowing()
{
    // Passes the notice down through windowed children only.
    for (TControl* c : controls_)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->FormShowing();
}

void TWinControl::VisibleChanged()
{
    // Only a parented window's handle learns of visibility changes here.
    if (handle_ && Parent()) handle_->SetVisible(Visible());
    TControl::VisibleChanged();
}

void TWinControl::TextChanged()
{
    if (handle_) handle_->SetText(Text());
}

void TWinControl::Realign()
{
    // aligning_ stops AlignControls from re-entering through the SetBounds calls it makes. The
    // flag is cleared again if alignment throws.
    if (aligning_ || Loading()) return;
    aligning_ = true;
    try {
        AlignControls();
    } catch (...) {
        aligning_ = false;
        throw;
    }
    aligning_ = false;
}

// Passes run top, bottom, left, right, client, and each shrinks r. For example, AlignRect (0, 0,
// 200, 100) with a top child of height 20 gives (0, 0, 200, 20) and r.Top 20. A left child of
// width 50 then gets (0, 20, 50, 80), and a client child gets (50, 20, 150, 80). Several alClient
// children all receive the same remaining area.
void TWinControl::AlignControls()
{
    TRect r = AlignRect();
    auto place = [&](TAlign a) {
        // A copy is walked because SetBounds may realign and change the list.
        for (TControl* c : std::vector<TControl*>(controls_)) {
            if (c->Align() != a || !c->Visible()) continue;
            int32_t w = c->Width(), h = c->Height();
            switch (a) {
            case alTop:
                c->SetBounds(r.Left, r.Top, r.Right - r.Left, h);
                r.Top += h;
                break;
            case alBottom:
                c->SetBounds(r.Left, r.Bottom - h, r.Right - r.Left, h);
                r.Bottom -= h;
                break;
            case alLeft:
                c->SetBounds(r.Left, r.Top, w, r.Bottom - r.Top);
                r.Left += w;
                break;
            case alRight:
                c->SetBounds(r.Right - w, r.Top, w, r.Bottom - r.Top);
                r.Right -= w;
                break;
            case alClient:
                c->SetBounds(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
                break;
            default: break;
            }
        }
    };
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) place(a);
}

void TWinControl::Loaded()
{
    TControl::Loaded();
    // Tab orders were stored as read; make them a gap-free sequence in that order.
    std::vector<TWinControl*> list = TabList();
    for (size_t i = 0; i < list.size(); ++i) list[i]->tabOrder_ = int32_t(i);
    Realign();
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root)
{
    // Reports only children owned by Root; the base class's components are added only when this
    // window is the root itself.
    for (TControl* c : controls_)
        if (c->Owner() == Root) Proc(c);
    if (this == Root) TComponent::GetChildren(Proc, Root);
}

bool TWinControl::DialogKey(uint16_t Key, TShiftState Shift)
{
    (void)Key;
    (void)Shift;
    // No dialog key is handled by default.
    return false;
}

// Coordinates are moved into the client area. A captured windowless control receives every mouse
// message until mouse-up. Otherwise the windowless control under the point is chosen; a windowed
// hit is ignored, and the message goes to the base handler. For example, (30, 40) with origin (2,
// 20) and a target at (10, 10) delivers (18, 10).
void TWinControl::DispatchMouse(TMessage& Message)
{
    TPoint o = ClientOrigin();
    TPoint p{Message.X - o.X, Message.Y - o.Y};
    TControl* target = captured_;
    if (!target) {
        TControl* c = ControlAtPos(p);
        if (c && !dynamic_cast<TWinControl*>(c)) target = c;
    }
    if (target) {
        // Capture is set or released before delivery, so the mouse-up itself still reaches the
        // captured control.
        if (Message.Msg == WM_MOUSEDOWN || Message.Msg == WM_DBLCLICK) captured_ = target;
        if (Message.Msg == WM_MOUSEUP) captured_ = nullptr;
        TMessage m = Message;
        m.X = p.X - target->Left();
        m.Y = p.Y - target->Top();
        target->WndProc(m);
        return;
    }
    TMessage m = Message;
    m.X = p.X;
    m.Y = p.Y;
    TControl::WndProc(m);
}

void TWinControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_PAINT: PaintHandler(Message.Rect); return;
    case WM_MOUSEDOWN:
    case WM_MOUSEUP:
    case WM_MOUSEMOVE:
    case WM_DBLCLICK:
        // Only surfaces route mouse messages to drawn children; native kinds take them directly.
        if (WidgetKind() == TWidgetKind::Container || WidgetKind() == TWidgetKind::Form) DispatchMouse(Message);
        else TControl::WndProc(Message);
        return;
    case WM_KEYDOWN: {
        uint16_t key = Message.Key;
        CallEvent(OnKeyDown, this, key, Message.Shift);
        // A handler that zeroes the key marks the message handled with Result 1.
        if (key == 0) Message.Result = 1;
        return;
    }
    case WM_CHAR: {
        char ch = Message.Char;
        CallEvent(OnKeyPress, this, ch);
        // As with keys, a handler that zeroes the character marks the message handled.
        if (ch == 0) Message.Result = 1;
        return;
    }
    case WM_SETFOCUS:
        // The form learns of the focus move before OnEnter runs.
        if (auto* f = ParentForm()) f->FocusMoved(this);
        CallEvent(OnEnter, this);
        return;
    case WM_KILLFOCUS:
        CallEvent(OnExit, this);
        return;
    default: TControl::WndProc(Message); return;
    }
}

// ------------------------------------------------------------------ TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

// The background is filled first, then font and brush are set, so Paint starts from the control's
// own colors.
void TCustomControl::PaintWindow(TCanvas& Canvas, const TRect& R)
{
    TWinControl::PaintWindow(Canvas, R);
    Canvas.SetFont(Font());
    Canvas.Brush()->SetColor(Color());
    Paint();
}

void TCustomControl::Paint() {}
