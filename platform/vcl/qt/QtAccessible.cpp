/*
 * Exposes library controls to Qt accessibility clients. The factory gives each surface window (a
 * container or form HandleCore widget) a SurfaceAccessible. Its children mix Qt's interfaces for
 * windowed controls with DrawnAccessible interfaces for windowless ones. The Observer creates and
 * caches those drawn interfaces by control pointer, and turns library change notices into Qt
 * events only while a client is active. Control details are read fresh through GetAccessibleInfo
 * on each query. InstallAccessibility sets everything up once, and RemoveAccessibility undoes it
 * in reverse order, releasing the registered interfaces.
 */
#include "platform/vcl/qt/QtAccessible.h"

#include <QAccessible>
#include <QAccessibleApplication>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <unordered_map>
#include <vector>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/QtBridge.h"

namespace qtbridge {

namespace {

// Edit and Memo both map to EditableText; any value without a case maps to NoRole.
QAccessible::Role RoleOf(TAccessibleRole r)
{
    switch (r) {
    case TAccessibleRole::None: return QAccessible::NoRole;
    case TAccessibleRole::Window: return QAccessible::Window;
    case TAccessibleRole::Dialog: return QAccessible::Dialog;
    case TAccessibleRole::Pane: return QAccessible::Pane;
    case TAccessibleRole::Grouping: return QAccessible::Grouping;
    case TAccessibleRole::StaticText: return QAccessible::StaticText;
    case TAccessibleRole::ProgressBar: return QAccessible::ProgressBar;
    case TAccessibleRole::Graphic: return QAccessible::Graphic;
    case TAccessibleRole::PushButton: return QAccessible::Button;
    case TAccessibleRole::CheckBox: return QAccessible::CheckBox;
    case TAccessibleRole::Edit:
    case TAccessibleRole::Memo: return QAccessible::EditableText;
    case TAccessibleRole::List: return QAccessible::List;
    case TAccessibleRole::ComboBox: return QAccessible::ComboBox;
    }
    return QAccessible::NoRole;
}

// A null control yields a default-constructed info.
TAccessibleInfo InfoOf(const TControl* c)
{
    TAccessibleInfo info;
    if (c) c->GetAccessibleInfo(info);
    return info;
}

bool IsSurface(const TWinControl* w)
{
    return w->WidgetKind() == TWidgetKind::Container || w->WidgetKind() == TWidgetKind::Form;
}

// The window of a windowed control, if it has one.
QWidget* WidgetOf(TWinControl* w)
{
    // HandleAllocated is checked first, so a handle is never created here just to answer a query.
    if (!w || !w->HandleAllocated()) return nullptr;
    auto* h = dynamic_cast<HandleCore*>(w->Handle());
    return h ? h->Widget() : nullptr;
}

// Declared ahead because the classes below use it to find their children.
QAccessibleInterface* InterfaceOfControl(TControl* c);

// A control drawn into its parent's window: it has no Qt object, so it is an interface
// of its own, registered with Qt for as long as the control lives.
class DrawnAccessible : public QAccessibleInterface, public QAccessibleValueInterface {
public:
    // The alive token lets this interface outlive its control; each method checks it before using
    // control_.
    explicit DrawnAccessible(TControl* c) : control_(c), alive_(c->AliveToken()) {}

    // The interface is also invalid while the parent has no window.
    bool isValid() const override { return *alive_ && Host() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QWidget* h = Host();
        // Reports the QWindow of the host's top-level widget.
        return h ? h->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        QWidget* h = Host();
        return h ? QAccessible::queryAccessibleInterface(h) : nullptr;
    }
    // A drawn control is a leaf with no children.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!*alive_) return {};
        TAccessibleInfo info = InfoOf(control_);
        switch (t) {
        case QAccessible::Name: return ToQt(info.Name);
        case QAccessible::Description: return ToQt(info.Description);
        // The value is given as a number only when the control has one.
        case QAccessible::Value: return info.HasValue ? QString::number(info.Value) : QString();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Position in the parent's client area mapped to screen coordinates. For example, client
    // origin (2, 20), Left 10 and Top 5 give host point (12, 25) before mapToGlobal.
    QRect rect() const override
    {
        QWidget* h = Host();
        if (!h || !*alive_) return {};
        TPoint o = control_->Parent()->ClientOrigin();
        QPoint at = h->mapToGlobal(QPoint(o.X + control_->Left(), o.Y + control_->Top()));
        return QRect(at, QSize(control_->Width(), control_->Height()));
    }
    QAccessible::Role role() const override { return *alive_ ? RoleOf(InfoOf(control_).Role) : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!*alive_) {
            s.invalid = true;
            return s;
        }
        s.invisible = !control_->Showing();
        s.disabled = !control_->Enabled();
        // A drawn control accepts no input, so it is always marked read only.
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The value interface is offered only while the control reports a value.
        if (t == QAccessible::ValueInterface && *alive_ && InfoOf(control_).HasValue)
            return static_cast<QAccessibleValueInterface*>(this);
        return nullptr;
    }

