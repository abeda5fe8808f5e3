// The keyboard alone: Tab order across containers and notebook pages, where the focus
// goes when its control is disabled or hidden, accelerators, and the keys of check boxes,
// directory lists and drive boxes.
#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FileCtrl.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TestDriver.h"
#include "platform/vcl/WidgetSet.h"
#include "platform/win/files/Files.h"
#include "tests/support/GuiTest.h"

namespace {

// A form shaped like a wizard: buttons outside a notebook, a group box on the first
// page, a page that is not shown, and a disabled button in the middle of the order.
struct Wizard {
    TForm* form;
    TButton *next, *cancel, *back, *inner, *hiddenPage, *go;
    TNotebook* book;
    TEdit *edit, *named;
    TCheckBox* check;
    TLabel* label;
    int goClicks = 0;

    Wizard()
    {
        form = new TForm(Application);
        form->SetBorderStyle(bsSingle);
        form->SetCaption("Keys");
        form->SetClientSize(400, 260);
        auto button = [&](TWinControl* parent, const std::string& caption, int x, int y) {
            auto* b = new TButton(form);
            b->SetCaption(caption);
            b->SetBounds(x, y, 75, 25);
            b->SetParent(parent);
            return b;
        };
        // Created in another order than their tab order, as stored forms often are.
        cancel = button(form, "Cancel", 8, 220);
        back = button(form, "< &Back", 230, 220);
        next = button(form, "&Next >", 310, 220);
        book = new TNotebook(form);
        book->SetBounds(8, 8, 380, 200);
        book->SetParent(form);
        TPage* p0 = book->AddPage("Page0");
        TPage* p1 = book->AddPage("Page1");
        label = new TLabel(form);
        label->SetCaption("&Folder:");
        label->SetBounds(8, 8, 60, 13);
        label->SetParent(p0);
        edit = new TEdit(form);
        edit->SetBounds(8, 24, 150, 21);
        edit->SetParent(p0);
        auto* group = new TGroupBox(form);
        group->SetCaption("Options ");
        group->SetBounds(8, 60, 300, 80);
        group->SetParent(p0);
        check = new TCheckBox(form);
        check->SetCaption("&Run it");
        check->SetBounds(10, 20, 120, 17);
        check->SetParent(group);
        inner = button(group, "&Inner", 200, 16);
        named = new TEdit(form);
        named->SetBounds(8, 150, 150, 21);
        named->SetParent(p0);
        label->SetFocusControl(named);
        go = button(p0, "&Go", 200, 150);
        go->OnClick = [this](TObject*) { ++goClicks; };
        hiddenPage = button(p1, "Hidden", 8, 8);
        next->SetTabOrder(0);
        cancel->SetTabOrder(1);
        back->SetTabOrder(2);
        book->SetTabOrder(3);
        back->SetEnabled(false);
    }
    ~Wizard() { delete form; }
};

TWinControl* FocusedControl()
{
    TCustomForm* f = Screen->ActiveForm();
    if (!f) return nullptr;
    for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(f->Components(i)); w && w->Focused()) return w;
    return nullptr;
}

std::string NameOf(TWinControl* w) { return w ? w->Caption() + "|" + w->ClassName() : "(nothing)"; }

class KeyboardTest : public GuiTest {};

TEST_F(KeyboardTest, TabVisitsTheFocusableControlsInTabOrderBothWays)
{
    Wizard w;
    w.form->Show();
    VclDriver::ProcessEvents();
    ASSERT_EQ(FocusedControl(), w.next) << NameOf(FocusedControl());
    // Depth first: the buttons by their tab order (Back disabled), then the shown page's
    // controls, into the group box; never the hidden page, never a container.
    const std::vector<TWinControl*> forward = {w.cancel, w.edit, w.check, w.inner, w.named, w.go, w.next};
    for (TWinControl* expected : forward) {
        VclDriver::PressKey(w.form, VK_TAB);
        EXPECT_EQ(NameOf(FocusedControl()), NameOf(expected));
    }
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        VclDriver::PressKey(w.form, VK_TAB, ssShift);
        EXPECT_EQ(NameOf(FocusedControl()), NameOf(*it));
    }
    VclDriver::PressKey(w.form, VK_TAB, ssShift);
    EXPECT_EQ(NameOf(FocusedControl()), NameOf(w.next));
    // The other page's controls take their turn once it is shown.
    w.book->SetPageIndex(1);
    VclDriver::PressKey(w.form, VK_TAB, ssShift);
    EXPECT_EQ(NameOf(FocusedControl()), NameOf(w.hiddenPage));
    w.form->Hide();
}

