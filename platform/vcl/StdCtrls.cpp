/*
 * Implements the standard controls (label, button, check box, edit, memo and group box), their
 * streamed properties with defaults, and their registration by class name. Each windowed control
 * keeps its settings in fields and pushes them to its window's family part, found with PartOf on
 * handle_, both in its setters and again in InitHandle, so settings made before the window exists
 * still reach it. Window-system notifications (CN_CLICKED, CN_CHECKED, CN_CHANGE) arrive through
 * WndProc, update the fields and then fire the control's events. TMemo keeps its Lines list and
 * its text in step in both directions, using syncing_ to stop the echo.
 */
#include "platform/vcl/StdCtrls.h"

#include <algorithm>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/vcl/PublishControl.h"
#include "platform/vcl/DrawUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/WidgetSet.h"

namespace {

// Enum values paired with the names used for them in stored forms; P.Enum reads and writes
// properties through these tables.
const TIdentTable AlignmentIdents = {
    {taLeftJustify, "taLeftJustify"}, {taRightJustify, "taRightJustify"}, {taCenter, "taCenter"}};
const TIdentTable LayoutIdents = {{tlTop, "tlTop"}, {tlCenter, "tlCenter"}, {tlBottom, "tlBottom"}};
const TIdentTable ScrollStyleIdents = {
    {ssNone, "ssNone"}, {ssHorizontal, "ssHorizontal"}, {ssVertical, "ssVertical"}, {ssBoth, "ssBoth"}};
const TIdentTable CheckBoxStateIdents = {{cbUnchecked, "cbUnchecked"}, {cbChecked, "cbChecked"}, {cbGrayed, "cbGrayed"}};

// Modal results by the names stored forms use.
const bool modalResultNames = [] {
    static const TIdentTable names = {{0, "mrNone"},   {1, "mrOk"},      {2, "mrCancel"}, {3, "mrAbort"},
                                      {4, "mrRetry"},  {5, "mrIgnore"},  {6, "mrYes"},    {7, "mrNo"},
                                      {8, "mrAll"},    {9, "mrNoToAll"}, {10, "mrYesToAll"}};
    // The lambda runs during this file's static initialisation, and the bool exists only to make
    // it run, so the "TModalResult" names are registered before any button property uses them.
    RegisterIdentTable("TModalResult", names);
    return true;
}();

}  // namespace

// TCustomLabel publishes nothing of its own; TLabel picks which inherited and own properties it
// exposes.
PUBLISHED_PROPERTIES(TCustomLabel, TGraphicControl) {}
PUBLISHED_PROPERTIES(TLabel, TCustomLabel)
{
    PublishInherited(P, {"Align"});
    P.Enum("Alignment", PALLIMER_GETTER(Alignment), &TLabel::SetAlignment, AlignmentIdents).Default(taLeftJustify);
    PUBLISH_BOOL(AutoSize, true);
    P.String("Caption", PALLIMER_GETTER(Caption), &TLabel::SetCaption);
    PublishInherited(P, {"Color", "DragCursor", "DragMode", "Enabled"});
    PUBLISH_COMPONENT(FocusControl);
    PublishInherited(P, {"Font"});
    P.Bool("ParentColor", PALLIMER_GETTER(ParentColor), &TLabel::SetParentColor).Default(true);
    PublishInherited(P, {"ParentFont", "ParentShowHint", "PopupMenu"});
    PUBLISH_BOOL(ShowAccelChar, true);
    PublishInherited(P, {"ShowHint"});
    PUBLISH_BOOL(Transparent, false);
    P.Enum("Layout", PALLIMER_GETTER(Layout), &TLabel::SetLayout, LayoutIdents).Default(tlTop);
    PublishInherited(P, {"Visible"});
    PUBLISH_BOOL(WordWrap, false);
    PublishInherited(P, {PALLIMER_MOUSE_EVENTS});
}

