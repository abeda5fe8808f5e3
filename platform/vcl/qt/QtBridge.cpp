/*
 * Converts between the library's types (Windows-1252 text, colours, fonts, rectangles, bitmaps,
 * key codes) and Qt's, and implements HandleCore, the TWidgetHandle part that the widget classes
 * mix into their QWidget subclasses. Every handle method works on widget_, and messages go to
 * control_ through Send, which does nothing once Detach has cleared control_. Key presses first go
 * to the control as WM_KEYDOWN, then fall back to form accelerators. Tab moves follow the form's
 * own control order, not Qt's chain.
 */
#include "platform/vcl/qt/QtBridge.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/graphics/FontEngine.h"
#include "platform/vcl/Forms.h"
#include "platform/rtl/StrUtils.h"

namespace qtbridge {

QString ToQt(const std::string& s)
{
    QString out;
    out.reserve(int(s.size()));
    // Each byte is one UTF-16 unit, so the QString has exactly as many characters as the string
    // has bytes.
    for (unsigned char c : s) out.append(QChar(char16_t(Cp1252ToUnicode(c))));
    return out;
}

std::string FromQt(const QString& s)
{
    // Characters the code page lacks become '?'.
    std::string out;
    out.reserve(size_t(s.size()));
    for (QChar q : s) {
        char16_t u = q.unicode();
        char mapped = '?';
        // Below 0x80 and from 0xA0 to 0xFF the code page matches Unicode one to one. Only the 0x80
        // to 0x9F bytes need the reverse search below.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            mapped = char(u);
        } else {
            for (int b = 0x80; b < 0xA0; ++b)
                if (Cp1252ToUnicode(uint8_t(b)) == u) {
                    mapped = char(b);
                    break;
                }
        }
        out.push_back(mapped);
    }
    return out;
}

QColor ToQColor(TColor c)
{
    TColor rgb = ColorToRGB(c);
    // TColor keeps red in the low byte, then green, then blue: 0x00FF8040 gives red 0x40, green
    // 0x80, blue 0xFF.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

QFont ToQFont(const TFont& f)
{
    QFont q(ToQt(SubstituteFontFamily(f.Name())));
    // A zero height keeps this default of 12 pixels.
    int px = 12;
    if (f.Height() < 0) {
        // A negative height is already the character height in pixels: -11 gives 11.
        px = -f.Height();
    } else if (f.Height() > 0) {
        // A cell height: the character height is the cell less the internal leading.
        try {
            // For example, a cell of 16 with an internal leading of 3 gives 13 px. The result is
            // never below 1. If the metrics can't be measured, the cell height is used as it is.
            px = std::max(1, f.Height() - f.Metrics().InternalLeading);
        } catch (const std::exception&) {
            px = f.Height();
        }
    }
    q.setPixelSize(px);
    q.setBold(f.Style().Contains(fsBold));
    q.setItalic(f.Style().Contains(fsItalic));
    q.setUnderline(f.Style().Contains(fsUnderline));
    q.setStrikeOut(f.Style().Contains(fsStrikeOut));
    // Bitmap-like text, as the canvas draws it.
    q.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    q.setHintingPreference(QFont::PreferFullHinting);
    return q;
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, int(r.Width()), int(r.Height())); }

TRect FromQRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

QImage ImageOf(const TBitmap& b)
{
    // The stride is four bytes per device pixel. The image shares the bitmap's memory, so it must
    // not outlive a resize of the bitmap.
    QImage img(reinterpret_cast<const uchar*>(b.Bits()), b.DeviceWidth(), b.DeviceHeight(), b.DeviceWidth() * 4,
               QImage::Format_RGB32);
    img.setDevicePixelRatio(b.Scale());
    return img;
}

void CopyImage(const QImage& img, TBitmap& out)
{
    QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    TBitmap device;
    device.SetSize(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(rgb.constScanLine(y));
        uint32_t* dst = device.ScanLine(y);
        // The top byte is cleared, so the bitmap never holds Qt's alpha.
        for (int x = 0; x < rgb.width(); ++x) dst[x] = src[x] & 0x00FFFFFFu;
    }
    // An image of a window on a scaled screen keeps its scale.
    const int s = std::max(1, qRound(img.devicePixelRatio()));
    // The scale is kept only when both sides divide evenly. A 200x100 image at ratio 2 becomes a
    // scale-2 bitmap; at 201x100 it falls back to scale 1.
    if (s > 1 && s <= TBitmap::kMaxScale && rgb.width() % s == 0 && rgb.height() % s == 0)
        out.TakeImageAtScale(device, s);
    else
        out.TakeImage(device);
}

TShiftState ShiftOf(int Modifiers, int Buttons)
{
    Qt::KeyboardModifiers m = Qt::KeyboardModifiers::fromInt(Modifiers);
    Qt::MouseButtons b = Qt::MouseButtons::fromInt(Buttons);
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

uint16_t VirtualKeyOf(int k)
{
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
    }
    // Function keys are consecutive in both sets: Key_F5 gives VK_F1 + 4.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return uint16_t(VK_F1 + (k - Qt::Key_F1));
    // Qt's codes for digits and upper-case letters equal their ASCII values, which are also their
    // virtual keys.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return uint16_t(k);
    return 0;
}

void Send(TWinControl* control, TMessage& m)
{
    if (control) DeliverMessage(control, m);
}

// ------------------------------------------------------------------ HandleCore

void HandleCore::Detach()
{
    // Cleared first, so events the widget still receives before it is deleted reach no control.
    control_ = nullptr;
    if (!widget_) return;
    widget_->hide();
    // Deferred to the event loop, so a widget detached from inside one of its own event handlers
    // is not deleted under that handler.
    widget_->deleteLater();
}

