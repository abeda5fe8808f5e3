#include "platform/graphics/Icon.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/IcoFile.h"
#include "platform/graphics/PictureVariants.h"

TIcon::TIcon() = default;
TIcon::~TIcon() = default;

void TIcon::LoadFromBytes(const std::string& Bytes)
{
    if (Bytes.empty()) {
        image_.SetSize(0, 0);
        mask_.SetSize(0, 0);
        bytes_.clear();
        return;
    }
    TBitmap image, mask;
    ReadIco(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), image, mask);
    image_.TakeImage(image);
    mask_.TakeImage(mask);
    bytes_ = Bytes;
}

void TIcon::SetImage(const TBitmap& Image, const TBitmap& Mask)
{
    std::vector<uint8_t> file = WriteIco(Image, Mask);
    LoadFromBytes(std::string(file.begin(), file.end()));
}

void TIcon::Draw(TCanvas& Canvas, int32_t X, int32_t Y) const
{
    StretchDraw(Canvas, Bounds(X, Y, Width(), Height()));
}

void TIcon::StretchDraw(TCanvas& Canvas, const TRect& R) const
{
    if (Empty()) return;
    // (destination AND mask) XOR image: the image where the mask is black, the
    // destination where it is white (the image is black there).
    // On a canvas of a larger scale, the icon as drawn for that scale when it has been.
    TCopyMode saved = Canvas.CopyMode();
    Canvas.SetCopyMode(SRCAND);
    Canvas.StretchDraw(R, &PictureForScale(mask_, Canvas.Scale()));
    Canvas.SetCopyMode(SRCINVERT);
    Canvas.StretchDraw(R, &PictureForScale(image_, Canvas.Scale()));
    Canvas.SetCopyMode(saved);
}

void TIcon::Assign(const TPersistent* Source)
{
    if (!Source) {
        LoadFromBytes({});
        return;
    }
    if (auto* i = dynamic_cast<const TIcon*>(Source)) {
        if (i == this) return;
        image_.Assign(&i->image_);
        mask_.Assign(&i->mask_);
        bytes_ = i->bytes_;
        return;
    }
    TPersistent::Assign(Source);
}
