/*
 * Manages top-level forms, the screen that tracks them and the application object, on top of the
 * widget set. Each form translates between its outer bounds (left_, top_, width_, height_) and its
 * client area through frame metrics that depend on the border style. Showing, hiding and closing
 * keep Screen's window order (last entry topmost) and its single active form in step, and
 * ShowModal runs the widget set's loop until a modal result is set. Event handlers may destroy the
 * form, so methods take an alive token first and stop as soon as it reads false after a handler
 * ran.
 */
#include "platform/vcl/Forms.h"

#include <algorithm>

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/vcl/Accessibility.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/classes/filer/Published.h"
#include "platform/vcl/PublishControl.h"
#include "platform/classes/Resources.h"
#include "platform/vcl/WidgetSet.h"

namespace {

// Name tables for the enum and set properties published below, so their values are written and
// read by identifier.
const TIdentTable BorderStyleIdents = {{bsNone, "bsNone"},         {bsSingle, "bsSingle"},
                                       {bsSizeable, "bsSizeable"}, {bsDialog, "bsDialog"},
                                       {bsToolWindow, "bsToolWindow"}, {bsSizeToolWin, "bsSizeToolWin"}};
const TIdentTable BorderIconIdents = {
    {biSystemMenu, "biSystemMenu"}, {biMinimize, "biMinimize"}, {biMaximize, "biMaximize"}, {biHelp, "biHelp"}};
const TIdentTable PositionIdents = {{poDesigned, "poDesigned"},
                                    {poDefault, "poDefault"},
                                    {poDefaultPosOnly, "poDefaultPosOnly"},
                                    {poDefaultSizeOnly, "poDefaultSizeOnly"},
                                    {poScreenCenter, "poScreenCenter"}};
const TIdentTable WindowStateIdents = {{wsNormal, "wsNormal"}, {wsMinimized, "wsMinimized"}, {wsMaximized, "wsMaximized"}};
const TIdentTable FormStyleIdents = {
    {fsNormal, "fsNormal"}, {fsMDIChild, "fsMDIChild"}, {fsMDIForm, "fsMDIForm"}, {fsStayOnTop, "fsStayOnTop"}};

// Classic frame metrics.
constexpr int kFixedFrame = 3, kSizeFrame = 4, kCaption = 19, kToolCaption = 16;

// File-scope instances without owner; the exported Screen and Application pointers below refer to
// them.
TScreen theScreen(nullptr);
TApplication theApplication(nullptr);

}  // namespace

TScreen* const Screen = &theScreen;
TApplication* const Application = &theApplication;

// The function-local static is built on first use, so the hook exists even when called during
// static initialisation.
TModalHook& ActiveModalHook()
{
    static TModalHook hook;
    return hook;
}

// Returns the hook that was active so the caller can restore it later with a second call.
TModalHook SetModalHook(TModalHook Hook)
{
    TModalHook old = std::move(ActiveModalHook());
    ActiveModalHook() = std::move(Hook);
    return old;
}

