// The whole installation by keyboard alone: the wizard, the directory chooser, a new
// directory typed in, the check box on the last page; the focus always on a control the
// user can see.
#include "tests/setup/InstallerFixture.h"

namespace {

// The control with the keyboard focus in the active form, which must be one the user
// sees and can use.
TWinControl* ExpectFocusShown(const std::string& where)
{
    // A form beneath a dialog that has closed is activated again from the event loop.
    VclDriver::ProcessEvents();
    TCustomForm* f = Screen->ActiveForm();
    EXPECT_NE(f, nullptr) << where;
    if (!f) return nullptr;
    TWinControl* focused = nullptr;
    for (int i = 0; i < f->ComponentCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(f->Components(i)); w && w->Focused()) focused = w;
    EXPECT_NE(focused, nullptr) << where << ": the focus is nowhere to be seen";
    if (focused) EXPECT_TRUE(focused->CanFocus()) << where << ": " << focused->Name() << " is hidden or disabled";
    return focused;
}

void Key(uint16_t vk, TShiftState shift = 0)
{
    VclDriver::ProcessEvents();
    ASSERT_NE(Screen->ActiveForm(), nullptr);
    VclDriver::PressKey(Screen->ActiveForm(), vk, shift);
}

void Type(const std::string& letters)
{
    for (char c : letters) Key(uint16_t(std::toupper(static_cast<unsigned char>(c))));
}

TEST_F(Installer, WholeInstallationByKeyboardAlone)
{
    std::string marker = RootPath() + "/started";
    std::string chosenLabel;
    Run({
        [&](TCustomForm*) {
            // The wizard has neither a default nor a cancel button.
            Key(VK_ESCAPE);
            EXPECT_EQ(CurrentPage, 0);
            EXPECT_EQ(ExpectFocusShown("welcome"), Form3->Button1);
            // Enter presses the focused button: Next.
            Key(VK_RETURN);
            EXPECT_EQ(CurrentPage, 1);
            Key(VK_TAB, ssShift);  // the licence text, to read it
            EXPECT_EQ(ExpectFocusShown("licence"), Form3->Memo1);
            Key(VK_TAB, ssShift);
            EXPECT_EQ(ExpectFocusShown("licence"), Form3->Button3);
            Key(VK_SPACE);  // Back to the welcome page: Back is disabled under the focus
            EXPECT_EQ(CurrentPage, 0);
            EXPECT_EQ(ExpectFocusShown("welcome again"), Form3->Button1);
            Key('N', ssAlt);
            Key('N', ssAlt);
            EXPECT_EQ(CurrentPage, 2);
            // From Next, Shift+Tab reaches Browse on the page, then Back and Cancel.
            Form3->Button1->SetFocus();
            Key(VK_TAB, ssShift);
            EXPECT_EQ(ExpectFocusShown("destination"), Form3->Button4);
            Key(VK_TAB, ssShift);
            EXPECT_EQ(ExpectFocusShown("destination"), Form3->Button3);
            Key(VK_TAB, ssShift);
            EXPECT_EQ(ExpectFocusShown("destination"), Form3->Button2);
            Key('B', ssAlt);  // the chooser, then the new directory dialog (steps below)
            EXPECT_EQ(Form3->Label19->Caption(), "C:\\Program Files\\tools");
            chosenLabel = Form3->Label9->Caption();
            Key('N', ssAlt);
            Key('N', ssAlt);  // installs
            EXPECT_EQ(CurrentPage, 5);
            EXPECT_EQ(ExpectFocusShown("finished"), Form3->Button1);
            ExpectInstalledIn("C:\\Program Files\\tools");
            // Then a stand-in for the program that leaves a mark when it starts.
            std::string program = HostOf("C:\\Program Files\\tools\\tessaly.exe");
            testsupport::WriteHostFile(program, "#!/bin/sh\ntouch '" + marker + "'\n");
            ::chmod(program.c_str(), 0755);
            Key(VK_TAB);
            EXPECT_EQ(ExpectFocusShown("finished"), Form3->CheckBox1);
            Key(VK_SPACE);
            EXPECT_TRUE(Form3->CheckBox1->Checked());
            Key('F', ssAlt);
        },
        [&](TCustomForm* chooser) {
            EXPECT_EQ(chooser, Form5);
            EXPECT_EQ(ExpectFocusShown("chooser"), Form5->DirectoryListBox1);
            Key('N', ssAlt);
            EXPECT_EQ(Form5->DirectoryListBox1->Directory(), "C:\\Program Files\\tools");
            // The accelerator pressed New... without taking the focus from the list.
            EXPECT_EQ(ExpectFocusShown("chooser after new"), Form5->DirectoryListBox1);
            Key(VK_TAB);
            EXPECT_EQ(ExpectFocusShown("chooser"), Form5->DriveComboBox1);
            Key(VK_TAB);
            EXPECT_EQ(ExpectFocusShown("chooser"), Form5->Button1);
            Key(VK_RETURN);
        },
        [&](TCustomForm* creator) {
            EXPECT_EQ(creator, Form6);
            EXPECT_EQ(ExpectFocusShown("new directory"), Form6->Edit1);
            Type("tools");  // after the backslash already there
            EXPECT_EQ(Form6->Edit1->Text(), "\\tools");
            Key(VK_RETURN);  // Create, the default button
        },
    });
    EXPECT_EQ(chosenLabel, "C:\\Program Files\\tools");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The program runs on its own: polled until it has left its mark (bounded).
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(marker));
}

}  // namespace
