// What a screen reader reads of the library's windows, seen through Qt's accessibility
// interfaces in this process: the controls drawn by the library are objects of their
// windows with roles, names, values and places; changes are announced; objects go with
// their controls.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QWidget>

#include "platform/vcl/Accessibility.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FileCtrl.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "platform/vcl/qt/QtBridge.h"
#include "tests/support/GuiTest.h"

namespace {

// A form with one of each kind of control a page of a wizard holds.
struct Page {
    TForm* form;
    TLabel *heading, *prompt;
    TEdit* edit;
    // No label's FocusControl points at this edit, so its expected name comes from the form's
    // caption "New directory..." with the trailing dots dropped: "New directory".
    TEdit* unnamed;
    TProgressBar* bar;
    // The gauge's maximum is never set. The window test reads its value as 40 in 0..100.
    TGauge* gauge;
    TImage* image;
    // The bevel reports no role and is absent from the window's children, which is why those
    // children number eight.
    TBevel* bevel;
    TGroupBox* group;
    // The button's parent is the group box, not the form, so it appears only among the group's
    // children.
    TButton* button;

    // The constructor creates every control with the form as owner and places each one directly on
    // the form, except the button, which goes inside the group box. This gives the accessible tree
    // exactly one nested level. The destructor deletes only the form.
    Page()
    {
        form = new TForm(Application);
        form->SetBorderStyle(bsSingle);
        form->SetCaption("New directory...");
        form->SetBounds(100, 80, 420, 300);
        auto place = [&](TControl* c, int x, int y, int w, int h, TWinControl* parent) {
            c->SetBounds(x, y, w, h);
            c->SetParent(parent);
        };
        heading = new TLabel(form);
        // A doubled ampersand is a literal one, so the name read is "Copying & checking".
        heading->SetCaption("Copying && checking");
        place(heading, 8, 8, 200, 13, form);
        prompt = new TLabel(form);
        // The single ampersand marks an accelerator and is stripped from the name, leaving
        // "Name:".
        prompt->SetCaption("&Name:");
        place(prompt, 8, 30, 40, 13, form);
        edit = new TEdit(form);
        place(edit, 60, 26, 150, 21, form);
        // Linking the label to the edit gives the edit its accessible name "Name:". The rename
        // test depends on this link.
        prompt->SetFocusControl(edit);
        unnamed = new TEdit(form);
        place(unnamed, 220, 26, 150, 21, form);
        bar = new TProgressBar(form);
        place(bar, 8, 60, 300, 16, form);
        bar->SetMax(400);
        bar->SetPosition(100);
        gauge = new TGauge(form);
        place(gauge, 8, 84, 300, 20, form);
        gauge->SetProgress(40);
        image = new TImage(form);
        image->SetHint("Warning");
        place(image, 320, 8, 32, 32, form);
        bevel = new TBevel(form);
        place(bevel, 8, 112, 380, 2, form);
        group = new TGroupBox(form);
        // The trailing space is not part of the expected name "Destination directory".
        group->SetCaption("Destination directory ");
        place(group, 8, 120, 380, 60, form);
        button = new TButton(form);
        button->SetCaption("&Browse...");
        // These coordinates are relative to the group box, not the form.
        place(button, 290, 20, 75, 25, group);
    }
    ~Page() { delete form; }
};

// This returns the Qt widget behind the control's handle, or nullptr when the handle is not a
// qtbridge::HandleCore.
QWidget* WidgetOf(TWinControl* c)
{
    auto* h = dynamic_cast<qtbridge::HandleCore*>(c->Handle());
    return h ? h->Widget() : nullptr;
}

std::string Str(const QString& s) { return s.toStdString(); }

std::string RoleName(QAccessible::Role r)
{
    switch (r) {
    case QAccessible::StaticText: return "StaticText";
    case QAccessible::ProgressBar: return "ProgressBar";
    case QAccessible::Graphic: return "Graphic";
    case QAccessible::EditableText: return "EditableText";
    case QAccessible::Grouping: return "Grouping";
    case QAccessible::Button: return "Button";
    // Roles not listed here still print, as "Role" plus their number, so an unexpected role shows
    // up in a failed comparison.
    default: return "Role" + std::to_string(int(r));
    }
}

// One line per child: role, name and, for bars, value/min/max.
std::vector<std::string> ChildLines(QAccessibleInterface* parent)
{
    std::vector<std::string> lines;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        std::string line = RoleName(c->role()) + " '" + Str(c->text(QAccessible::Name)) + "'";
        // Only value-bearing objects, the bars here, return a value interface.
        if (auto* v = c->valueInterface())
            line += " " + std::to_string(v->currentValue().toInt()) + " in " +
                    std::to_string(v->minimumValue().toInt()) + ".." + std::to_string(v->maximumValue().toInt());
        lines.push_back(line);
    }
    return lines;
}

