/*
 * Implements the bevel, panel, image, notebook page, notebook and timer controls, and registers
 * each class with the properties it streams. Setters store the value and then repaint or realign,
 * and each Paint method draws with the canvas brush and Frame3D. TPage and TNotebook work as a
 * pair: when a page is reparented it reports itself to the old and new notebooks through
 * PageRemoved and PageAdded. The notebook keeps pages_ and pageIndex_, shows one page at a time
 * through ShowActive, and rebuilds its page list from its children in Loaded. TTimer starts and
 * stops a widget-set timer in UpdateTimer, and a shared liveness flag stops callbacks that arrive
 * after the timer is destroyed.
 */
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/graphics/PictureVariants.h"
#include "platform/vcl/PublishControl.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/DrawUtils.h"
#include "platform/vcl/WidgetSet.h"

namespace {

// Each table maps an enum value to the identifier text used when that enum property is written to
// or read from a stream.
const TIdentTable BevelShapeIdents = {{bsBox, "bsBox"},           {bsFrame, "bsFrame"},
                                      {bsTopLine, "bsTopLine"},   {bsBottomLine, "bsBottomLine"},
                                      {bsLeftLine, "bsLeftLine"}, {bsRightLine, "bsRightLine"},
                                      {bsSpacer, "bsSpacer"}};
const TIdentTable BevelStyleIdents = {{bsLowered, "bsLowered"}, {bsRaised, "bsRaised"}};
const TIdentTable BevelCutIdents = {
    {bvNone, "bvNone"}, {bvLowered, "bvLowered"}, {bvRaised, "bvRaised"}, {bvSpace, "bvSpace"}};
const TIdentTable PanelBorderIdents = {{bsNone, "bsNone"}, {bsSingle, "bsSingle"}};
const TIdentTable AlignmentIdents = {
    {taLeftJustify, "taLeftJustify"}, {taRightJustify, "taRightJustify"}, {taCenter, "taCenter"}};

// A panel's sunken border lies outside its client area.
constexpr int kClientEdge = 2;

}  // namespace

PUBLISHED_PROPERTIES(TBevel, TGraphicControl)
{
    PublishInherited(P, {"Align", "ParentShowHint"});
    // Shape and Style are set through their setters, which return early on an unchanged value, so
    // a loaded default causes no repaint.
    P.Enum("Shape", PALLIMER_GETTER(Shape), &TBevel::SetShape, BevelShapeIdents).Default(bsBox);
    PublishInherited(P, {"ShowHint"});
    P.Enum("Style", PALLIMER_GETTER(Style), &TBevel::SetStyle, BevelStyleIdents).Default(bsLowered);
    PublishInherited(P, {"Visible"});
}

PUBLISHED_PROPERTIES(TPanel, TCustomControl)
{
    PublishInherited(P, {"Align"});
    P.Enum("Alignment", PALLIMER_GETTER(Alignment), &TPanel::SetAlignment, AlignmentIdents).Default(taCenter);
    P.Enum("BevelInner", PALLIMER_GETTER(BevelInner), &TPanel::SetBevelInner, BevelCutIdents).Default(bvNone);
    P.Enum("BevelOuter", PALLIMER_GETTER(BevelOuter), &TPanel::SetBevelOuter, BevelCutIdents).Default(bvRaised);
    PUBLISH_INT(BevelWidth, 1);
    PUBLISH_INT(BorderWidth, 0);
    P.Enum("BorderStyle", PALLIMER_GETTER(BorderStyle), &TPanel::SetBorderStyle, PanelBorderIdents).Default(bsNone);
    P.String("Caption", PALLIMER_GETTER(Caption), &TPanel::SetCaption);
    P.Color("Color", PALLIMER_GETTER(Color), &TPanel::SetColor).Default(clBtnFace);
    PublishInherited(P, {"DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentFont", "ParentShowHint",
                         "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible", "OnClick", "OnDblClick",
                         "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove",
                         "OnMouseUp", "OnStartDrag"});
}

PUBLISHED_PROPERTIES(TImage, TGraphicControl)
{
    PublishInherited(P, {"Align"});
    PUBLISH_BOOL(AutoSize, false);
    PUBLISH_BOOL(Center, false);
    PublishInherited(P, {"DragCursor", "DragMode", "Enabled", "ParentShowHint"});
    P.Object("Picture", [](const TImage& i) { return i.Picture(); });
    PublishInherited(P, {"PopupMenu", "ShowHint"});
    PUBLISH_BOOL(Stretch, false);
    PUBLISH_BOOL(Transparent, false);
    PublishInherited(P, {"Visible", PALLIMER_MOUSE_EVENTS});
}

