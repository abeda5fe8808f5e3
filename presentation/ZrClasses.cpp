/*
 * Double-buffers a graphic control. An offscreen bitmap is kept at the control's size and device
 * scale, so copying from it is 1:1. Paint copies only the clip rectangle from the buffer.
 * DrawBuffer draws the whole buffer at the origin. Both first make the buffer match the current
 * size and scale.
 */
#include "presentation/ZrClasses.h"

#include "platform/classes/filer/Published.h"

PUBLISHED_PROPERTIES(TZrGraphicControl, TGraphicControl) {}

TZrGraphicControl::TZrGraphicControl(TComponent* AOwner) : TGraphicControl(AOwner), buffer_(std::make_unique<TBitmap>())
{
}

TZrGraphicControl::~TZrGraphicControl() = default;

void TZrGraphicControl::Paint()
{
    // UpdateBuffer repeats this check itself, so this test only avoids the call when nothing
    // changed.
    if (buffer_->Width() != Width() || buffer_->Height() != Height() || buffer_->Scale() != DeviceScale())
        UpdateBuffer();
    TCanvas& c = *Canvas();
    TRect r = c.ClipRect();
    // The copy mode is set to SRCCOPY so that pixels pass unchanged, then restored so the canvas
    // is left as it was.
    TCopyMode saved = c.CopyMode();
    c.SetCopyMode(SRCCOPY);
    c.CopyRect(r, buffer_->Canvas(), r);
    c.SetCopyMode(saved);
}

void TZrGraphicControl::DrawBuffer()
{
    UpdateBuffer();
    TCopyMode saved = Canvas()->CopyMode();
    Canvas()->SetCopyMode(SRCCOPY);
    Canvas()->Draw(0, 0, buffer_.get());
    Canvas()->SetCopyMode(saved);
}

void TZrGraphicControl::UpdateBuffer()
{
    // The buffer has the scale of the surface it is copied to, so a copy is 1:1.
    const int scale = DeviceScale();
    if (buffer_->Width() != Width() || buffer_->Height() != Height() || buffer_->Scale() != scale) {
        // A fresh bitmap replaces the old one rather than resizing it, so anything drawn before a
        // size or scale change is dropped.
        buffer_ = std::make_unique<TBitmap>();
        buffer_->SetScale(scale);
        buffer_->SetSize(Width(), Height());
    }
}
