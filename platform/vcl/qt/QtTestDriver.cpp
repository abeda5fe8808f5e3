/*
 * Drives the library's controls in tests with synthetic Qt input through QTest, and reads window
 * state back from Qt. Each entry point maps a control to the widget behind it through its
 * HandleCore. For controls without a widget of their own, it targets the parent's widget. Key
 * codes are translated back from virtual keys to Qt keys. ProcessEvents flushes queued work,
 * including deferred deletes, so effects are visible when a call returns.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QWindow>

#include "platform/vcl/Forms.h"
#include "platform/vcl/TestDriver.h"
#include "platform/vcl/qt/QtBridge.h"

namespace VclDriver {

namespace {

QWidget* WidgetOf(TWinControl* c)
{
    if (!c) return nullptr;
    auto* h = dynamic_cast<qtbridge::HandleCore*>(c->Handle());
    // Null when the control has no handle or its handle is not a HandleCore.
    return h ? h->Widget() : nullptr;
}

// The widget to click and the point within it.
QWidget* Target(TControl* Control, QPoint& at)
{
    if (auto* w = dynamic_cast<TWinControl*>(Control)) {
        at = QPoint(w->Width() / 2, w->Height() / 2);
        // For a form, the centre of its client area is used instead of its outer size.
        if (dynamic_cast<TCustomForm*>(w)) at = QPoint(w->ClientWidth() / 2, w->ClientHeight() / 2);
        return WidgetOf(w);
    }
    TWinControl* p = Control->Parent();
    if (!p) return nullptr;
    TPoint o = p->ClientOrigin();
    // A control without a widget is clicked inside its parent's widget. For example, Left 10 and
    // Width 20 with a client origin X of 0 gives x 20.
    at = QPoint(o.X + Control->Left() + Control->Width() / 2, o.Y + Control->Top() + Control->Height() / 2);
    return WidgetOf(p);
}

Qt::KeyboardModifiers ModifiersOf(TShiftState s)
{
    Qt::KeyboardModifiers m;
    if (s & ssShift) m |= Qt::ShiftModifier;
    if (s & ssCtrl) m |= Qt::ControlModifier;
    if (s & ssAlt) m |= Qt::AltModifier;
    return m;
}

Qt::Key QtKeyOf(uint16_t vk)
{
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_DELETE: return Qt::Key_Delete;
    default: break;
    }
    // VK_F1 to VK_F1 + 23 map to Key_F1 to Key_F24. Anything else is passed on as its own value,
    // which matches Qt's codes for digits and upper-case letters.
    if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
    return Qt::Key(vk);
}

}  // namespace

void Click(TControl* Control)
{
    QPoint at;
    if (QWidget* w = Target(Control, at)) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

void DoubleClick(TControl* Control)
{
    QPoint at;
    if (QWidget* w = Target(Control, at)) QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

void PressKey(TControl* Control, uint16_t VirtualKey, TShiftState Shift)
{
    QWidget* target = nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(Control)) target = WidgetOf(w);
    if (TCustomForm* f = Control->ParentForm()) {
        QWidget* fw = WidgetOf(f);
        // A control without a widget, or the form itself, sends the key to whatever has the focus
        // in the form, or to the form when nothing has.
        if (fw && (!target || target == fw)) target = fw->focusWidget() ? fw->focusWidget() : fw;
    }
    if (target) QTest::keyClick(target, QtKeyOf(VirtualKey), ModifiersOf(Shift));
}

void TypeText(TWinControl* Edit, const std::string& Text)
{
    QWidget* w = WidgetOf(Edit);
    if (!w) return;
    w->setFocus();
    // The old text is selected first, so typing replaces it.
    if (auto* le = qobject_cast<QLineEdit*>(w)) le->selectAll();
    else QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (Text.empty()) {
        // With nothing to type, Delete clears the selected text.
        QTest::keyClick(w, Qt::Key_Delete);
        return;
    }
    QTest::keyClicks(w, qtbridge::ToQt(Text));
}

void DoubleClickItem(TWinControl* List, int Index)
{
    auto* lw = qobject_cast<QListWidget*>(WidgetOf(List));
    if (!lw || Index < 0 || Index >= lw->count()) return;
    QRect r = lw->visualItemRect(lw->item(Index));
    // An empty rectangle means the item is not laid out on screen, so the list scrolls to it
    // first.
    if (r.isEmpty()) {
        lw->scrollToItem(lw->item(Index));
        r = lw->visualItemRect(lw->item(Index));
    }
    // The single click makes the row current before the double click activates it.
    QTest::mouseClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(lw->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    // The list sends CN_DBLCLK from a zero-delay timer, so events are processed here to deliver it
    // before returning.
    ProcessEvents();
}

void ChooseItem(TWinControl* Combo, int Index)
{
    auto* cb = qobject_cast<QComboBox*>(WidgetOf(Combo));
    if (!cb || Index < 0 || Index >= cb->count()) return;
    cb->setFocus();
    // The keyboard way: Home, then Down to the entry; each move activates it.
    QTest::keyClick(cb, Qt::Key_Home);
    for (int i = 0; i < Index; ++i) QTest::keyClick(cb, Qt::Key_Down);
    ProcessEvents();
}

void ProcessEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents alone does not delete objects queued with deleteLater, so they are deleted
    // here. The second pass handles events those deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TCustomForm* TransientParentOf(TCustomForm* Form)
{
    QWidget* w = WidgetOf(Form);
    QWindow* parent = w && w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    if (!parent) return nullptr;
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        // Only forms with an allocated handle are compared, by their native window.
        if (f->HandleAllocated() && WidgetOf(f) && WidgetOf(f)->windowHandle() == parent) return f;
    }
    return nullptr;
}

bool IsFullScreen(TCustomForm* Form)
{
    QWidget* w = WidgetOf(Form);
    // False when the form has no widget.
    return w && (w->windowState() & Qt::WindowFullScreen);
}

}  // namespace VclDriver