PUBLISHED_PROPERTIES(TPage, TCustomControl)
{
    P.String("Caption", PALLIMER_GETTER(Caption), &TPage::SetCaption);
    PublishInherited(P, {"TabOrder", "Visible"});
}

PUBLISHED_PROPERTIES(TNotebook, TCustomControl)
{
    // ActivePage is never stored because Stored returns false. Only PageIndex is streamed, and the
    // caption-based name is derived from the index when it is read back.
    P.String("ActivePage", PALLIMER_GETTER(ActivePage), &TNotebook::SetActivePage).Stored([](const TPersistent&) {
        return false;
    });
    PublishInherited(P, {"Align", "Color", "DragCursor", "DragMode", "Font", "Enabled"});
    PUBLISH_INT(PageIndex, 0);
    PublishInherited(P, {"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop",
                         "Visible", "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter",
                         "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
    PUBLISH_EVENT(OnPageChanged);
    PublishInherited(P, {"OnStartDrag"});
}

PUBLISHED_PROPERTIES(TTimer, TComponent)
{
    PUBLISH_BOOL(Enabled, true);
    // Interval goes through SetInterval, so a running timer restarts with the new period. The
    // default is 1000.
    P.Int("Interval", PALLIMER_GETTER(Interval), &TTimer::SetInterval).Default(1000);
    P.Event("OnTimer", PALLIMER_GETTER(OnTimer), &TTimer::SetOnTimer);
}

// Registration lets each class be created by name when a stream is read.
REGISTER_CLASS(TBevel);
REGISTER_CLASS(TPanel);
REGISTER_CLASS(TImage);
REGISTER_CLASS(TPage);
REGISTER_CLASS(TNotebook);
REGISTER_CLASS(TTimer);

// ------------------------------------------------------------------ TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v)
{
    // An unchanged value returns early, so assigning the same shape again does not repaint.
    if (v == shape_) return;
    shape_ = v;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle v)
{
    if (v == style_) return;
    style_ = v;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas& c = *Canvas();
    // c1 is the top/left colour and c2 the bottom/right colour. A lowered bevel has shadow on top
    // and highlight below, and a raised bevel is the reverse.
    TColor c1 = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor c2 = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    int32_t w = Width(), h = Height();
    // line fills a one-pixel-thick rectangle. For a horizontal line y1 == y2, so the bottom gets
    // +1. For example, line(c1, 0, 0, w, 0) fills Rect(0, 0, w, 1). A vertical line widens its
    // right side the same way.
    auto line = [&](TColor color, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(color);
        c.FillRect(Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + (x1 == x2 ? 1 : 0),
                        std::max(y1, y2) + (y1 == y2 ? 1 : 0)));
    };
    // box passes Frame3D a copy of the rectangle, so the caller's rectangle stays as given.
    auto box = [&](TRect r, TColor tl, TColor br) {
        TRect rr = r;
        Frame3D(c, rr, tl, br);
    };
    switch (shape_) {
    case bsBox: box(Rect(0, 0, w, h), c1, c2); break;
    // Two single-colour frames are offset by one pixel: the c2 frame starts at (1,1) and the c1
    // frame ends at (w-1,h-1). Each edge therefore shows both colours side by side.
    case bsFrame:
        box(Rect(1, 1, w, h), c2, c2);
        box(Rect(0, 0, w - 1, h - 1), c1, c1);
        break;
    case bsTopLine:
        line(c1, 0, 0, w, 0);
        line(c2, 0, 1, w, 1);
        break;
    // The bottom and right lines sit in the last two pixel rows or columns, h-2 and h-1 (or w-2
    // and w-1).
    case bsBottomLine:
        line(c1, 0, h - 2, w, h - 2);
        line(c2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        line(c1, 0, 0, 0, h);
        line(c2, 1, 0, 1, h);
        break;
    case bsRightLine:
        line(c1, w - 2, 0, w - 2, h);
        line(c2, w - 1, 0, w - 1, h);
        break;
    // A spacer draws nothing and only takes up room.
    case bsSpacer: break;
    }
}

// ------------------------------------------------------------------ TPanel

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    color_ = clBtnFace;
    // csAcceptsControls lets child controls be placed on the panel. csOpaque matches Paint, which
    // fills the whole client area.
    SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
    SetBounds(0, 0, 185, 41);
}

// The bevel and border setters call Changed because they alter the inset used by AlignRect.
// Realigning is skipped while loading, but the repaint still happens.
void TPanel::Changed()
{
    if (!Loading()) Realign();
    Invalidate();
}

void TPanel::SetAlignment(TAlignment v)
{
    // Alignment only moves the caption, so the panel repaints without realigning.
    alignment_ = v;
    Invalidate();
}

void TPanel::SetBevelInner(TBevelCut v)
{
    bevelInner_ = v;
    Changed();
}

void TPanel::SetBevelOuter(TBevelCut v)
{
    bevelOuter_ = v;
    Changed();
}

void TPanel::SetBevelWidth(int32_t v)
{
    // BevelWidth is clamped to at least 1 (SetBevelWidth(0) stores 1). BorderWidth below is
    // clamped to at least 0.
    bevelWidth_ = std::max(1, v);
    Changed();
}

void TPanel::SetBorderWidth(int32_t v)
{
    borderWidth_ = std::max(0, v);
    Changed();
}

void TPanel::SetBorderStyle(TBorderStyle v)
{
    // Any value other than bsSingle is stored as bsNone.
    borderStyle_ = v == bsSingle ? bsSingle : bsNone;
    if (!Loading()) {
        Realign();
        // Each windowed child is given its own bounds again, so it is placed anew against the
        // client origin, which depends on the border style that was just changed.
        for (int i = 0; i < ControlCount(); ++i)
            if (auto* w = dynamic_cast<TWinControl*>(Controls(i))) w->SetBounds(w->Left(), w->Top(), w->Width(), w->Height());
    }
    Invalidate();
}

TPoint TPanel::ClientOrigin() const
{
    // With a single border the client area starts kClientEdge pixels in on both axes; otherwise it
    // starts at (0,0).
    int e = borderStyle_ == bsSingle ? kClientEdge : 0;
    return TPoint{e, e};
}

TRect TPanel::AlignRect() const
{
    // The inset is BorderWidth plus BevelWidth for each bevel that is not bvNone. For example,
    // with a client rect of (0,0,185,41), BorderWidth 2, BevelWidth 1, a raised outer bevel and no
    // inner bevel, the inset is 3 and children align within (3,3)-(182,38).
    TRect r = ClientRect();
    int inset = borderWidth_;
    if (bevelOuter_ != bvNone) inset += bevelWidth_;
    if (bevelInner_ != bvNone) inset += bevelWidth_;
    return Rect(r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset);
}

void TPanel::PaintNonClient(TCanvas& Canvas)
{
    // Only bsSingle has an edge outside the client area.
    if (borderStyle_ != bsSingle) return;
    TRect r = Rect(0, 0, Width(), Height());
    DrawSunkenEdge(Canvas, r);
}

void TPanel::Paint()
{
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    auto colors = [](TBevelCut b, TColor& top, TColor& bottom) {
        top = b == bvLowered ? clBtnShadow : clBtnHighlight;
        bottom = b == bvLowered ? clBtnHighlight : clBtnShadow;
    };
    TColor top, bottom;
    // Drawing goes from the outside in: outer bevel, a band in the panel colour, inner bevel, then
    // a fill of what is left. The same r is handed to each Frame3D and then filled, so the bands
    // stack in the order AlignRect counts them.
    if (bevelOuter_ != bvNone) {
        colors(bevelOuter_, top, bottom);
        Frame3D(c, r, top, bottom, bevelWidth_);
    }
    Frame3D(c, r, Color(), Color(), borderWidth_);
    if (bevelInner_ != bvNone) {
        colors(bevelInner_, top, bottom);
        Frame3D(c, r, top, bottom, bevelWidth_);
    }
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(Color());
    c.FillRect(r);
    // With no caption, painting ends after the fill.
    if (Caption().empty()) return;
    c.Brush()->SetStyle(bsClear);
    c.SetFont(Font());
    // The height of "W" is the line height used to centre one line of text. For example, r.Top 3,
    // r.Bottom 38 and fh 13 give a top of (38+3-13)/2 = 14 and a bottom of 27.
    int32_t fh = c.TextHeight("W");
    r.Top = (r.Bottom + r.Top - fh) / 2;
    r.Bottom = r.Top + fh;
    // taLeftJustify, and any value other than the two tested, falls through to DT_LEFT.
    uint32_t align = alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
    c.DrawText(Caption(), r, DT_EXPANDTABS | DT_VCENTER | align);
    // The brush is set back to solid after the transparent text is drawn.
    c.Brush()->SetStyle(bsSolid);
}

// ------------------------------------------------------------------ TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>())
{
    // Every picture change is routed into PictureChanged, which resizes when AutoSize is set and
    // then repaints.
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(0, 0, 105, 105);
}

// OnChange is cleared so the picture, destroyed after this body runs, does not call back into this
// image.
TImage::~TImage() { picture_->OnChange = nullptr; }

void TImage::PictureChanged()
{
    AdjustSize();
    Invalidate();
}

void TImage::AdjustSize()
{
    // Resizing happens only when AutoSize is set, the control is not loading and the picture is
    // not empty. The position is kept and the size becomes the picture's size.
    if (autoSize_ && !Loading() && !picture_->Empty())
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}

void TImage::SetAutoSize(bool v)
{
    autoSize_ = v;
    AdjustSize();
}

void TImage::SetCenter(bool v)
{
    center_ = v;
    Invalidate();
}

void TImage::SetStretch(bool v)
{
    stretch_ = v;
    Invalidate();
}

void TImage::SetTransparent(bool v)
{
    transparent_ = v;
    Invalidate();
}

void TImage::Paint()
{
    if (picture_->Empty()) return;
    TCanvas& c = *Canvas();
    int32_t pw = picture_->Width(), ph = picture_->Height();
    // Stretch takes precedence over Center, and by default the picture is drawn at the top-left at
    // its natural size. For example, a 100x100 control with a 40x30 picture, centred, gets
    // Bounds(30,35,40,30).
    TRect dest = Bounds(0, 0, pw, ph);
    if (stretch_) dest = ClientRect();
    else if (center_) dest = Bounds((Width() - pw) / 2, (Height() - ph) / 2, pw, ph);
    if (transparent_ && picture_->HasBitmap()) {
        // The bottom-left pixel's colour is see-through.
        TBitmap* b = picture_->Bitmap();
        TColor clear = PixelToColor(b->ScanLine(b->DeviceHeight() - 1)[0]);
        c.Brush()->SetStyle(bsClear);
        // BrushCopy draws the bitmap variant for the canvas scale and treats the clear colour as
        // see-through. The source rectangle is the picture's natural size. Any other case goes
        // through picture_->Draw.
        c.BrushCopy(dest, &PictureForScale(*b, c.Scale()), Rect(0, 0, pw, ph), clear);
        c.Brush()->SetStyle(bsSolid);
        return;
    }
    picture_->Draw(c, dest);
}

// ------------------------------------------------------------------ TPage, TNotebook

TPage::TPage(TComponent* AOwner) : TCustomControl(AOwner)
{
    // A page starts hidden, and the notebook's ShowActive makes one page visible. alClient makes
    // the page fill its parent.
    visible_ = false;
    parentColor_ = true;
    color_ = clBtnFace;
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetAlign(alClient);
}

void TPage::SetParentComponent(TComponent* Value)
{
    // nb is null when the new parent is not a notebook.
    auto* nb = dynamic_cast<TNotebook*>(Value);
    TWinControl* old = Parent();
    // The old notebook drops the page only if it differs from the new one. PageAdded ignores
    // duplicates, so reparenting into the same notebook still leaves one entry.
    if (auto* oldNb = dynamic_cast<TNotebook*>(old); oldNb && oldNb != nb) oldNb->PageRemoved(this);
    TCustomControl::SetParentComponent(Value);
    if (nb) nb->PageAdded(this);
}

TNotebook::TNotebook(TComponent* AOwner) : TCustomControl(AOwner)
{
    color_ = clBtnFace;
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 150, 150);
}