PUBLISHED_PROPERTIES(TButton, TWinControl)
{
    PUBLISH_BOOL(Cancel, false);
    P.String("Caption", PALLIMER_GETTER(Caption), &TButton::SetCaption);
    PUBLISH_BOOL(Default, false);
    PublishInherited(P, {"DragCursor", "DragMode", "Enabled", "Font"});
    // ModalResult is an integer streamed by the names registered under "TModalResult", so a value
    // of 2 appears as mrCancel.
    P.IdentInt("ModalResult", "TModalResult", PALLIMER_GETTER(ModalResult), &TButton::SetModalResult).Default(0);
    PublishInherited(P, {"ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder"});
    PUBLISH_BOOL(TabStop, true);
    PublishInherited(P, {"Visible", "OnClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnKeyDown", "OnKeyPress", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

PUBLISHED_PROPERTIES(TCheckBox, TWinControl)
{
    P.Enum("Alignment", PALLIMER_GETTER(Alignment), &TCheckBox::SetAlignment, AlignmentIdents).Default(taRightJustify);
    PUBLISH_BOOL(AllowGrayed, false);
    P.String("Caption", PALLIMER_GETTER(Caption), &TCheckBox::SetCaption);
    // Checked is never stored, because its Stored callback always returns false; the check mark is
    // streamed through State instead.
    P.Bool("Checked", PALLIMER_GETTER(Checked), &TCheckBox::SetChecked).Stored([](const TPersistent&) { return false; });
    PublishInherited(P, {"Color", "DragCursor", "DragMode", "Enabled", "Font"});
    P.Bool("ParentColor", PALLIMER_GETTER(ParentColor), &TCheckBox::SetParentColor).Default(true);
    PublishInherited(P, {"ParentFont", "ParentShowHint", "PopupMenu", "ShowHint"});
    P.Enum("State", PALLIMER_GETTER(State), &TCheckBox::SetState, CheckBoxStateIdents).Default(cbUnchecked);
    PublishInherited(P, {"TabOrder"});
    PUBLISH_BOOL(TabStop, true);
    PublishInherited(P, {"Visible", "OnClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnKeyDown", "OnKeyPress", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

PUBLISHED_PROPERTIES(TCustomEdit, TWinControl) {}

PUBLISHED_PROPERTIES(TEdit, TCustomEdit)
{
    PublishInherited(P, {"Color"});
    // The clWindow default matches the color TCustomEdit's constructor sets.
    P.Color("Color", PALLIMER_GETTER(Color), &TEdit::SetColor).Default(clWindow);
    PublishInherited(P, {"DragCursor", "DragMode", "Enabled", "Font"});
    PUBLISH_INT(MaxLength, 0);
    PublishInherited(P, {"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"});
    PUBLISH_BOOL(ReadOnly, false);
    PublishInherited(P, {"ShowHint", "TabOrder"});
    PUBLISH_BOOL(TabStop, true);
    P.String("Text", PALLIMER_GETTER(Text), &TEdit::SetText);
    PublishInherited(P, {"Visible"});
    // OnChange is a plain event field of TCustomEdit; Change() fires it.
    PublishEventField(P, "OnChange", &TCustomEdit::OnChange);
    PublishInherited(P, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnKeyDown", "OnKeyPress", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

PUBLISHED_PROPERTIES(TMemo, TCustomEdit)
{
    PublishInherited(P, {"Align"});
    P.Enum("Alignment", PALLIMER_GETTER(Alignment), &TMemo::SetAlignment, AlignmentIdents).Default(taLeftJustify);
    P.Color("Color", PALLIMER_GETTER(Color), &TMemo::SetColor).Default(clWindow);
    PublishInherited(P, {"DragCursor", "DragMode", "Enabled", "Font"});
    PUBLISH_STRINGS(Lines);
    PUBLISH_INT(MaxLength, 0);
    PublishInherited(P, {"ParentColor", "ParentFont", "ParentShowHint", "PopupMenu"});
    PUBLISH_BOOL(ReadOnly, false);
    P.Enum("ScrollBars", PALLIMER_GETTER(ScrollBars), &TMemo::SetScrollBars, ScrollStyleIdents).Default(ssNone);
    PublishInherited(P, {"ShowHint", "TabOrder"});
    PUBLISH_BOOL(TabStop, true);
    PublishInherited(P, {"Visible"});
    PUBLISH_BOOL(WantReturns, true);
    PUBLISH_BOOL(WantTabs, false);
    PUBLISH_BOOL(WordWrap, true);
    PublishEventField(P, "OnChange", &TCustomEdit::OnChange);
    PublishInherited(P, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnKeyDown", "OnKeyPress", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

PUBLISHED_PROPERTIES(TGroupBox, TCustomControl)
{
    PublishInherited(P, {"Align"});
    P.String("Caption", PALLIMER_GETTER(Caption), &TGroupBox::SetCaption);
    PublishInherited(P, {"Color", "DragCursor", "DragMode", "Enabled", "Font"});
    P.Bool("ParentColor", PALLIMER_GETTER(ParentColor), &TGroupBox::SetParentColor).Default(true);
    PublishInherited(P, {"ParentFont", "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible",
                         "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
                         "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

// Each class is registered under its name in the class registry.
REGISTER_CLASS(TLabel);
REGISTER_CLASS(TButton);
REGISTER_CLASS(TCheckBox);
REGISTER_CLASS(TEdit);
REGISTER_CLASS(TMemo);
REGISTER_CLASS(TGroupBox);

// ------------------------------------------------------------------ TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Labels follow their parent's color by default; clBtnFace takes effect once ParentColor is
    // turned off.
    parentColor_ = true;
    color_ = clBtnFace;
    SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment v)
{
    // Each label setter returns at once when the value is unchanged, so reassigning the same value
    // costs no resize or repaint.
    if (v == alignment_) return;
    alignment_ = v;
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool v)
{
    if (v == autoSize_) return;
    autoSize_ = v;
    AdjustSize();
}

void TCustomLabel::SetWordWrap(bool v)
{
    if (v == wordWrap_) return;
    wordWrap_ = v;
    // Wrapping changes the measured height, so the size is recomputed before the repaint.
    AdjustSize();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool v)
{
    if (v == transparent_) return;
    transparent_ = v;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v)
{
    if (v == showAccelChar_) return;
    showAccelChar_ = v;
    AdjustSize();
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v)
{
    if (v == layout_) return;
    layout_ = v;
    Invalidate();
}

void TCustomLabel::Notification(TComponent* AComponent, bool Removing)
{
    TGraphicControl::Notification(AComponent, Removing);
    // Clears the link when the focus control is destroyed, so the label keeps no pointer to a
    // freed component.
    if (Removing && AComponent == focusControl_) focusControl_ = nullptr;
}

// A caption change resizes the label when AutoSize is on, then repaints it.
void TCustomLabel::TextChanged()
{
    AdjustSize();
    Invalidate();
}

// Draws Caption into R with Flags, or, when DT_CALCRECT is set, only measures it and leaves the
// text's extent in R. Paint and AdjustSize both go through here, so drawing and measuring share
// the same flags.
void TCustomLabel::DoDrawText(TRect& R, uint32_t Flags)
{
    TCanvas& c = *Canvas();
    std::string text = Caption();
    bool calc = (Flags & DT_CALCRECT) != 0;
    // An empty caption still measures as one blank line.
    if (calc && (text.empty() || (showAccelChar_ && text == "&"))) text += " ";
    Flags |= DT_EXPANDTABS;
    if (wordWrap_) Flags |= DT_WORDBREAK;
    // Without ShowAccelChar, & is drawn literally instead of underlining the next character.
    if (!showAccelChar_) Flags |= DT_NOPREFIX;
    c.SetFont(Font());
    // Only real drawing of a disabled label uses DrawDisabledText; measuring takes the plain path,
    // so enabled and disabled labels size alike.
    if (!calc && !Enabled()) {
        DrawDisabledText(c, text, R, Flags);
        return;
    }
    c.DrawText(text, R, Flags);
}

void TCustomLabel::Paint()
{
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    // A transparent label skips the background fill, so whatever is under it shows through.
    if (!transparent_) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(Color());
        c.FillRect(r);
    }
    c.Brush()->SetStyle(bsClear);
    uint32_t align = alignment_ == taRightJustify ? DT_RIGHT : alignment_ == taCenter ? DT_CENTER : DT_LEFT;
    // For tlCenter and tlBottom the text is measured first and the top edge is moved down. With a
    // client height of 17 and text 13 high, tlBottom moves it by 4 and tlCenter by 2.
    if (layout_ != tlTop) {
        TRect calc = r;
        DoDrawText(calc, DT_CALCRECT | align);
        int32_t h = int32_t(calc.Height());
        int32_t dy = layout_ == tlBottom ? int32_t(r.Height()) - h : (int32_t(r.Height()) - h) / 2;
        r.Top += dy;
    }
    DoDrawText(r, align);
    // Puts the brush back to solid for later painting on the same canvas.
    c.Brush()->SetStyle(bsSolid);
}

void TCustomLabel::AdjustSize()
{
    if (!autoSize_ || Loading()) return;
    TRect r = ClientRect();
    // Measures against the current client rectangle, so with word wrap the current width decides
    // where lines break; r.Right and r.Bottom then serve as the new width and height.
    DoDrawText(r, DT_CALCRECT);
    int32_t x = Left();
    // A right-justified label keeps its right edge. With Left 10, Width 65 and text 40 wide, x
    // becomes 35 and the right edge stays at 75.
    if (alignment_ == taRightJustify) x += Width() - r.Right;
    SetBounds(x, Top(), r.Right, r.Bottom);
}

// ------------------------------------------------------------------ TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner)
{
    color_ = clBtnFace;
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool v)
{
    if (v == default_) return;
    default_ = v;
    // Only an existing window is told; otherwise InitHandle passes default_ on once the window is
    // made.
    if (auto* b = PartOf<TButtonPart>(handle_)) b->SetDefault(v);
}

void TButton::InitHandle()
{
    TWinControl::InitHandle();
    if (auto* b = PartOf<TButtonPart>(handle_)) b->SetDefault(default_);
}

void TButton::Click()
{
    // The dialog's result is set first, so it closes with it even when OnClick fails.
    if (TCustomForm* f = ParentForm()) f->SetModalResult(modalResult_);
    TWinControl::Click();
}

void TButton::WndProc(TMessage& Message)
{
    // A click from the window system becomes Click() and is not passed on to the base WndProc.
    if (Message.Msg == CN_CLICKED) {
        Click();
        return;
    }
    TWinControl::WndProc(Message);
}

bool TButton::DialogKey(uint16_t Key, TShiftState Shift)
{
    (void)Shift;
    // Enter presses a Default button and Escape a Cancel button, provided CanFocus() allows it;
    // true means the key was used.
    if (((Key == VK_RETURN && default_) || (Key == VK_ESCAPE && cancel_)) && CanFocus()) {
        Click();
        return true;
    }
    return false;
}

void TButton::PaintFallback(TCanvas& Canvas)
{
    DrawButtonFace(Canvas, Rect(0, 0, Width(), Height()), Caption(), false, default_, Enabled(), false);
}

// ------------------------------------------------------------------ TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner)
{
    parentColor_ = true;
    color_ = clBtnFace;
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::InitHandle()
{
    TWinControl::InitHandle();
    // int(state_) is sent as the part's 0, 1 or 2 code, the same codes WndProc reads back as
    // unchecked, checked and grayed.
    if (auto* c = PartOf<TCheckPart>(handle_)) c->SetChecked(int(state_));
}

void TCheckBox::SetState(TCheckBoxState v)
{
    if (v == state_) return;
    state_ = v;
    if (auto* c = PartOf<TCheckPart>(handle_)) c->SetChecked(int(v));
    // A change made from code fires Click, except while loading, so reading a stored State runs no
    // click handler.
    if (!Loading()) Click();
}

void TCheckBox::WndProc(TMessage& Message)
{
    if (Message.Msg == CN_CHECKED) {
        // Param 1 means checked and 2 grayed; any other value is taken as unchecked.
        TCheckBoxState s = Message.Param == 1 ? cbChecked : Message.Param == 2 ? cbGrayed : cbUnchecked;
        // A grayed state coming from the window becomes unchecked unless AllowGrayed is set.
        if (s == cbGrayed && !allowGrayed_) s = cbUnchecked;
        // Sets state_ directly rather than through SetState, so the window is not sent back its
        // own change; Click then fires every time.
        state_ = s;
        Click();
        return;
    }
    TWinControl::WndProc(Message);
}

void TCheckBox::PaintFallback(TCanvas& Canvas)
{
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(Rect(0, 0, Width(), Height()));
    // Centers the 13-pixel box vertically: a height of 17 puts its top at 2.
    int32_t top = (Height() - 13) / 2;
    TRect box = Bounds(0, top, 13, 13);
    DrawSunkenEdge(Canvas, box);
    Canvas.Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
    Canvas.FillRect(box);
    if (state_ != cbUnchecked) {
        // The classic tick: seven columns, three pixels high.
        TColor ink = state_ == cbGrayed || !Enabled() ? clBtnShadow : clWindowText;
        // Row offset of each of the seven tick columns; the third column is lowest, giving the
        // check shape.
        static const int ys[7] = {2, 3, 4, 3, 2, 1, 0};
        for (int i = 0; i < 7; ++i)
            for (int k = 0; k < 3; ++k) Canvas.SetPixel(box.Left + 1 + i, box.Top + 2 + ys[i] + k, ink);
    }
    // The caption starts at x 17, four pixels past the box.
    TRect text = Rect(17, 0, Width(), Height());
    uint32_t fmt = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    if (Enabled()) {
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.DrawText(Caption(), text, fmt);
        Canvas.Brush()->SetStyle(bsSolid);
    } else {
        DrawDisabledText(Canvas, Caption(), text, fmt);
    }
}

// ------------------------------------------------------------------ TCustomEdit, TEdit, TMemo

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner)
{
    color_ = clWindow;
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

void TCustomEdit::SetReadOnly(bool v)
{
    // The setters have no early return; they store the value and pass it to the window when one
    // exists, and InitHandle passes the stored values again when the window is created.
    readOnly_ = v;
    if (auto* e = PartOf<TEditPart>(handle_)) e->SetReadOnly(v);
}

void TCustomEdit::SetMaxLength(int32_t v)
{
    maxLength_ = v;
    if (auto* e = PartOf<TEditPart>(handle_)) e->SetMaxLength(v);
}

void TCustomEdit::InitHandle()
{
    TWinControl::InitHandle();
    if (auto* e = PartOf<TEditPart>(handle_)) {
        e->SetReadOnly(readOnly_);
        e->SetMaxLength(maxLength_);
    }
}

void TCustomEdit::TextChanged()
{
    // Text set through the control fires OnChange as well, after the base class has handled the
    // change.
    TWinControl::TextChanged();
    Change();
}

void TCustomEdit::Change()
{
    // OnChange is suppressed while the component is loading.
    if (!Loading()) CallEvent(OnChange, this);
}

void TCustomEdit::TextFromWindow(const std::string& Text)
{
    // Text typed in the window goes straight into text_ without TextChanged, then OnChange fires.
    text_ = Text;
    Change();
}

void TCustomEdit::WndProc(TMessage& Message)
{
    // CN_CHANGE carries the window's new text in Message.Text.
    if (Message.Msg == CN_CHANGE) {
        TextFromWindow(Message.Text);
        return;
    }
    TWinControl::WndProc(Message);
}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TEdit::PaintFallback(TCanvas& Canvas)
{
    TRect r = Rect(0, 0, Width(), Height());
    DrawSunkenEdge(Canvas, r);
    // A disabled edit fills with clBtnFace whatever its Color.
    Canvas.Brush()->SetColor(Enabled() ? Color() : clBtnFace);
    Canvas.FillRect(r);
    Canvas.Brush()->SetStyle(bsClear);
    TRect t = Rect(r.Left + 1, r.Top, r.Right - 1, r.Bottom);
    // DT_NOPREFIX shows & in the text literally.
    Canvas.DrawText(Text(), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    Canvas.Brush()->SetStyle(bsSolid);
}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(std::make_unique<TStringList>())
{
    SetBounds(0, 0, 185, 89);
    // Any edit of Lines, from code or from streaming, refreshes the memo's text and window through
    // LinesChanged.
    lines_->OnChange = [this](TObject*) { LinesChanged(); };
}

// Unhooks the list before the members go, so the callback that captured this cannot run on a memo
// being destroyed.
TMemo::~TMemo() { lines_->OnChange = nullptr; }

namespace {
// The window shows the lines without the line end after the last one.
std::string WindowText(const std::string& linesText)
{
    // When the lines text ends in CRLF that last line end is dropped: "a\r\nb\r\n" becomes
    // "a\r\nb". Shorter strings, or strings without that ending, are returned unchanged.
    if (linesText.size() >= 2 && linesText.compare(linesText.size() - 2, 2, "\r\n") == 0)
        return linesText.substr(0, linesText.size() - 2);
    return linesText;
}
}  // namespace

void TMemo::LinesChanged()
{
    // While TextChanged or TextFromWindow writes into Lines, the list's own change event is
    // ignored; without this the text would be rebuilt from Lines and OnChange would fire twice.
    if (syncing_) return;
    text_ = WindowText(lines_->Text());
    if (handle_) handle_->SetText(text_);
    Change();
}

void TMemo::Loaded()
{
    TCustomEdit::Loaded();
    // After loading, the text is rebuilt from Lines and shown in the window without firing
    // OnChange.
    text_ = WindowText(lines_->Text());
    if (handle_) handle_->SetText(text_);
}

void TMemo::TextChanged()
{
    syncing_ = true;
    // Text set from code is split into Lines under the syncing_ guard; the base TextChanged then
    // fires OnChange once.
    lines_->SetText(text_);
    syncing_ = false;
    TCustomEdit::TextChanged();
}

void TMemo::TextFromWindow(const std::string& Text)
{
    syncing_ = true;
    lines_->SetText(Text);
    syncing_ = false;
    // The window's text is kept as the window gave it, while Lines gets the same text split into
    // lines.
    text_ = Text;
    Change();
}

void TMemo::InitHandle()
{
    text_ = WindowText(lines_->Text());
    TCustomEdit::InitHandle();
    if (auto* m = PartOf<TMemoPart>(handle_)) {
        // The scroll style becomes two flags: ssBoth turns on both bars, ssHorizontal only the
        // horizontal one.
        m->SetScrollBars(scrollBars_ == ssHorizontal || scrollBars_ == ssBoth,
                         scrollBars_ == ssVertical || scrollBars_ == ssBoth);
        m->SetWordWrap(wordWrap_);
        m->SetWantReturns(wantReturns_);
    }
}

void TMemo::SetScrollBars(TScrollStyle v)
{
    scrollBars_ = v;
    if (auto* m = PartOf<TMemoPart>(handle_)) m->SetScrollBars(v == ssHorizontal || v == ssBoth, v == ssVertical || v == ssBoth);
}

void TMemo::SetWordWrap(bool v)
{
    wordWrap_ = v;
    if (auto* m = PartOf<TMemoPart>(handle_)) m->SetWordWrap(v);
}

void TMemo::SetWantReturns(bool v)
{
    wantReturns_ = v;
    if (auto* m = PartOf<TMemoPart>(handle_)) m->SetWantReturns(v);
}

void TMemo::PaintFallback(TCanvas& Canvas)
{
    TRect r = Rect(0, 0, Width(), Height());
    DrawSunkenEdge(Canvas, r);
    Canvas.Brush()->SetColor(Color());
    Canvas.FillRect(r);
    bool vscroll = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    // Text area inset 2 on the left and 1 at the top and right, plus 16 on the right for a
    // vertical scroll bar.
    TRect text = Rect(r.Left + 2, r.Top + 1, r.Right - (vscroll ? 16 : 0) - 1, r.Bottom);
    Canvas.Brush()->SetStyle(bsClear);
    int32_t lineHeight = Canvas.TextHeight("Wg");
    int32_t y = text.Top;
    // Each line moves y down by the height DrawText reports, so a wrapped line takes several rows;
    // drawing stops after the last line or at the bottom of the area.
    for (int i = 0; i < lines_->Count() && y < text.Bottom; ++i) {
        TRect line = Rect(text.Left, y, text.Right, text.Bottom);
        // An empty line is drawn as a space so that it still takes one row's height.
        y += Canvas.DrawText(lines_->Get(i).empty() ? " " : lines_->Get(i), line,
                             DT_LEFT | DT_NOPREFIX | DT_EXPANDTABS | (wordWrap_ ? DT_WORDBREAK : 0));
        if (lineHeight <= 0) break;
    }
    Canvas.Brush()->SetStyle(bsSolid);
    if (vscroll) {
        // A scroll bar: two arrow buttons and the track between them.
        TRect bar = Rect(r.Right - 16, r.Top, r.Right, r.Bottom);
        Canvas.Brush()->SetColor(clScrollBar);
        Canvas.FillRect(bar);
        for (int k = 0; k < 2; ++k) {
            // The first button sits at the top of the bar and the second at its bottom, each 16 by
            // 16.
            TRect b = k == 0 ? Bounds(bar.Left, bar.Top, 16, 16) : Bounds(bar.Left, bar.Bottom - 16, 16, 16);
            DrawButtonFace(Canvas, b, "", false, false, true, false);
            Canvas.Brush()->SetColor(clBtnText);
            for (int row = 0; row < 4; ++row) {
                // Four rows widening by one pixel on each side (widths 1, 3, 5, 7). The first
                // button's rows run down from its tip, giving an up arrow; the second's run up
                // from its tip, giving a down arrow.
                int yy = k == 0 ? b.Top + 6 + row : b.Top + 9 - row;
                Canvas.FillRect(Rect(b.Left + 7 - row, yy, b.Left + 8 + row, yy + 1));
            }
        }
    }
}

// ------------------------------------------------------------------ TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    parentColor_ = true;
    color_ = clBtnFace;
    // csAcceptsControls lets the group box hold child controls.
    SetControlStyle(ControlStyle() | csAcceptsControls);
    SetBounds(0, 0, 185, 105);
}

void TGroupBox::Paint()
{
    TCanvas& c = *Canvas();
    c.SetFont(Font());
    int32_t h = c.TextHeight("0");
    // The frame starts half a text height down, so the caption crosses its top edge at the middle;
    // a height of 13 puts the frame's top at 5.
    DrawEtchedFrame(c, Rect(0, h / 2 - 1, Width(), Height()));
    if (Caption().empty()) return;
    TRect r = Rect(8, 0, 0, h);
    // With DT_CALCRECT the call only sets r's right and bottom to the caption's extent, starting
    // at x 8.
    c.DrawText(Caption(), r, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(Color());
    // Fills the caption's rectangle with the box's color to erase the frame line behind the text.
    c.FillRect(r);
    c.Brush()->SetStyle(bsClear);
    if (Enabled()) c.DrawText(Caption(), r, DT_LEFT | DT_SINGLELINE);
    else DrawDisabledText(c, Caption(), r, DT_LEFT | DT_SINGLELINE);
    c.Brush()->SetStyle(bsSolid);
}