    // A bar's value: read only, as the user cannot move it.
    QVariant currentValue() const override { return *alive_ ? InfoOf(control_).Value : 0; }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return *alive_ ? InfoOf(control_).Maximum : 0; }
    QVariant minimumValue() const override { return *alive_ ? InfoOf(control_).Minimum : 0; }
    // Values step by whole units.
    QVariant minimumStepSize() const override { return 1; }

private:
    // Null when the control has died or has no parent.
    QWidget* Host() const
    {
        if (!*alive_ || !control_->Parent()) return nullptr;
        return WidgetOf(control_->Parent());
    }
    TControl* control_;
    std::shared_ptr<const bool> alive_;
};

// A window that shows a surface (a form, panel, group box, notebook page or progress
// bar): its role and name come from its control, and its children are the control's
// children, the drawn ones included, in the order the control keeps them.
class SurfaceAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // Qt's Client role is only the base; role() answers from the control.
    explicit SurfaceAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}

    // Invalid once the widget no longer maps to a control.
    bool isValid() const override { return QAccessibleWidget::isValid() && Control() != nullptr; }
    QAccessible::Role role() const override { return RoleOf(InfoOf(Control()).Role); }
    QString text(QAccessible::Text t) const override
    {
        TWinControl* c = Control();
        if (!c) return {};
        if (t == QAccessible::Name) return ToQt(InfoOf(c).Name);
        if (t == QAccessible::Description) return ToQt(InfoOf(c).Description);
        if (t == QAccessible::Value) {
            TAccessibleInfo info = InfoOf(c);
            return info.HasValue ? QString::number(info.Value) : QString();
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Modal forms are reported as modal.
        if (auto* f = dynamic_cast<TCustomForm*>(Control()); f && f->Modal()) s.modal = true;
        if (role() == QAccessible::ProgressBar) s.readOnly = true;
        return s;
    }
    // The child list is rebuilt on each call from the control's current children.
    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        std::vector<QAccessibleInterface*> list = Children();
        return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        std::vector<QAccessibleInterface*> list = Children();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == child) return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Hit tests use the screen coordinates of rect() and skip invisible children.
        std::vector<QAccessibleInterface*> list = Children();
        // Topmost first: windowed children lie above the drawn ones.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (!(*it)->state().invisible && (*it)->rect().contains(x, y)) return *it;
        return nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // Answers the value interface only while the control reports a value; otherwise Qt's
        // widget interface decides.
        if (t == QAccessible::ValueInterface && InfoOf(Control()).HasValue)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return InfoOf(Control()).Value; }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return InfoOf(Control()).Maximum; }
    QVariant minimumValue() const override { return InfoOf(Control()).Minimum; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TWinControl* Control() const
    {
        // The control is found by casting the widget to HandleCore.
        auto* h = dynamic_cast<HandleCore*>(widget());
        return h ? h->Control() : nullptr;
    }
    std::vector<QAccessibleInterface*> Children() const
    {
        std::vector<QAccessibleInterface*> list;
        TWinControl* c = Control();
        if (!c) return list;
        // Children without an interface, such as a windowed control without a handle or a drawn
        // one with role None, are left out, so indexes follow only the children that have one.
        for (int i = 0; i < c->ControlCount(); ++i)
            if (QAccessibleInterface* iface = InterfaceOfControl(c->Controls(i))) list.push_back(iface);
        return list;
    }
};

// The application, named by its title.
class ApplicationAccessible : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        // An empty title falls back to Qt's default name.
        if (t == QAccessible::Name && !Application->Title().empty()) return ToQt(Application->Title());
        return QAccessibleApplication::text(t);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // The application object gets the title-named interface.
    if (object == QCoreApplication::instance() && className == QLatin1String("QApplication"))
        return new ApplicationAccessible;
    auto* w = qobject_cast<QWidget*>(object);
    // Accepts only the QWidget class name; other names and objects return null.
    if (!w || className != QLatin1String("QWidget")) return nullptr;
    auto* h = dynamic_cast<HandleCore*>(w);
    // Widgets that are not surfaces return null and keep Qt's own interfaces.
    if (!h || !h->Control() || !IsSurface(h->Control())) return nullptr;
    return new SurfaceAccessible(w);
}

