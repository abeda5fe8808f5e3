// The installer on a Wayland compositor (the test command runs these tests on a headless
// Weston, setting PALLIMER_WAYLAND_TEST; elsewhere they are skipped). A client cannot
// place windows there: the background window asks for the whole screen, and every dialog
// is transient for the window it belongs to, so the compositor keeps it above that one.
#include <cstdlib>

#include "tests/setup/InstallerFixture.h"

namespace {

class OnWayland : public Installer {
protected:
    void SetUp() override
    {
        if (!std::getenv("PALLIMER_WAYLAND_TEST")) GTEST_SKIP() << "runs on a Wayland compositor (PALLIMER_WAYLAND_TEST)";
        Installer::SetUp();
    }
};

TEST_F(OnWayland, TheBackgroundFillsTheScreenAndEveryDialogStaysAboveItsOwner)
{
    TCustomForm* question = nullptr;
    TCustomForm* questionOwner = nullptr;
    Run({[&](TCustomForm*) {
             EXPECT_TRUE(VclDriver::IsFullScreen(Form1));
             EXPECT_EQ(VclDriver::TransientParentOf(Form3), Form1);
             Next();
             Next();
             VclDriver::Click(Form3->Button4);  // Browse
             Cancel();  // then the question
             Next();    // ready
             Next();    // installs
             Next();    // Finish
         },
         [&](TCustomForm*) {
             EXPECT_EQ(VclDriver::TransientParentOf(Form5), Form3);
             VclDriver::Click(Form5->BitBtn1);  // New...
             VclDriver::Click(Form5->Button2);
         },
         [&](TCustomForm*) {
             EXPECT_EQ(VclDriver::TransientParentOf(Form6), Form5);
             VclDriver::Click(Form6->Button2);
         },
         [&](TCustomForm* box) {
             question = box;
             questionOwner = VclDriver::TransientParentOf(box);
             VclDriver::PressKey(box, VK_ESCAPE);  // No: go on
         }});
    EXPECT_NE(question, nullptr);
    EXPECT_EQ(questionOwner, Form3);
    ExpectInstalledIn(kDefaultDest);
}

}  // namespace