PUBLISHED_PROPERTIES(TCustomForm, TCustomControl)
{
    // A form keeps its place on the screen but stores its client size.
    P.Int("Width", PALLIMER_GETTER(Width), &TCustomForm::SetWidth).Stored([](const TPersistent&) { return false; });
    P.Int("Height", PALLIMER_GETTER(Height), &TCustomForm::SetHeight).Stored([](const TPersistent&) { return false; });
    P.Component("ActiveControl", PALLIMER_GETTER(ActiveControl), &TCustomForm::SetActiveControl);
    P.Set("BorderIcons", PALLIMER_GETTER(BorderIcons), &TCustomForm::SetBorderIcons, BorderIconIdents)
        .Default(BorderIcon(biSystemMenu) | BorderIcon(biMinimize) | BorderIcon(biMaximize));
    P.Enum("BorderStyle", PALLIMER_GETTER(BorderStyle), &TCustomForm::SetBorderStyle, BorderStyleIdents)
        .Default(bsSizeable);
    P.String("Caption", PALLIMER_GETTER(Caption), &TCustomForm::SetCaption);
    P.Int("ClientHeight", PALLIMER_GETTER(ClientHeight), &TCustomForm::SetClientHeight);
    P.Int("ClientWidth", PALLIMER_GETTER(ClientWidth), &TCustomForm::SetClientWidth);
    P.Color("Color", PALLIMER_GETTER(Color), &TCustomForm::SetColor).Default(clBtnFace);
    PublishInherited(P, {"Enabled", "Font"});
    P.Object("Font", [](const TCustomForm& f) { return f.Font(); });
    P.Enum("FormStyle", PALLIMER_GETTER(FormStyle), &TCustomForm::SetFormStyle, FormStyleIdents).Default(fsNormal);
    PUBLISH_INT(HelpContext, 0);
    P.Object("Icon", [](const TCustomForm& f) { return f.Icon(); });
    PUBLISH_BOOL(KeyPreview, false);
    PUBLISH_INT(PixelsPerInch, 96);
    P.Enum("Position", PALLIMER_GETTER(Position), &TCustomForm::SetPosition, PositionIdents).Default(poDesigned);
    P.Int("TextHeight", PALLIMER_GETTER(TextHeight), &TCustomForm::SetTextHeight).Default(13);
    PublishInherited(P, {"ParentFont", "ShowHint"});
    // False by default, matching the constructor, which hides every new form.
    P.Bool("Visible", PALLIMER_GETTER(Visible), &TCustomForm::SetVisible).Default(false);
    P.Enum("WindowState", PALLIMER_GETTER(WindowState), &TCustomForm::SetWindowState, WindowStateIdents)
        .Default(wsNormal);
    PUBLISH_EVENT(OnActivate);
    PUBLISH_EVENT(OnClose);
    PUBLISH_EVENT(OnCloseQuery);
    PUBLISH_EVENT(OnCreate);
    PUBLISH_EVENT(OnDeactivate);
    PUBLISH_EVENT(OnDestroy);
    PUBLISH_EVENT(OnHide);
    PUBLISH_EVENT(OnPaint);
    PUBLISH_EVENT(OnShow);
    PublishInherited(P, {"OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnKeyDown", "OnKeyPress",
                         "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

PUBLISHED_PROPERTIES(TIcon, TPersistent)
{
    // The icon is streamed as one binary value: Bytes() when writing, LoadFromBytes when reading.
    P.Binary("Data", [](const TIcon& i) { return i.Bytes(); }, [](TIcon& i, const std::string& v) { i.LoadFromBytes(v); });
}

PUBLISHED_PROPERTIES(TForm, TCustomForm) {}

REGISTER_CLASS(TForm);

// ------------------------------------------------------------------ TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner), icon_(std::make_unique<TIcon>())
{
    // Forms start hidden with a 320x240 outer size; AddForm only lists the form, it enters the
    // window order when shown.
    visible_ = false;
    color_ = clBtnFace;
    parentFont_ = false;
    SetBounds(0, 0, 320, 240);
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    // An exception from OnDestroy is handed to HandleControlException, since letting it leave a
    // destructor would end the program.
    try {
        CallEvent(OnDestroy, this);
    } catch (const std::exception& e) {
        HandleControlException(e);
    }
    // The main form and the Screen lists (including the active form) must not keep pointing at a
    // destroyed form.
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    Screen->RemoveForm(this);
}

void TCustomForm::LoadFromResource()
{
    // A failed read throws EResNotFound with the class name in capitals, e.g. "Resource TFORM1 not
    // found"; OnCreate runs only after a successful read.
    if (!ReadComponentResource(this)) {
        std::string name = ClassName();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        throw EResNotFound("Resource " + name + " not found");
    }
    CallEvent(OnCreate, this);
}

void TCustomForm::Loaded()
{
    TCustomControl::Loaded();
    // A value of -1 means no client size was deferred; they are reset before SetClientSize so they
    // are not applied twice.
    if (storedClientWidth_ >= 0 || storedClientHeight_ >= 0) {
        int32_t w = storedClientWidth_ >= 0 ? storedClientWidth_ : ClientWidth();
        int32_t h = storedClientHeight_ >= 0 ? storedClientHeight_ : ClientHeight();
        storedClientWidth_ = storedClientHeight_ = -1;
        SetClientSize(w, h);
    }
}

// The TRect holds thicknesses, not coordinates: left, top (frame plus title bar), right and
// bottom. bsSizeable gives 4, 23, 4, 4.
TRect TCustomForm::FrameMetrics() const
{
    switch (borderStyle_) {
    case bsNone: return TRect{};
    case bsSingle:
    case bsDialog: return TRect{kFixedFrame, kFixedFrame + kCaption, kFixedFrame, kFixedFrame};
    case bsSizeable: return TRect{kSizeFrame, kSizeFrame + kCaption, kSizeFrame, kSizeFrame};
    case bsToolWindow: return TRect{kFixedFrame, kFixedFrame + kToolCaption, kFixedFrame, kFixedFrame};
    case bsSizeToolWin: return TRect{kSizeFrame, kSizeFrame + kToolCaption, kSizeFrame, kSizeFrame};
    }
    return TRect{};
}

int32_t TCustomForm::ClientWidth() const
{
    TRect f = FrameMetrics();
    // Clamped at zero for a form smaller than its frame. A bsSizeable form 320 wide has a client
    // width of 320 - 4 - 4 = 312.
    return std::max(0, width_ - f.Left - f.Right);
}

int32_t TCustomForm::ClientHeight() const
{
    TRect f = FrameMetrics();
    return std::max(0, height_ - f.Top - f.Bottom);
}

void TCustomForm::SetClientSize(int32_t w, int32_t h)
{
    // Only values differing from the current client size are remembered, so a stored value equal
    // to it leaves its slot at -1.
    if (Loading()) {
        // The border style may still change: applied when loading ends.
        if (w != ClientWidth()) storedClientWidth_ = w;
        if (h != ClientHeight()) storedClientHeight_ = h;
        return;
    }
    // The frame is added around the client size: bsDialog with 300x200 gives outer bounds of
    // 306x225.
    TRect f = FrameMetrics();
    SetBounds(left_, top_, w + f.Left + f.Right, h + f.Top + f.Bottom);
}

TPoint TCustomForm::ClientScreenOrigin() const
{
    TRect f = FrameMetrics();
    // left_ and top_ are the outer frame's position; the client area begins past the left frame
    // and the title bar.
    return TPoint{left_ + f.Left, top_ + f.Top};
}

TRect TCustomForm::WindowBounds() const
{
    TPoint o = ClientScreenOrigin();
    return Bounds(o.X, o.Y, ClientWidth(), ClientHeight());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v)
{
    if (v == borderStyle_) return;
    borderStyle_ = v;
    // A form whose handle already exists gets the new frame at once through InitHandle.
    if (handle_) InitHandle();
}

void TCustomForm::SetBorderIcons(TBorderIcons v)
{
    if (v == borderIcons_) return;
    borderIcons_ = v;
    if (handle_) InitHandle();
}

void TCustomForm::SetWindowState(TWindowState v)
{
    if (v == windowState_) return;
    windowState_ = v;
    // Hidden or loading forms get the state applied when ShowWindow calls ApplyPlacement.
    if (visible_ && !Loading()) ApplyPlacement();
}

void TCustomForm::InitHandle()
{
    TFormFrame frame;
    frame.Caption = borderStyle_ != bsNone;
    frame.Sizeable = borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin;
    frame.Dialog = borderStyle_ == bsDialog;
    bool sysMenu = (borderIcons_ & BorderIcon(biSystemMenu)) != 0;
    frame.CloseBox = sysMenu;
    // Every box needs the system menu; dialogs get no minimise box and only sizeable styles get a
    // maximise box.
    frame.MinimizeBox = sysMenu && (borderIcons_ & BorderIcon(biMinimize)) && borderStyle_ != bsDialog;
    frame.MaximizeBox = sysMenu && (borderIcons_ & BorderIcon(biMaximize)) && frame.Sizeable;
    if (auto* f = PartOf<TFormPart>(handle_)) {
        f->SetFrame(frame);
        // An empty icon is passed as null rather than as an image with no data.
        f->SetIcon(icon_->Empty() ? nullptr : icon_.get());
    }
    TCustomControl::InitHandle();
}

void TCustomForm::TextChanged()
{
    if (handle_) handle_->SetText(Text());
}

bool TCustomForm::Active() const { return Screen->ActiveForm() == this; }

void TCustomForm::SetActiveControl(TWinControl* v)
{
    if (v == activeControl_) return;
    // While loading, the control may not yet sit on its form, so the parent check is skipped.
    if (v && !Loading()) {
        if (v->ParentForm() != this) throw EInvalidOperation("Invalid ActiveControl: not on this form");
    }
    // FreeNotification lets the form hear of the control's removal; ControlRemoved then clears
    // activeControl_.
    if (v) v->FreeNotification(this);
    activeControl_ = v;
    if (v && Active() && !Loading() && v->CanFocus() && v->HandleAllocated() && !v->Focused()) v->Handle()->SetFocus();
}

void TCustomForm::ControlRemoved(TControl* C)
{
    if (activeControl_ == C) activeControl_ = nullptr;
}

void TCustomForm::FocusMoved(TWinControl* C) { activeControl_ = C; }

TWinControl* TCustomForm::FindNextControl(TWinControl* Current, bool GoForward) const
{
    // Every stop in visiting order, whatever its state: Current keeps its place in the
    // cycle also when it has just been disabled or hidden.
    std::vector<TWinControl*> stops;
    std::function<void(const TWinControl*)> walk = [&](const TWinControl* w) {
        for (TWinControl* c : w->TabList()) {
            TWidgetKind kind = c->WidgetKind();
            // Containers and nested forms are never stops themselves, but their own tab lists are
            // walked in place.
            if (kind != TWidgetKind::Container && kind != TWidgetKind::Form) {
                if (c->TabStop()) stops.push_back(c);
            } else {
                walk(c);
            }
        }
    };
    walk(this);
    if (stops.empty()) return nullptr;
    int n = int(stops.size());
    auto at = std::find(stops.begin(), stops.end(), Current);
    int start = at == stops.end() ? -1 : int(at - stops.begin());
    // Without a current stop: from the first (forward) or the last (backward). The last
    // step comes back to Current, which keeps the focus when it alone can take it.
    for (int step = 1; step <= n; ++step) {
        // With stops A, B, C and Current B, forward visits C, A, then B; backward from index 0,
        // step 1 gives ((0 - 1) % 3 + 3) % 3 = 2, i.e. C.
        int i = start < 0 ? (GoForward ? step - 1 : n - step)
                          : (GoForward ? (start + step) % n : ((start - step) % n + n) % n);
        if (stops[size_t(i)]->CanFocus()) return stops[size_t(i)];
    }
    return nullptr;
}

bool TCustomForm::PressAccelerator(uint16_t Key)
{
    char letter = char(Key);
    // Only 7-bit codes other than zero can match a caption's accelerator letter.
    if (Key == 0 || Key > 0x7F) return false;
    // The first control, in the order the form holds them, whose caption has the letter
    // and that the user can reach now (shown and enabled).
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(Components(i));
        if (!c || c->ParentForm() != this || !c->Showing() || !c->Enabled()) continue;
        // A label does not take focus itself; its accelerator focuses the label's FocusControl.
        if (auto* l = dynamic_cast<TCustomLabel*>(c)) {
            TWinControl* target = l->FocusControl();
            if (!l->ShowAccelChar() || AcceleratorOf(l->Caption()) != letter || !target || !target->CanFocus())
                continue;
            target->SetFocus();
            return true;
        }
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w || !w->CanFocus() || AcceleratorOf(w->Caption()) != letter) continue;
        // A matching button is clicked and a matching check box is focused and toggled; any other
        // windowed control that matches is passed over.
        if (auto* b = dynamic_cast<TButton*>(w)) {
            b->Click();
            return true;
        }
        if (auto* box = dynamic_cast<TCheckBox*>(w)) {
            box->SetFocus();
            box->SetChecked(!box->Checked());
            return true;
        }
    }
    return false;
}

bool TCustomForm::SelectNext(TWinControl* Current, bool GoForward)
{
    TWinControl* next = FindNextControl(Current, GoForward);
    if (!next) return false;
    next->SetFocus();
    return true;
}

void TCustomForm::FocusFirst()
{
    TWinControl* target = activeControl_;
    // When the remembered control can no longer take focus, the search goes depth first; hidden or
    // disabled controls are skipped together with their children.
    if (!target || !target->CanFocus()) {
        target = nullptr;
        std::function<TWinControl*(const TWinControl*)> first = [&](const TWinControl* w) -> TWinControl* {
            for (TWinControl* c : w->TabList()) {
                if (!c->Visible() || !c->Enabled()) continue;
                if (c->TabStop() && c->WidgetKind() != TWidgetKind::Container) return c;
                if (TWinControl* inner = first(c)) return inner;
            }
            return nullptr;
        };
        target = first(this);
    }
    if (target) {
        // activeControl_ is set even when the target has no handle yet, so the choice is kept.
        activeControl_ = target;
        if (target->HandleAllocated()) target->Handle()->SetFocus();
    }
}

void TCustomForm::DoActivate()
{
    // The widget part is activated before focus moves and before OnActivate runs, so the handler
    // sees the focused control.
    if (auto* f = PartOf<TFormPart>(handle_)) f->Activate();
    FocusFirst();
    CallEvent(OnActivate, this);
}

void TCustomForm::DoDeactivate()
{
    CallEvent(OnDeactivate, this);
}

void TCustomForm::ApplyPlacement()
{
    if (windowState_ == wsMaximized) {
        // Without a window manager nobody maximises for us: take the screen's geometry.
        // The frame lies outside the screen, the title bar stays on it.
        TRect f = FrameMetrics();
        int32_t w = Screen->Width(), h = Screen->Height();
        // Top uses f.Left too, so only the frame's thickness leaves the screen and the title bar
        // stays. bsSizeable on 1024x768 gives bounds (-4, -4, 1032, 776), a client area starting
        // at y 19.
        SetBounds(-f.Left, -f.Left, w + f.Left + f.Right, h + f.Left + f.Bottom);
        return;
    }
    // Centering happens only before the first placement; a 320x240 form on 1024x768 goes to (352,
    // 264).
    if (position_ == poScreenCenter && !placed_) {
        SetBounds((Screen->Width() - width_) / 2, (Screen->Height() - height_) / 2, width_, height_);
    }
}

void TCustomForm::SetVisible(bool v)
{
    // During loading only the flag is recorded; the window is shown after loading, elsewhere.
    if (Loading()) {
        visible_ = v;
        return;
    }
    if (v == visible_) {
        // Showing a form already visible brings it to the front instead.
        if (v) BringFormToFront();
        return;
    }
    if (v) ShowWindow();
    else HideWindow();
}

void TCustomForm::ShowWindow()
{
    // showing_ blocks a second show started from FormShowing or OnShow handlers.
    if (showing_) return;
    showing_ = true;
    auto alive = AliveToken();
    try {
        visible_ = true;
        FormShowing();
        // Returning without resetting showing_ is deliberate when the form no longer exists: its
        // members must not be touched.
        if (!*alive) return;
        DoShow();
        if (!*alive) return;
        if (!visible_) {
            showing_ = false;
            return;  // hidden again by OnShow
        }
        ApplyPlacement();
        placed_ = true;
        // Raising first puts this form last in the window order, so the loop below leaves below at
        // the form just under it.
        Screen->RaiseForm(this);
        if (WidgetSet()) {
            auto* h = PartOf<TFormPart>(Handle());
            // A form shown over another one stays above it.
            TCustomForm* below = nullptr;
            for (TCustomForm* f : Screen->WindowOrder())
                if (f != this) below = f;
            h->SetTransientParent(below && below->HandleAllocated() ? below->Handle() : nullptr);
            h->SetModal(modal_);
            UpdateTabChain();
            h->ShowAndWaitExposed();
        }
        if (*alive) NotifyAccessibility(this, TAccessibleChange::Shown);
        if (!*alive) return;
        showing_ = false;
        // The window system may have activated the form while it was being put on the
        // screen, and everything it started may have ended already (the form hidden, the
        // application terminating): then it is not activated a second time.
        if (visible_ && !Application->Terminated()) Screen->SetActiveForm(this);
    } catch (...) {
        // The flag is reset before rethrowing so a later Show is not blocked.
        if (*alive) showing_ = false;
        throw;
    }
}

void TCustomForm::HideWindow()
{
    auto alive = AliveToken();
    visible_ = false;
    // OnHide runs before the window disappears and may destroy the form.
    DoHide();
    if (!*alive) return;
    if (handle_) handle_->SetVisible(false);
    bool wasActive = Active();
    Screen->LowerForm(this);
    if (wasActive) {
        Screen->SetActiveForm(nullptr);
        // A modal form leaves reactivation to ShowModal, which restores the form that was active
        // before it.
        if (!modal_) {
            // Give activation to the topmost form still shown, from the event loop.
            std::vector<TCustomForm*> order = Screen->WindowOrder();
            if (!order.empty() && WidgetSet()) {
                TCustomForm* next = order.back();
                auto nextAlive = next->AliveToken();
                // Posted to run after the current handlers; by then the target may be gone, hidden
                // or already replaced, which the checks inside cover.
                WidgetSet()->Post([next, nextAlive] {
                    if (*nextAlive && next->Visible() && !Application->Terminated() && !Screen->ActiveForm())
                        Screen->SetActiveForm(next);
                });
            }
        }
    }
}

void TCustomForm::DoShow()
{
    CallEvent(OnShow, this);
}

void TCustomForm::DoHide()
{
    CallEvent(OnHide, this);
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    CallEvent(OnClose, this, Action);
}

bool TCustomForm::CloseQuery()
{
    // Closing is allowed unless an OnCloseQuery handler clears the flag.
    bool can = true;
    CallEvent(OnCloseQuery, this, can);
    return can;
}

void TCustomForm::Close()
{
    // A modal form only sets mrCancel; ShowModal's loop then runs CloseModal, which asks
    // CloseQuery and OnClose.
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    auto alive = AliveToken();
    DoClose(action);
    if (!*alive || action == caNone) return;
    // Closing the main form ends the application whatever action OnClose chose, except caNone,
    // which returned earlier.
    if (Application->MainForm() == this) {
        Application->Terminate();
    } else if (action == caHide) {
        Hide();
    } else if (action == caMinimize) {
        SetWindowState(wsMinimized);
    } else {
        Release();
    }
}

void TCustomForm::CloseModal()
{
    auto alive = AliveToken();
    try {
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            DoClose(action);
        }
        if (!*alive) return;
        // A refusal keeps the modal loop running by clearing the result; caFree deletes the form
        // later through Release.
        if (action == caNone) modalResult_ = 0;
        else if (action == caFree) Release();
    } catch (const std::exception& e) {
        // Exceptions are reported to the application rather than leaving the modal loop, and the
        // form stays open.
        if (*alive) modalResult_ = 0;
        Application->HandleException(e);
    }
}