// While a test runs, Qt behaves as when a screen reader listens. (The offscreen platform
// has no bridge to deliver events through: what is announced is seen by the screen-reader
// test of the installer, on a real accessibility bus.)
class Listening {
public:
    // Activation lasts exactly as long as this object. Declared after the Page, it is destroyed
    // first, so the form is deleted while Qt is inactive again.
    Listening() { QAccessible::setActive(true); }
    ~Listening() { QAccessible::setActive(false); }
};

class AccessibilityTest : public GuiTest {};

TEST_F(AccessibilityTest, ControlsDescribeThemselves)
{
    Page p;
    struct Case {
        TControl* control;
        TAccessibleRole role;
        std::string name;
    } cases[] = {
        {p.heading, TAccessibleRole::StaticText, "Copying & checking"},
        {p.prompt, TAccessibleRole::StaticText, "Name:"},
        {p.edit, TAccessibleRole::Edit, "Name:"},
        // No label names it: the dialog's purpose does.
        {p.unnamed, TAccessibleRole::Edit, "New directory"},
        {p.bar, TAccessibleRole::ProgressBar, ""},
        {p.gauge, TAccessibleRole::ProgressBar, ""},
        {p.image, TAccessibleRole::Graphic, "Warning"},
        {p.bevel, TAccessibleRole::None, ""},
        {p.group, TAccessibleRole::Grouping, "Destination directory"},
        {p.button, TAccessibleRole::PushButton, "Browse..."},
        {p.form, TAccessibleRole::Window, "New directory..."},
    };
    // Each expectation is tagged with the case's name. The bar, gauge and bevel all share the
    // empty name.
    for (const Case& c : cases) {
        TAccessibleInfo info;
        c.control->GetAccessibleInfo(info);
        EXPECT_EQ(int(info.Role), int(c.role)) << c.name;
        EXPECT_EQ(info.Name, c.name);
    }
    TAccessibleInfo bar;
    p.bar->GetAccessibleInfo(bar);
    EXPECT_TRUE(bar.HasValue);
    EXPECT_EQ(bar.Value, 100);
    EXPECT_EQ(bar.Maximum, 400);
    // Tracing "&&a&b&": "&&" yields "&", "a" is kept, "&b" yields "b", and the lone final "&" is
    // dropped, giving "&ab".
    EXPECT_EQ(StripAccelerator("&&a&b&"), "&ab");
    // The "&&" is skipped as a literal and "&c" marks c, which is returned upper-case as 'C'.
    EXPECT_EQ(AcceleratorOf("Fish && &chips"), 'C');
    // A doubled ampersand alone marks no accelerator, so the result is 0.
    EXPECT_EQ(AcceleratorOf("no accelerator &&"), 0);
}

