// The window system as the control library sees it: windows (handles), the event loop,
// timers and the screen. One implementation exists, on Qt (platform/vcl/qt, a library of
// its own); while no window system runs (no application initialised), WidgetSet() is
// null and controls work without windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/vcl/Controls.h"

class TBitmap;
class TFont;
class TIcon;
class TWinControl;

// One row of a list window.
struct TListItemView {
    std::string Text;
    int Indent = 0;       // in levels
    const TBitmap* Icon = nullptr;
};

// A top-level window's frame.
struct TFormFrame {
    bool Caption = true;     // a title bar
    bool Sizeable = false;
    bool Dialog = false;     // a dialog window (no task-bar entry of its own)
    bool CloseBox = true;
    bool MinimizeBox = false;
    bool MaximizeBox = false;
};

// A window. Geometry is in the parent window's coordinates (its surface), or, for a
// top-level window, the screen position and size of the client area. Windows of a family
// (buttons, check boxes, edits, memos, lists, forms) also have that family's part below,
// found with PartOf.
class TWidgetHandle {
public:
    virtual ~TWidgetHandle() = default;
    // The control is going away: the window stops calling it and is released.
    virtual void Detach() = 0;

    virtual void SetBounds(const TRect& R) = 0;
    virtual void SetVisible(bool Visible) = 0;
    virtual void SetEnabled(bool Enabled) = 0;
    virtual void SetText(const std::string& Text) = 0;
    virtual std::string Text() const = 0;
    virtual void SetFont(const TFont& Font) = 0;
    virtual void SetColor(TColor Color) = 0;
    // Deferred and immediate painting of a rectangle (window coordinates).
    virtual void Invalidate(const TRect& R) = 0;
    virtual void Repaint(const TRect& R) = 0;
    virtual void ProcessPaint() = 0;
    virtual void SetFocus() = 0;
    virtual bool Focused() const = 0;
    virtual void Raise() = 0;
    virtual void Lower() = 0;
    // The keyboard focus moves from this window to Next on Tab.
    virtual void SetTabNext(TWidgetHandle* Next) = 0;
    virtual void SetTabStop(bool TabStop) = 0;
    // What the window system shows of the window, children included (at the window's
    // scale).
    virtual void Grab(TBitmap& Out) = 0;
    // Device pixels per logical pixel of the screen the window is on (a whole number).
    virtual int Scale() const = 0;
};

// Push buttons.
class TButtonPart {
public:
    virtual ~TButtonPart() = default;
    virtual void SetDefault(bool Default) = 0;
    // A glyph strip of NumGlyphs pictures side by side (normal, disabled, ...; see
    // GlyphImage); an empty one removes the glyph.
    virtual void SetGlyph(const TBitmap& Glyph, int NumGlyphs) = 0;
};

// Check boxes.
class TCheckPart {
public:
    virtual ~TCheckPart() = default;
    virtual void SetChecked(int State) = 0;  // 0 off, 1 on, 2 grayed
    virtual int Checked() const = 0;
};

// Edits and memos.
class TEditPart {
public:
    virtual ~TEditPart() = default;
    virtual void SetReadOnly(bool ReadOnly) = 0;
    virtual void SetMaxLength(int MaxLength) = 0;
};

// Memos: text of several lines.
class TMemoPart {
public:
    virtual ~TMemoPart() = default;
    virtual void SetScrollBars(bool Horizontal, bool Vertical) = 0;
    virtual void SetWordWrap(bool WordWrap) = 0;
    virtual void SetWantReturns(bool WantReturns) = 0;
};

// Lists and combo boxes.
class TListPart {
public:
    virtual ~TListPart() = default;
    virtual void SetItems(const std::vector<TListItemView>& Items, int ItemIndex) = 0;
    virtual void SetItemIndex(int Index) = 0;
    virtual int ItemIndex() const = 0;
    virtual void SetItemHeight(int Height) = 0;
};

// Top-level windows.
class TFormPart {
public:
    virtual ~TFormPart() = default;
    virtual void SetFrame(const TFormFrame& Frame) = 0;
    virtual void SetModal(bool Modal) = 0;
    // The window stays above Parent's (null: none), and a compositor places it over it.
    virtual void SetTransientParent(TWidgetHandle* Parent) = 0;
    virtual void SetIcon(const TIcon* Icon) = 0;
    // Shows the window and waits (without handling user input) until the window system
    // has put it on the screen, so that a Repaint right after reaches the screen.
    virtual void ShowAndWaitExposed() = 0;
    virtual void Activate() = 0;
};

// The part of a window's family, or null when the window (or the handle) has none.
template <class Part>
Part* PartOf(TWidgetHandle* Handle)
{
    return dynamic_cast<Part*>(Handle);
}

class TWidgetSet {
public:
    virtual ~TWidgetSet() = default;
    virtual TWidgetHandle* CreateHandle(TWidgetKind Kind, TWinControl* Control, TWidgetHandle* Parent) = 0;

    // Runs the event loop until Done() is true. Loops nest; WakeLoops makes every
    // running loop check its condition again.
    virtual void RunLoop(const std::function<bool()>& Done) = 0;
    virtual void WakeLoops() = 0;
    virtual int LoopDepth() const = 0;
    // Handles the events already waiting, then returns.
    virtual void ProcessMessages() = 0;
    // Runs Fn from the event loop later (in posting order).
    virtual void Post(std::function<void()> Fn) = 0;

    // A repeating timer; Tick runs on the event loop. Returns an id for KillTimer.
    virtual int StartTimer(int Milliseconds, std::function<void()> Tick) = 0;
    virtual void KillTimer(int Id) = 0;

    virtual TSize ScreenSize() const = 0;
    // What the screen shows (windows stacked as the window system stacks them).
    virtual void GrabScreen(TBitmap& Out) = 0;
    virtual void Beep() {}
};

// The running window system, or null.
TWidgetSet* WidgetSet();
void SetWidgetSet(TWidgetSet* Set);

// What Application->Initialize starts: a backend's factory, installed by the program
// (the library itself links no window system).
using TWidgetSetFactory = TWidgetSet* (*)();
void SetWidgetSetFactory(TWidgetSetFactory Factory);
TWidgetSetFactory WidgetSetFactory();

// Tells the control about a message from the window system; exceptions go to the
// application's exception handler.
void DeliverMessage(TWinControl* Control, TMessage& Message);