void TCustomForm::SetModalResult(TModalResult v)
{
    modalResult_ = v;
    // WakeLoops makes a waiting RunLoop recheck its condition, so ShowModal notices the new
    // result.
    if (modal_ && v != 0 && WidgetSet()) WidgetSet()->WakeLoops();
}

TModalResult TCustomForm::ShowModal()
{
    // A form already shown, already modal or disabled cannot be made modal.
    if (visible_ || modal_ || !Enabled()) throw EInvalidOperation("Cannot make a visible window modal");
    TWidgetSet* ws = WidgetSet();
    if (!ws) throw EInvalidOperation("Cannot show a modal window without a window system");
    TCustomForm* previous = Screen->ActiveForm();
    auto previousAlive = previous ? previous->AliveToken() : nullptr;
    auto alive = AliveToken();
    modal_ = true;
    modalResult_ = 0;
    TModalResult result = mrCancel;
    try {
        Show();
        if (*alive) Application->ModalStarted(this);
        while (*alive) {
            if (Application->Terminated()) {
                modalResult_ = mrCancel;
                break;
            }
            // A set result starts the close sequence; if CloseModal cleared it, the loop waits for
            // the next one.
            if (modalResult_ != 0) {
                CloseModal();
                if (!*alive || modalResult_ != 0) break;
            }
            ws->RunLoop([&] { return !*alive || Application->Terminated() || modalResult_ != 0; });
        }
        // A form destroyed during the loop returns mrCancel without reading its members.
        if (*alive) result = modalResult_;
    } catch (...) {
        if (*alive) {
            modal_ = false;
            if (visible_) Hide();
        }
        throw;
    }
    if (*alive) {
        Hide();
        modal_ = false;
        if (auto* f = PartOf<TFormPart>(handle_)) f->SetModal(false);
    }
    // The form beneath becomes active again, unless it has gone or the application ends.
    if (previous && previous != this) {
        // Reactivation is posted so it happens after the modal form has been hidden and the loop
        // has unwound.
        ws->Post([previous, previousAlive] {
            if (*previousAlive && previous->Visible() && !Application->Terminated() &&
                Screen->ActiveForm() != previous)
                Screen->SetActiveForm(previous);
        });
    }
    return result;
}