std::vector<std::string> TNotebook::Pages() const
{
    std::vector<std::string> names;
    for (TPage* p : pages_) names.push_back(p->Caption());
    return names;
}

TPage* TNotebook::AddPage(const std::string& Name)
{
    // The page is owned by the notebook's owner, or by the notebook when it has no owner.
    // SetParentComponent then adds it to pages_ through PageAdded.
    auto* p = new TPage(Owner() ? Owner() : this);
    p->SetCaption(Name);
    p->SetParentComponent(this);
    // ShowActive hides the new page unless its index equals pageIndex_.
    ShowActive();
    return p;
}

void TNotebook::PageAdded(TPage* P)
{
    if (std::find(pages_.begin(), pages_.end(), P) == pages_.end()) pages_.push_back(P);
}

void TNotebook::PageRemoved(TPage* P) { pages_.erase(std::remove(pages_.begin(), pages_.end(), P), pages_.end()); }

void TNotebook::SetPageIndex(int32_t v)
{
    // While loading, the index is stored unchecked because pages_ is not built yet. Loaded checks
    // it afterwards.
    if (Loading()) {
        pageIndex_ = v;
        return;
    }
    // An out-of-range or unchanged index is ignored, so OnPageChanged fires only on a real change.
    if (v == pageIndex_ || v < 0 || v >= int32_t(pages_.size())) return;
    pageIndex_ = v;
    ShowActive();
    CallEvent(OnPageChanged, this);
}