TEST_F(AccessibilityTest, AWindowListsItsDrawnControlsWithRolesValuesAndPlaces)
{
    Page p;
    Listening on;
    p.form->Show();
    // Pending events run before the tree is read.
    VclDriver::ProcessEvents();
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(WidgetOf(p.form));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->role(), QAccessible::Window);
    EXPECT_EQ(Str(form->text(QAccessible::Name)), "New directory...");
    // In the control's order, drawn ones first; the bevel is left out; the edits are
    // named after their label and their dialog.
    EXPECT_EQ(ChildLines(form), (std::vector<std::string>{
                                    "StaticText 'Copying & checking'",
                                    "StaticText 'Name:'",
                                    "ProgressBar '' 40 in 0..100",
                                    "Graphic 'Warning'",
                                    "EditableText 'Name:'",
                                    "EditableText 'New directory'",
                                    "ProgressBar '' 100 in 0..400",
                                    "Grouping 'Destination directory'",
                                }));
    // Index 7 is the eighth and last line, the group box.
    QAccessibleInterface* group = form->child(7);
    EXPECT_EQ(ChildLines(group), (std::vector<std::string>{"Button 'Browse...'"}));
    EXPECT_EQ(group->child(0)->parent(), group);
    QAccessibleInterface* heading = form->child(0);
    EXPECT_EQ(heading->parent(), form);
    EXPECT_EQ(form->indexOfChild(heading), 0);
    // On the screen where it is drawn: the form's client area plus the label's place.
    TPoint origin = p.form->ClientScreenOrigin();
    // The label sits at (8, 8) in the form's client area, so its screen rectangle is the client
    // origin plus that offset, with the label's own size.
    EXPECT_EQ(heading->rect(), QRect(origin.X + 8, origin.Y + 8, p.heading->Width(), p.heading->Height()));
    // The point (10, 10) lies inside the label's 200 by 13 area that starts at (8, 8).
    EXPECT_EQ(form->childAt(origin.X + 10, origin.Y + 10), heading);
    EXPECT_FALSE(heading->state().invisible);
    p.heading->Hide();
    // The same interface reflects the hide without being queried again.
    EXPECT_TRUE(heading->state().invisible);
    p.form->Hide();
}

TEST_F(AccessibilityTest, ModalFormsAreDialogs)
{
    Page p;
    // These start as NoRole and false, so a script step that never ran fails both expectations.
    QAccessible::Role role = QAccessible::NoRole;
    bool modal = false;
    testsupport::ModalScript script({[&](TCustomForm* f) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(WidgetOf(f));
        role = iface->role();
        modal = iface->state().modal;
        // Setting the modal result is what lets ShowModal return.
        f->SetModalResult(mrOk);
    }});
    p.form->ShowModal();
    EXPECT_EQ(role, QAccessible::Dialog);
    EXPECT_TRUE(modal);
}

TEST_F(AccessibilityTest, AnEditIsRenamedWithTheLabelThatNamesIt)
{
    Page p;
    Listening on;
    p.form->Show();
    VclDriver::ProcessEvents();
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(WidgetOf(p.form));
    // This is an ASSERT so that child(4) is known to be in range.
    ASSERT_EQ(form->childCount(), 8);
    // Index 4 is the first edit, named by its label.
    EXPECT_EQ(Str(form->child(4)->text(QAccessible::Name)), "Name:");
    p.prompt->SetCaption("&Folder name:");
    // The new name is read with no event processing in between, through the same interface as
    // before.
    EXPECT_EQ(Str(form->child(4)->text(QAccessible::Name)), "Folder name:");
    p.form->Hide();
}

TEST_F(AccessibilityTest, AFormFreedWhileItsTreeIsReadLeavesNothingBehind)
{
    // The Page is on the heap so it can be deleted partway through the test.
    auto* p = new Page;
    Listening on;
    p->form->Show();
    VclDriver::ProcessEvents();
    QAccessibleInterface* form = QAccessible::queryAccessibleInterface(WidgetOf(p->form));
    QAccessibleInterface* heading = form->child(0);
    // Ids are kept because the interface pointers may dangle after the delete. Lookup by id is how
    // their removal is checked.
    QAccessible::Id headingId = QAccessible::uniqueId(heading);
    QAccessible::Id formId = QAccessible::uniqueId(form);
    // Halfway through reading the children, the form goes.
    ASSERT_EQ(Str(heading->text(QAccessible::Name)), "Copying & checking");
    delete p;
    EXPECT_EQ(QAccessible::accessibleInterface(headingId), nullptr);
    // The form's interface may still be registered until events run. If it is, it must report
    // itself invalid and empty.
    if (QAccessibleInterface* stale = QAccessible::accessibleInterface(formId)) {
        EXPECT_FALSE(stale->isValid());
        EXPECT_EQ(stale->childCount(), 0);
        EXPECT_EQ(stale->child(0), nullptr);
        EXPECT_TRUE(stale->text(QAccessible::Name).isEmpty());
    }
    // Once events are processed, the form's interface is gone as well.
    VclDriver::ProcessEvents();
    EXPECT_EQ(QAccessible::accessibleInterface(formId), nullptr);
}

}  // namespace