// With a widget set, deletion waits for the event loop, so callers still on the stack finish with
// the form; the alive check stops a second delete if the form was destroyed meanwhile.
void TCustomForm::Release()
{
    auto alive = AliveToken();
    if (TWidgetSet* ws = WidgetSet()) {
        ws->Post([this, alive] {
            if (*alive) delete this;
        });
    } else {
        delete this;
    }
}

void TCustomForm::BringFormToFront()
{
    Screen->RaiseForm(this);
    if (handle_) handle_->Raise();
}

void TCustomForm::Paint()
{
    CallEvent(OnPaint, this);
}

void TCustomForm::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_CLOSE: Close(); return;
    case WM_ACTIVATE:
        // The user activated this window; honoured unless a modal form runs.
        if (Message.Param && visible_ && !Application->Terminated() &&
            (!Screen->ActiveForm() || !Screen->ActiveForm()->Modal()))
            Screen->SetActiveForm(this);
        return;
    case WM_KEYDOWN: {
        // Controls handle the key first; only a key they leave unhandled is offered as a dialog
        // key.
        TCustomControl::WndProc(Message);
        if (Message.Result) return;
        // Enter and Escape press the default and the cancel button.
        std::function<bool(TWinControl*)> broadcast = [&](TWinControl* w) {
            for (int i = 0; i < w->ControlCount(); ++i) {
                auto* c = dynamic_cast<TWinControl*>(w->Controls(i));
                if (!c || !c->Visible()) continue;
                if (c->DialogKey(Message.Key, Message.Shift)) return true;
                if (broadcast(c)) return true;
            }
            return false;
        };
        if (broadcast(this)) Message.Result = 1;
        return;
    }
    case WM_SIZE:
        // X and Y carry the new client size; the outer bounds are rebuilt around it and children
        // realigned, unless nothing changed.
        if (Message.X != ClientWidth() || Message.Y != ClientHeight()) {
            TRect f = FrameMetrics();
            TControl::SetBounds(left_, top_, Message.X + f.Left + f.Right, Message.Y + f.Top + f.Bottom);
            Realign();
        }
        return;
    case WM_MOVE: {
        TRect f = FrameMetrics();
        // X and Y carry the client area's screen origin; the inverse of ClientScreenOrigin gives
        // the outer position again.
        left_ = Message.X - f.Left;
        top_ = Message.Y - f.Top;
        return;
    }
    default: TCustomControl::WndProc(Message); return;
    }
}