std::string TNotebook::ActivePage() const
{
    if (pageIndex_ < 0 || pageIndex_ >= int32_t(pages_.size())) return {};
    return pages_[size_t(pageIndex_)]->Caption();
}

// Captions are compared without regard to case, and the first match wins. With no match the index
// stays as it is.
void TNotebook::SetActivePage(const std::string& v)
{
    for (size_t i = 0; i < pages_.size(); ++i)
        if (SameText(pages_[i]->Caption(), v)) {
            SetPageIndex(int32_t(i));
            return;
        }
}

void TNotebook::ShowActive()
{
    // The new page first, so the notebook never shows an empty area.
    for (size_t i = 0; i < pages_.size(); ++i)
        if (int32_t(i) == pageIndex_) {
            pages_[i]->SetVisible(true);
            pages_[i]->BringToFront();
        }
    // Only after the active page is shown are the other pages hidden.
    for (size_t i = 0; i < pages_.size(); ++i)
        if (int32_t(i) != pageIndex_) pages_[i]->SetVisible(false);
}

void TNotebook::Loaded()
{
    TCustomControl::Loaded();
    // Pages were read with the notebook's children; any other windowed child stays put.
    pages_.clear();
    // pages_ is rebuilt in child order, so after loading the page index follows the order of the
    // children. An out-of-range index falls back to 0.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* p = dynamic_cast<TPage*>(Controls(i))) pages_.push_back(p);
    if (pageIndex_ < 0 || pageIndex_ >= int32_t(pages_.size())) pageIndex_ = 0;
    ShowActive();
}