void HandleCore::SetBounds(const TRect& R) { widget_->setGeometry(ToQRect(R)); }

void HandleCore::SetVisible(bool Visible) { widget_->setVisible(Visible); }

void HandleCore::SetEnabled(bool Enabled) { widget_->setEnabled(Enabled); }

// Only subclasses that show text keep it. For the base part, text is dropped and reads back empty.
void HandleCore::SetText(const std::string& Text) { (void)Text; }

std::string HandleCore::Text() const { return {}; }

void HandleCore::SetFont(const TFont& Font)
{
    widget_->setFont(ToQFont(Font));
    // The font's colour for enabled text only: disabled text keeps the grey of the scheme.
    QPalette p = widget_->palette();
    // The Disabled group is left alone, so a disabled widget keeps the palette's grey text.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(g, r, ToQColor(Font.Color()));
    widget_->setPalette(p);
}

// Subclasses that have a colour role override this. Here it does nothing.
void HandleCore::SetColor(TColor Color) { (void)Color; }

void HandleCore::Invalidate(const TRect& R) { widget_->update(ToQRect(R)); }

void HandleCore::Repaint(const TRect& R)
{
    // Paints and puts the result on the screen now (dropped before the first expose).
    widget_->repaint(ToQRect(R));
}

void HandleCore::ProcessPaint()
{
    // Delivers this widget's pending update requests now, so queued invalidations paint before
    // returning. A hidden widget is skipped.
    if (widget_->isVisible()) QCoreApplication::sendPostedEvents(widget_, QEvent::UpdateRequest);
}

void HandleCore::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

bool HandleCore::Focused() const { return widget_->hasFocus(); }

void HandleCore::Raise()
{
    // Child widgets are always restacked. Top-level windows are left as they are on the offscreen
    // platform.
    if (!widget_->isWindow() || QGuiApplication::platformName() != "offscreen") widget_->raise();
}

void HandleCore::Lower()
{
    if (!widget_->isWindow() || QGuiApplication::platformName() != "offscreen") widget_->lower();
}

void HandleCore::SetTabNext(TWidgetHandle* Next)
{
    // A Next that is not one of these widgets leaves the tab order unchanged.
    if (auto* n = dynamic_cast<HandleCore*>(Next)) QWidget::setTabOrder(widget_, n->widget_);
}

void HandleCore::SetTabStop(bool TabStop)
{
    // Only native input widgets follow the tab stop. ClickFocus keeps them focusable by mouse
    // while taking them out of the Tab chain. Surface widgets clear nativeFocus_ and keep their
    // own policy.
    if (nativeFocus_) widget_->setFocusPolicy(TabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void HandleCore::Grab(TBitmap& Out) { CopyImage(widget_->grab().toImage(), Out); }

// The device-pixel ratio rounded to a whole number, at least 1.
int HandleCore::Scale() const { return std::max(1, qRound(widget_->devicePixelRatioF())); }

bool HandleCore::KeyToControl(QKeyEvent* e)
{
    if (!control_) return false;
    TMessage m;
    m.Msg = WM_KEYDOWN;
    m.Key = VirtualKeyOf(e->key());
    m.Shift = ShiftOf(e->modifiers().toInt());
    // Keys without a virtual key never reach the control. Returning false leaves them to Qt.
    if (m.Key == 0) return false;
    // Both tokens are taken before sending, because the control's handler may free the control or
    // its form.
    auto alive = control_->AliveToken();
    TCustomForm* form = control_->ParentForm();
    auto formAlive = form ? form->AliveToken() : nullptr;
    Send(control_, m);
    // A non-zero Result means the handler took the key.
    if (m.Result != 0) return true;
    // Alt with a letter or digit is an accelerator of the form, whoever has the focus,
    // and never typed: answered at once, as the user pressed it.
    bool letter = (m.Key >= '0' && m.Key <= '9') || (m.Key >= 'A' && m.Key <= 'Z');
    if (letter && (m.Shift & ssAlt) && !(m.Shift & ssCtrl)) {
        // Skipped if the handler freed the control or the form. The key still counts as taken, so
        // Qt never types it.
        if (*alive && form && *formAlive) {
            try {
                form->PressAccelerator(m.Key);
            } catch (const std::exception& ex) {
                // Exceptions from the form's handler are handled here and not thrown through Qt's
                // event dispatch.
                HandleControlException(ex);
            }
        }
        return true;
    }
    return false;
}

bool HandleCore::MoveFocus(bool next)
{
    if (!control_) return false;
    TCustomForm* form = control_->ParentForm();
    if (!form) return false;
    // From the control that has the focus now (it may lie inside the window that asks).
    TWinControl* current = form->ActiveControl();
    // Qt's focus widget wins when it is one of these widgets and still has a control. Otherwise
    // the form's ActiveControl is the starting point.
    if (auto* h = dynamic_cast<HandleCore*>(QApplication::focusWidget()); h && h->Control())
        current = h->Control();
    TWinControl* target = form->FindNextControl(current, next);
    if (!target) return false;
    auto* h = dynamic_cast<HandleCore*>(target->Handle());
    // The target must be backed by one of these widgets. Otherwise there is nothing to focus and
    // false is returned.
    if (!h || !h->widget_) return false;
    h->widget_->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void HandleCore::FocusToControl(bool in)
{
    TMessage m;
    m.Msg = in ? WM_SETFOCUS : WM_KILLFOCUS;
    // After Detach, control_ is null and Send drops the message.
    Send(control_, m);
}

}  // namespace qtbridge
