// Drawing for scaled screens: bitmaps whose logical pixels are S x S device pixels, a
// canvas that draws every primitive at the device's resolution while measuring in logical
// pixels, and pictures drawn for each scale.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/BmpFile.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/PictureVariants.h"
#include "platform/graphics/PngFile.h"
#include "platform/graphics/ShapeFill.h"

namespace {

// The store of `b` with every pixel repeated k times in each direction.
std::vector<uint32_t> Enlarged(const TBitmap& b, int k)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < b.DeviceHeight() * k; ++y)
        for (int x = 0; x < b.DeviceWidth() * k; ++x) out.push_back(b.ScanLine(y / k)[x / k]);
    return out;
}

std::vector<uint32_t> Store(const TBitmap& b)
{
    return std::vector<uint32_t>(b.Bits(), b.Bits() + size_t(b.DeviceWidth()) * size_t(b.DeviceHeight()));
}

std::set<uint32_t> Colours(const TBitmap& b)
{
    std::vector<uint32_t> s = Store(b);
    return std::set<uint32_t>(s.begin(), s.end());
}

// Whether some S x S block of device pixels is not one colour: detail finer than the
// logical grid.
bool HasFinerDetail(const TBitmap& b)
{
    const int s = b.Scale();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            for (int k = 0; k < s * s; ++k)
                if (b.ScanLine(y * s + k / s)[x * s + k % s] != b.ScanLine(y * s)[x * s]) return true;
    return false;
}

void Draw(TBitmap& b, int scale, int w, int h, const std::function<void(TCanvas&)>& paint)
{
    b.SetScale(scale);
    b.SetSize(w, h);
    paint(*b.Canvas());
}

TEST(BitmapScale, LogicalSizeStoreAndChangesOfScale)
{
    TBitmap b;
    b.SetScale(3);
    b.SetSize(4, 2);
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.DeviceWidth(), 12);
    EXPECT_EQ(b.DeviceHeight(), 6);
    b.Canvas()->Brush()->SetColor(clRed);
    b.Canvas()->FillRect(Rect(1, 0, 2, 1));
    // Back to scale 1: each logical pixel keeps its colour.
    b.SetScale(1);
    EXPECT_EQ(b.DeviceWidth(), 4);
    EXPECT_EQ(PixelToColor(b.ScanLine(0)[1]), clRed);
    EXPECT_EQ(PixelToColor(b.ScanLine(0)[0]), clWhite);
    TBitmap one;
    one.Assign(&b);
    b.SetScale(2);
    EXPECT_EQ(Store(b), Enlarged(one, 2));

    // Copies keep the scale; files hold the store; a picture of device pixels taken at a scale.
    TBitmap copy;
    copy.Assign(&b);
    EXPECT_EQ(copy.Scale(), 2);
    const std::vector<uint8_t> bmp = WriteBmp(b);
    TBitmap read;
    ReadBmp(bmp.data(), bmp.size(), read);
    EXPECT_EQ(read.Scale(), 1);
    EXPECT_EQ(read.Width(), 8);
    TBitmap taken;
    taken.TakeImageAtScale(read, 2);
    EXPECT_EQ(taken.Width(), 4);
    EXPECT_EQ(Store(taken), Store(b));
    TBitmap odd(5, 3);
    EXPECT_THROW(taken.TakeImageAtScale(odd, 2), EInvalidGraphic);
}