// ------------------------------------------------------------------ TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), alive_(std::make_shared<bool>(true)) {}

TTimer::~TTimer()
{
    *alive_ = false;
    // The cleared flag makes any callback that still runs skip Tick. Once alive_ is released, the
    // weak pointer no longer locks at all.
    if (id_ && WidgetSet()) WidgetSet()->KillTimer(id_);
    id_ = 0;
}

void TTimer::SetEnabled(bool v)
{
    // Assigning the same value does not restart the timer.
    if (v == enabled_) return;
    enabled_ = v;
    UpdateTimer();
}

void TTimer::SetInterval(uint32_t v)
{
    if (v == interval_) return;
    interval_ = v;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent v)
{
    onTimer_ = std::move(v);
    // A new handler also goes through UpdateTimer, which starts or stops the timer according to
    // Running().
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    TWidgetSet* ws = WidgetSet();
    // Every update kills the old timer first, so a change of interval restarts the count from
    // zero.
    if (id_ && ws) ws->KillTimer(id_);
    id_ = 0;
    // No timer is started when the component is not running, has no widget set, or is being
    // designed.
    if (!Running() || !ws || HasState(csDesigning)) return;
    std::weak_ptr<bool> alive = alive_;
    // The interval is clamped to the int range that StartTimer takes; for example, 0xFFFFFFFF
    // becomes 0x7FFFFFFF. The lambda reaches this only after the weak flag locks and reads true.
    id_ = ws->StartTimer(int(std::min<uint32_t>(interval_, 0x7FFFFFFF)), [this, alive] {
        auto a = alive.lock();
        if (a && *a) Tick();
    });
}

void TTimer::Tick()
{
    // A tick that arrives after the timer stopped running is dropped.
    if (!Running()) return;
    // The handler may free this timer: nothing is touched after it returns.
    TNotifyEvent handler = onTimer_;
    // Exceptions from the handler go to HandleControlException instead of escaping into the widget
    // set's timer callback.
    try {
        handler(this);
    } catch (const std::exception& e) {
        HandleControlException(e);
    }
}
