// The installer on a scaled screen: a real X server whose device-pixel ratio is 2 (the
// test command runs these tests on Xvfb with QT_SCALE_FACTOR=2 and again with
// QT_FONT_DPI=192, setting PALLIMER_SCALE_TEST to the scale; elsewhere they are skipped).
// The windows have twice their logical size, the X server shows exactly the surfaces the
// library drew (nothing resampled, no colour of its own), and text is drawn at the device's
// resolution.
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "tests/setup/InstallerFixture.h"

namespace {

int ScaleUnderTest()
{
    const char* s = std::getenv("PALLIMER_SCALE_TEST");
    return s ? std::atoi(s) : 0;
}

class ScaleOnScreen : public Installer {
protected:
    void SetUp() override
    {
        if (ScaleUnderTest() < 2) GTEST_SKIP() << "runs on a scaled X server (PALLIMER_SCALE_TEST)";
        Installer::SetUp();
    }
};

// Every self-drawn window below `w` (w included) with its client area's top-left on the
// screen, in logical pixels.
void ForEachSurface(TWinControl* w, TPoint at, const std::function<void(TWinControl*, TPoint)>& fn)
{
    if (!w->Visible()) return;
    fn(w, at);
    TPoint o = w->ClientOrigin();
    for (int i = 0; i < w->ControlCount(); ++i)
        if (auto* c = dynamic_cast<TWinControl*>(w->Controls(i)))
            if (c->WidgetKind() == TWidgetKind::Container)
                ForEachSurface(c, TPoint{at.X + o.X + c->Left(), at.Y + o.Y + c->Top()}, fn);
}

// Compares a window's surface with what the X server shows where it lies, leaving out its
// windowed children (they show themselves). Returns the differing device pixels.
int DifferingPixels(TWinControl* w, TPoint at, const TBitmap& screen, std::set<uint32_t>& shown)
{
    const TBitmap& s = w->Surface();
    const int k = s.Scale();
    TPoint o = w->ClientOrigin();
    int differ = 0;
    for (int y = 0; y < s.DeviceHeight(); ++y)
        for (int x = 0; x < s.DeviceWidth(); ++x) {
            bool covered = false;
            for (int i = 0; i < w->ControlCount() && !covered; ++i) {
                auto* c = dynamic_cast<TWinControl*>(w->Controls(i));
                if (!c || !c->Visible()) continue;
                covered = x / k >= o.X + c->Left() && x / k < o.X + c->Left() + c->Width() &&
                          y / k >= o.Y + c->Top() && y / k < o.Y + c->Top() + c->Height();
            }
            if (covered) continue;
            const int sx = at.X * k + x, sy = at.Y * k + y;
            if (sx < 0 || sy < 0 || sx >= screen.DeviceWidth() || sy >= screen.DeviceHeight()) continue;
            const uint32_t p = screen.ScanLine(sy)[sx];
            shown.insert(p);
            if (p != s.ScanLine(y)[x]) ++differ;
        }
    return differ;
}

std::set<uint32_t> ColoursOf(const TBitmap& b)
{
    std::set<uint32_t> c(b.Bits(), b.Bits() + size_t(b.DeviceWidth()) * size_t(b.DeviceHeight()));
    return c;
}

// Whether some logical pixel of `r` (logical coordinates of b) is not one colour.
bool FinerThanLogical(const TBitmap& b, const TRect& r)
{
    const int k = b.Scale();
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            for (int i = 1; i < k * k; ++i)
                if (b.ScanLine(y * k + i / k)[x * k + i % k] != b.ScanLine(y * k)[x * k]) return true;
    return false;
}

TEST_F(ScaleOnScreen, TheServerShowsTheSurfacesAtTwiceTheirSize)
{
    const int k = ScaleUnderTest();
    auto look = [&](TCustomForm* form, const std::string& name) {
        VclDriver::ProcessEvents();
        EXPECT_EQ(form->SurfaceScale(), k) << name;
        // The window is its logical size times the scale, in device pixels.
        TBitmap grabbed;
        form->Handle()->Grab(grabbed);
        EXPECT_EQ(grabbed.DeviceWidth(), form->ClientWidth() * k) << name;
        EXPECT_EQ(grabbed.DeviceHeight(), form->ClientHeight() * k) << name;
        // What the X server shows is what was drawn, pixel for pixel.
        TBitmap screen;
        WidgetSet()->GrabScreen(screen);
        ASSERT_EQ(screen.Scale(), k);
        int differ = 0;
        std::set<uint32_t> shown, drawn;
        ForEachSurface(form, form->ClientScreenOrigin(), [&](TWinControl* w, TPoint at) {
            differ += DifferingPixels(w, at, screen, shown);
            for (uint32_t c : ColoursOf(w->Surface())) drawn.insert(c);
        });
        EXPECT_EQ(differ, 0) << name;
        for (uint32_t c : shown) EXPECT_TRUE(drawn.count(c)) << name << ": a colour nobody drew, " << std::hex << c;
        TBitmap picture;
        ComposeScreen(picture);
        testsupport::SaveShot(picture, name + "@" + std::to_string(k) + "x");
    };
    Run({[&](TCustomForm*) {
             look(Form3, "installer-page0");
             // The welcome text, drawn at the device's resolution.
             auto* welcome = dynamic_cast<TLabel*>(Form3->FindComponent("Label1"));
             ASSERT_NE(welcome, nullptr);
             TRect text = Bounds(welcome->Left(), welcome->Top(), welcome->Width(), welcome->Height());
             EXPECT_TRUE(FinerThanLogical(welcome->Parent()->Surface(), text));
             Cancel();
         },
         [&](TCustomForm* question) {
             look(question, "installer-cancel-question");
             // The dialog's text, and its animated picture drawn for the scale.
             EXPECT_TRUE(FinerThanLogical(question->Surface(), Rect(0, 0, question->ClientWidth(),
                                                                    question->ClientHeight())));
             VclDriver::PressKey(question, VK_ESCAPE);
             Cancel();
         },
         [&](TCustomForm* question) { VclDriver::PressKey(question, VK_RETURN); }});
}

}  // namespace