// What lies on whole logical pixels is the 1x picture enlarged exactly.
TEST(CanvasScale, EdgesOnTheLogicalGridAreTheEnlargedPicture)
{
    TBitmap pattern(3, 2);
    pattern.ScanLine(0)[1] = ColorToPixel(clBlue);
    pattern.ScanLine(1)[2] = ColorToPixel(clGreen);
    struct Case {
        const char* name;
        std::function<void(TCanvas&)> paint;
    } cases[] = {
        {"fill, frame and clip",
         [](TCanvas& c) {
             c.Brush()->SetColor(clYellow);
             c.FillRect(Rect(2, 3, 17, 9));
             c.Brush()->SetColor(clNavy);
             c.FrameRect(Rect(1, 1, 12, 14));
             c.SetOrigin(Point(3, 2));
             c.SetClipRect(Rect(0, 0, 6, 6));
             c.Brush()->SetColor(clRed);
             c.FillRect(Rect(-5, -5, 40, 40));
         }},
        {"rectangle with a wide pen, straight lines",
         [](TCanvas& c) {
             c.Pen()->SetWidth(3);
             c.Pen()->SetColor(clMaroon);
             c.Brush()->SetColor(clAqua);
             c.Rectangle(2, 2, 15, 12);
             c.Pen()->SetWidth(1);
             c.MoveTo(0, 14);
             c.LineTo(19, 14);
             c.MoveTo(18, 0);
             c.LineTo(18, 15);
         }},
        {"a picture of scale 1, copied, stretched and keyed",
         [&](TCanvas& c) {
             c.Draw(1, 1, &pattern);
             c.StretchDraw(Rect(5, 5, 11, 9), &pattern);
             c.Brush()->SetColor(clLime);
             c.BrushCopy(Rect(12, 1, 15, 3), &pattern, Rect(0, 0, 3, 2), clWhite);
         }},
        {"pixels",
         [](TCanvas& c) {
             c.SetPixel(4, 4, clFuchsia);
             c.SetPixel(0, 0, clBlack);
         }},
    };
    for (const Case& c : cases) {
        TBitmap one, two;
        Draw(one, 1, 20, 16, c.paint);
        Draw(two, 2, 20, 16, c.paint);
        EXPECT_EQ(Store(two), Enlarged(one, 2)) << c.name;
        EXPECT_EQ(two.Canvas()->Pixel(4, 4), one.Canvas()->Pixel(4, 4)) << c.name;
    }
}

// Text, ellipses and filled shapes are drawn at the device's resolution: finer than the
// enlarged picture, with no colour the drawing did not use, in the same logical place.
TEST(CanvasScale, TextAndShapesHaveDeviceDetailAndKeepTheirLogicalMeasures)
{
    auto text = [](TCanvas& c) {
        c.Font()->SetName("MS Sans Serif");
        c.Font()->SetHeight(-11);
        c.Font()->SetColor(clBlack);
        c.Brush()->SetColor(clWhite);
        c.TextOut(2, 2, "Welcome to Tessaly");
        TRect r = Rect(2, 20, 70, 60);
        c.Brush()->SetStyle(bsClear);
        c.DrawText("&Next and wrapped words", r, DT_WORDBREAK);
    };
    auto shapes = [](TCanvas& c) {
        c.Brush()->SetColor(clRed);
        c.Pen()->SetColor(clBlack);
        c.Ellipse(3, 3, 30, 21);
        FillEllipse(c, 50, 12, 9.5, 9.5, clBlue);
        FillPolygon(c, {{60, 2}, {78, 2}, {69, 20}}, clGreen);
    };
    for (const auto& paint : {std::function<void(TCanvas&)>(text), std::function<void(TCanvas&)>(shapes)}) {
        TBitmap one, two, three;
        Draw(one, 1, 80, 64, paint);
        Draw(two, 2, 80, 64, paint);
        Draw(three, 3, 80, 64, paint);
        EXPECT_TRUE(HasFinerDetail(two));
        EXPECT_TRUE(HasFinerDetail(three));
        EXPECT_EQ(Colours(two), Colours(one));
        EXPECT_EQ(Colours(three), Colours(one));
        // The same shapes: most logical pixels look as at scale 1 (edges may move by a
        // device pixel), and nothing is drawn far from where it lies at scale 1.
        int same = 0, total = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 80; ++x) {
                ++total;
                if (two.ScanLine(y * 2 + 1)[x * 2 + 1] == one.ScanLine(y)[x]) ++same;
            }
        EXPECT_GT(same, total * 90 / 100);
        if (const char* dir = std::getenv("PALLIMER_TEST_TMP")) {
            static int n = 0;
            two.SavePngToHostFile(std::string(dir) + "/scale-" + std::to_string(n) + "-2x.png");
            one.SavePngToHostFile(std::string(dir) + "/scale-" + std::to_string(n++) + "-1x.png");
        }
    }
    TBitmap two;
    two.SetScale(2);
    two.Canvas()->Font()->SetHeight(-11);
    TBitmap one;
    one.Canvas()->Font()->SetHeight(-11);
    EXPECT_EQ(two.Canvas()->TextWidth("Welcome to Tessaly"), one.Canvas()->TextWidth("Welcome to Tessaly"));
    EXPECT_EQ(two.Canvas()->TextHeight("W"), one.Canvas()->TextHeight("W"));
}