TEST_F(KeyboardTest, FocusMovesOnWhenItsControlIsDisabledOrHidden)
{
    Wizard w;
    w.back->SetEnabled(true);
    w.form->Show();
    w.back->SetFocus();
    VclDriver::ProcessEvents();
    ASSERT_EQ(FocusedControl(), w.back);
    // Disabled while it has the focus: the next control in the order takes it.
    w.back->SetEnabled(false);
    VclDriver::ProcessEvents();
    EXPECT_EQ(NameOf(FocusedControl()), NameOf(w.edit));
    // A page hidden with the focus inside: on to the next control that can take it,
    // which is on the page shown now.
    w.inner->SetFocus();
    w.book->SetPageIndex(1);
    VclDriver::ProcessEvents();
    EXPECT_EQ(NameOf(FocusedControl()), NameOf(w.hiddenPage));
    // A control hidden by itself likewise; and the last one able to hold it keeps it.
    w.hiddenPage->SetFocus();
    w.hiddenPage->Hide();
    VclDriver::ProcessEvents();
    EXPECT_EQ(NameOf(FocusedControl()), NameOf(w.next));
    w.cancel->SetEnabled(false);
    w.next->SetFocus();
    VclDriver::PressKey(w.form, VK_TAB);
    EXPECT_EQ(NameOf(FocusedControl()), NameOf(w.next));
    w.form->Hide();
}

TEST_F(KeyboardTest, AcceleratorsPressButtonsFocusLabelledControlsAndSpaceToggles)
{
    Wizard w;
    w.form->Show();
    VclDriver::ProcessEvents();
    VclDriver::PressKey(w.form, 'F', ssAlt);
    EXPECT_EQ(NameOf(FocusedControl()), NameOf(w.named));
    VclDriver::PressKey(w.form, 'G', ssAlt);
    EXPECT_EQ(w.goClicks, 1);
    // A control on a hidden page does not answer its accelerator.
    w.book->SetPageIndex(1);
    VclDriver::PressKey(w.form, 'G', ssAlt);
    VclDriver::PressKey(w.form, 'F', ssAlt);
    EXPECT_EQ(w.goClicks, 1);
    EXPECT_NE(FocusedControl(), w.named);
    w.book->SetPageIndex(0);
    w.check->SetFocus();
    VclDriver::PressKey(w.form, VK_SPACE);
    EXPECT_TRUE(w.check->Checked());
    VclDriver::PressKey(w.form, VK_SPACE);
    EXPECT_FALSE(w.check->Checked());
    w.form->Hide();
}

TEST_F(KeyboardTest, DirectoryListAndDriveBoxWorkWithArrowsAndEnter)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Program Files\\Alpha"));
    TForm form(Application);
    form.SetBorderStyle(bsDialog);
    form.SetClientSize(300, 260);
    auto* list = new TDirectoryListBox(&form);
    list->SetBounds(8, 8, 200, 180);
    list->SetParent(&form);
    auto* drives = new TDriveComboBox(&form);
    drives->SetBounds(8, 200, 200, 21);
    drives->SetParent(&form);
    drives->SetDirList(list);
    list->SetDirectory("C:\\Program Files");
    form.Show();
    list->SetFocus();
    VclDriver::ProcessEvents();
    // Rows: c:\, Program Files (selected), then its folders: Alpha first.
    VclDriver::PressKey(&form, VK_DOWN);
    VclDriver::PressKey(&form, VK_RETURN);
    EXPECT_EQ(list->Directory(), "C:\\Program Files\\Alpha");
    VclDriver::PressKey(&form, VK_HOME);
    VclDriver::PressKey(&form, VK_RETURN);
    EXPECT_EQ(list->Directory(), "C:\\");
    // The drive box: Down moves to the next drive, and the list follows.
    VclDriver::PressKey(&form, VK_TAB);
    ASSERT_EQ(FocusedControl(), drives);
    VclDriver::PressKey(&form, VK_DOWN);
    EXPECT_EQ(drives->Drive(), 'z');
    EXPECT_EQ(list->Directory(), "Z:\\");
    VclDriver::PressKey(&form, VK_UP);
    EXPECT_EQ(drives->Drive(), 'c');
    EXPECT_EQ(list->Directory(), "C:\\");
    form.Hide();
}

}  // namespace
