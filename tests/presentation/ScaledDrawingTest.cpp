// The drawing controls on a scaled surface, without a window system: a form painted for a
// target of scale 2 draws its background, title and animation at that scale, the same
// pictures at twice the resolution, and is drawn at 1 again afterwards as before.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/vcl/Forms.h"
#include "presentation/ArtLabel.h"
#include "presentation/Backgnd.h"
#include "presentation/Nyanimat.h"

namespace {

struct Stage {
    TForm form{nullptr};
    TBackground* back;
    TArtLabel* title;
    TnyAnimated* animation;
    Stage()
    {
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 240, 120);
        back = new TBackground(&form);
        back->SetParent(&form);
        back->SetBounds(0, 0, 240, 120);
        back->BackObj()->SetBackStyle(bgGradient);
        back->BackObj()->Gradient()->SetColor1(clBlue);
        back->BackObj()->Gradient()->SetColor2(clTeal);
        back->BackObj()->Gradient()->SetColorCount(2);
        title = new TArtLabel(&form);
        title->SetParent(&form);
        title->SetBounds(8, 8, 200, 50);
        title->Font()->SetName("Times New Roman");
        title->Font()->SetHeight(-32);
        title->Font()->SetColor(clWhite);
        title->SetArtStyle(ArtStyleOf({asShadow}));
        title->SetShadowColor(clNavy);
        title->SetTransparent(true);
        title->SetCaption("Tessaly");
        animation = new TnyAnimated(&form);
        animation->SetParent(&form);
        animation->SetBounds(200, 80, 32, 32);
        TBitmap strip(64, 32);
        strip.Canvas()->Brush()->SetColor(clYellow);
        strip.Canvas()->Ellipse(4, 4, 28, 28);
        animation->SetFrameCount(2);
        animation->SetBitMap(&strip);
    }
    void Paint(int scale, TBitmap& b)
    {
        b.SetScale(scale);
        b.SetSize(form.Width(), form.Height());
        form.PaintTo(*b.Canvas(), 0, 0);
    }
};

std::vector<uint32_t> Store(const TBitmap& b)
{
    return std::vector<uint32_t>(b.Bits(), b.Bits() + size_t(b.DeviceWidth()) * size_t(b.DeviceHeight()));
}

TEST(ScaledDrawing, AFormPaintedForScaleTwoIsTheSamePictureAtTwiceTheResolution)
{
    Stage s;
    TBitmap one, two, again;
    s.Paint(1, one);
    s.Paint(2, two);
    ASSERT_EQ(two.DeviceWidth(), 480);
    // The title's letters have device detail; the gradient and the animation's picture,
    // drawn on whole logical pixels, are the 1x picture enlarged.
    int finer = 0, sameOutsideTitle = 0, outsideTitle = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x) {
            const uint32_t p = two.ScanLine(2 * y)[2 * x];
            bool uniform = p == two.ScanLine(2 * y)[2 * x + 1] && p == two.ScanLine(2 * y + 1)[2 * x] &&
                           p == two.ScanLine(2 * y + 1)[2 * x + 1];
            bool inTitle = x >= 8 && x < 208 && y >= 8 && y < 58;
            if (!uniform && inTitle) ++finer;
            if (!inTitle) {
                ++outsideTitle;
                if (uniform && p == one.ScanLine(y)[x]) ++sameOutsideTitle;
            }
        }
    EXPECT_GT(finer, 50);
    EXPECT_EQ(sameOutsideTitle, outsideTitle);
    // No colour that the 1x drawing does not have: nothing is blended.
    std::vector<uint32_t> a = Store(one), b = Store(two);
    EXPECT_EQ(std::set<uint32_t>(b.begin(), b.end()), std::set<uint32_t>(a.begin(), a.end()));
    // Back at scale 1: the surface is made again, exactly as the first time.
    s.Paint(1, again);
    EXPECT_EQ(Store(again), a);
    EXPECT_EQ(s.form.Surface().Scale(), 1);
}

}  // namespace