// A picture drawn for more scales is found by its pixels, wherever it was read from.
TEST(PictureVariants, FoundByThePicturesPixelsAndReadBackFromTheirBytes)
{
    ClearPictureVariants();
    auto draw = [](TBitmap& b) {
        b.SetSize(8, 6);
        b.Canvas()->Brush()->SetColor(clTeal);
        b.Canvas()->Ellipse(0, 0, 8, 6);
    };
    TBitmap picture, two, three;
    draw(picture);
    two.SetScale(2);
    draw(two);
    three.SetScale(3);
    draw(three);
    EXPECT_EQ(&PictureForScale(picture, 2), &picture) << "nothing registered yet";
    const std::string bytes = WritePictureVariants({{&picture, &two}, {&picture, &three}});
    ReadPictureVariants(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

    TBitmap again;  // the same pixels, another object
    again.Assign(&picture);
    EXPECT_EQ(&PictureForScale(again, 1), &again);
    const TBitmap& found = PictureForScale(again, 2);
    EXPECT_EQ(found.Scale(), 2);
    EXPECT_EQ(found.Width(), 8);
    EXPECT_EQ(Store(found), Store(two));
    EXPECT_EQ(Store(PictureForScale(again, 3)), Store(three));
    EXPECT_EQ(&PictureForScale(again, 4), &again) << "no drawing for 4";
    again.Canvas()->SetPixel(0, 0, clRed);
    EXPECT_EQ(&PictureForScale(again, 2), &again) << "another picture";

    // Drawings registered by a program.
    TBitmap drawn;
    DrawAtEveryScale(drawn, draw);
    EXPECT_EQ(drawn.Scale(), 1);
    EXPECT_EQ(Store(PictureForScale(drawn, 3)), Store(three));
    ClearPictureVariants();
}

TEST(PictureVariants, DamagedOrHostileBytesAreRefusedWhole)
{
    ClearPictureVariants();
    TBitmap picture(4, 4), two;
    two.SetScale(2);
    two.SetSize(4, 4);
    const std::string good = WritePictureVariants({{&picture, &two}});
    // Every cut of the bytes is refused.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(ReadPictureVariants(reinterpret_cast<const uint8_t*>(good.data()), n), EInvalidGraphic) << n;
    struct Case {
        const char* name;
        size_t at;
        char value;
    } cases[] = {
        {"signature", 0, 'X'},
        {"count beyond the limit", 7, '\x7F'},
        {"scale 1", 24, 1},
        {"scale beyond the limit", 24, 99},
        {"unknown flag", 25, 4},
        {"logical width not the picture's", 16, 5},
        {"a damaged picture", 40, '\x13'},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        bad[c.at] = c.value;
        EXPECT_THROW(ReadPictureVariants(reinterpret_cast<const uint8_t*>(bad.data()), bad.size()), EInvalidGraphic)
            << c.name;
    }
    EXPECT_EQ(&PictureForScale(picture, 2), &picture) << "nothing was registered";
    EXPECT_THROW(WritePictureVariants({{&two, &picture}}), EInvalidGraphic);
}

TEST(Png, ReadsWhatItWritesAndRefusesDamage)
{
    TBitmap b(5, 3);
    b.Canvas()->Brush()->SetColor(RGB(1, 2, 3));
    b.Canvas()->FillRect(Rect(1, 1, 4, 2));
    const std::vector<uint8_t> png = WritePng(b);
    TBitmap back;
    ReadPng(png.data(), png.size(), back);
    EXPECT_EQ(Store(back), Store(b));
    std::vector<uint8_t> cut(png.begin(), png.begin() + long(png.size() / 2));
    TBitmap untouched(2, 2);
    EXPECT_THROW(ReadPng(cut.data(), cut.size(), untouched), EInvalidGraphic);
    EXPECT_EQ(untouched.Width(), 2);
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_THROW(ReadPng(junk, sizeof junk, untouched), EInvalidGraphic);
}

}  // namespace