// ------------------------------------------------------------------ TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

// Without a widget set the size set by SetHeadlessSize is reported.
int32_t TScreen::Width() const
{
    if (TWidgetSet* ws = WidgetSet()) return ws->ScreenSize().cx;
    return headlessWidth_;
}

int32_t TScreen::Height() const
{
    if (TWidgetSet* ws = WidgetSet()) return ws->ScreenSize().cy;
    return headlessHeight_;
}

void TScreen::SetHeadlessSize(int32_t Width, int32_t Height)
{
    headlessWidth_ = Width;
    headlessHeight_ = Height;
}

// Returned by value, so callers may iterate while forms are raised or lowered. The last entry is
// the topmost shown form.
std::vector<TCustomForm*> TScreen::WindowOrder() const { return order_; }

// forms_ lists every existing form; order_ holds only forms that are shown.
void TScreen::AddForm(TCustomForm* F) { forms_.push_back(F); }

void TScreen::RemoveForm(TCustomForm* F)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), F), forms_.end());
    order_.erase(std::remove(order_.begin(), order_.end(), F), order_.end());
    if (activeForm_ == F) activeForm_ = nullptr;
}

void TScreen::RaiseForm(TCustomForm* F)
{
    // Removing before appending keeps each form in the order at most once.
    order_.erase(std::remove(order_.begin(), order_.end(), F), order_.end());
    order_.push_back(F);
}

void TScreen::LowerForm(TCustomForm* F)
{
    order_.erase(std::remove(order_.begin(), order_.end(), F), order_.end());
}

void TScreen::SetActiveForm(TCustomForm* Form)
{
    if (Form == activeForm_) return;
    TCustomForm* old = activeForm_;
    activeForm_ = Form;
    // The old form is deactivated first; if its OnDeactivate moved activation elsewhere, Form is
    // not activated.
    if (old) {
        old->DoDeactivate();
        if (activeForm_ != Form) return;  // the handler moved activation on
    }
    if (Form) Form->DoActivate();
}