// Names the native inputs of a form the way their descriptions do (an edit after its
// label, the directory list after its folder); buttons and check boxes are named by Qt
// from their captions already.
void NameNativeInputs(TWinControl* root)
{
    // Recurses into surfaces; native inputs take the name their info gives.
    for (int i = 0; i < root->ControlCount(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(root->Controls(i));
        if (!w) continue;
        if (IsSurface(w)) {
            NameNativeInputs(w);
            continue;
        }
        QWidget* qw = WidgetOf(w);
        if (!qw) continue;
        TAccessibleInfo info = InfoOf(w);
        if (info.Role == TAccessibleRole::PushButton || info.Role == TAccessibleRole::CheckBox) continue;
        QString name = ToQt(info.Name);
        // The name is set only when it differs, so no needless change is raised.
        if (qw->accessibleName() != name) qw->setAccessibleName(name);
    }
}

// Hears the library's changes; quiet while no client listens, apart from releasing the
// interfaces of controls that go.
class Observer : public TAccessibilityObserver, public QAccessible::ActivationObserver {
public:
    void ControlChanged(TControl* c, TAccessibleChange change) override
    {
        // Destruction is handled even while no client listens, so every cached interface is
        // released and deleted from Qt.
        if (change == TAccessibleChange::Destroyed) {
            if (ids_.empty()) return;
            auto it = ids_.find(c);
            if (it == ids_.end()) return;
            QAccessible::Id id = it->second;
            ids_.erase(it);
            QAccessible::deleteAccessibleInterface(id);
            return;
        }
        // Every other change is ignored while no client listens.
        if (!Active()) return;
        auto* w = dynamic_cast<TWinControl*>(c);
        QAccessibleInterface* iface = InterfaceOfControl(c);
        switch (change) {
        case TAccessibleChange::Value:
            if (iface) {
                QAccessibleValueChangeEvent e(iface, InfoOf(c).Value);
                QAccessible::updateAccessibility(&e);
            }
            break;
        case TAccessibleChange::Name:
            // Name events go only to drawn controls and surfaces; native inputs are renamed
            // through NameNativeInputs below.
            if (iface && (!w || IsSurface(w))) {
                QAccessibleEvent e(iface, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&e);
            }
            // A label may name an input, a caption may be what names an edit.
            if (TCustomForm* f = c->ParentForm()) NameNativeInputs(f);
            break;
        case TAccessibleChange::Shown:
        case TAccessibleChange::Hidden:
            // A form being shown renames its native inputs.
            if (auto* f = dynamic_cast<TCustomForm*>(c); f && change == TAccessibleChange::Shown) NameNativeInputs(f);
            // Windows report their own showing and hiding.
            if (iface && !w) {
                // Marks the invisible bit as changed, then sends the matching show or hide event.
                QAccessible::State changed;
                changed.invisible = true;
                QAccessibleStateChangeEvent s(iface, changed);
                QAccessible::updateAccessibility(&s);
                QAccessibleEvent e(iface, change == TAccessibleChange::Shown ? QAccessible::ObjectShow
                                                                              : QAccessible::ObjectHide);
                QAccessible::updateAccessibility(&e);
            }
            break;
        case TAccessibleChange::State:
            if (iface && !w) {
                // Marks the disabled bit as changed.
                QAccessible::State changed;
                changed.disabled = true;
                QAccessibleStateChangeEvent s(iface, changed);
                QAccessible::updateAccessibility(&s);
            }
            break;
        case TAccessibleChange::Destroyed: break;
        }
    }

    // A client listens: Qt's bridge reports so through the activation observers (the
    // platform may also say so before the observer was installed).
    bool Active() const { return active_ || QAccessible::isActive(); }

    // When a client starts listening, the native inputs of every form on the screen are named.
    void accessibilityActiveChanged(bool active) override
    {
        active_ = active;
        if (!active) return;
        for (int i = 0; i < Screen->FormCount(); ++i) NameNativeInputs(Screen->Forms(i));
    }

    // One interface per control: the first call creates and registers it, and later calls return
    // the registered one.
    QAccessibleInterface* Drawn(TControl* c)
    {
        auto it = ids_.find(c);
        if (it != ids_.end()) return QAccessible::accessibleInterface(it->second);
        auto* iface = new DrawnAccessible(c);
        ids_[c] = QAccessible::registerAccessibleInterface(iface);
        return iface;
    }

    void ReleaseAll()
    {
        // Deletes every registered drawn interface and empties the cache.
        for (auto& [c, id] : ids_) QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }

private:
    std::unordered_map<const TControl*, QAccessible::Id> ids_;
    bool active_ = false;
};

// Null until InstallAccessibility; without it, drawn controls get no interface.
Observer* gObserver = nullptr;

// A windowed control answers with Qt's interface for its widget, or null without a handle. A
// windowless control gets a drawn interface only when the observer exists and its role is not
// None.
QAccessibleInterface* InterfaceOfControl(TControl* c)
{
    if (!c) return nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        QWidget* qw = WidgetOf(w);
        return qw ? QAccessible::queryAccessibleInterface(qw) : nullptr;
    }
    if (!gObserver) return nullptr;
    TAccessibleInfo info;
    c->GetAccessibleInfo(info);
    if (info.Role == TAccessibleRole::None) return nullptr;
    return gObserver->Drawn(c);
}

}  // namespace

void InstallAccessibility()
{
    // A second call does nothing. The factory and both observers are installed in order.
    if (gObserver) return;
    gObserver = new Observer;
    QAccessible::installFactory(Factory);
    QAccessible::installActivationObserver(gObserver);
    SetAccessibilityObserver(gObserver);
}

void RemoveAccessibility()
{
    // The library observer is detached first, so no notices arrive during teardown; the registered
    // interfaces are deleted before the observer itself.
    if (!gObserver) return;
    SetAccessibilityObserver(nullptr);
    QAccessible::removeActivationObserver(gObserver);
    QAccessible::removeFactory(Factory);
    gObserver->ReleaseAll();
    delete gObserver;
    gObserver = nullptr;
}

}  // namespace qtbridge
