/*
 * Shows one frame at a time from a bitmap strip laid out left to right, and can step through the
 * frames on a timer. The published properties map onto setters. SetPlay and SetInterval create or
 * free a timer owned by the control. Each tick moves the frame through SetFrame, which wraps the
 * index, fires OnChangeFrame and repaints. Paint copies the frame's slice of the strip, and can
 * swap the transparent colour for the control's own colour through a scratch bitmap.
 */
#include "presentation/Nyanimat.h"

#include "platform/classes/filer/ClassRegistry.h"
#include "platform/classes/filer/Published.h"
#include "platform/graphics/PictureVariants.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/PublishControl.h"

PUBLISHED_PROPERTIES(TnyAnimated, TGraphicControl)
{
    PUBLISH_INT(Interval);
    PUBLISH_INT(FrameCount, 1);
    PUBLISH_INT(Frame);
    P.Object("BitMap", [](const TnyAnimated& a) { return a.BitMap(); });
    PUBLISH_BOOL(Play);
    PUBLISH_BOOL(Reverse);
    PUBLISH_BOOL(Loop, true);
    // A negative TransparentColor, the default, makes Paint copy the slice directly without colour
    // replacement.
    P.Color("TransparentColor", PALLIMER_GETTER(TransparentColor), &TnyAnimated::SetTransparentColor).Default(-1);
    P.Int("Height", PALLIMER_GETTER(Height), &TnyAnimated::SetHeight).Default(30);
    P.Int("Width", PALLIMER_GETTER(Width), &TnyAnimated::SetWidth).Default(30);
    PUBLISH_EVENT(OnChangeFrame);
    PublishInherited(P, {"OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp", "Visible"});
}

REGISTER_CLASS(TnyAnimated);

// The bitmap starts empty, so Paint fills the control white until SetBitMap gives it a strip.
TnyAnimated::TnyAnimated(TComponent* AOwner) : TGraphicControl(AOwner), bitMap_(std::make_unique<TBitmap>())
{
    // It paints all of its area; it takes its parent's colour for transparent pixels.
    SetControlStyle(ControlStyle() | csOpaque);
    parentColor_ = true;
    SetBounds(0, 0, 30, 30);
}

TnyAnimated::~TnyAnimated() { StopTimer(); }

void TnyAnimated::SetBitMap(const TBitmap* v)
{
    bitMap_->Assign(v);
    // The control's height follows the strip's height, and an empty strip falls back to 30. The
    // width is left alone because it is also the width of one frame.
    SetHeight(bitMap_->Height() > 0 ? bitMap_->Height() : 30);
}

void TnyAnimated::SetFrame(int32_t v)
{
    // Any frame count below 1 counts as 1, so every index then wraps to frame 0 and the division
    // below never divides by zero.
    int32_t count = frameCount_ < 1 ? 1 : frameCount_;
    // Any negative value means the last frame rather than a remainder. With 4 frames, v = -1 gives
    // 3 and v = 5 gives 1.
    int32_t n = v < 0 ? count - 1 : v % count;
    // An unchanged frame fires no event and causes no repaint. With one frame, ticks keep frame 0
    // and OnChangeFrame never fires.
    if (n == frame_) return;
    frame_ = n;
    if (OnChangeFrame) OnChangeFrame(this);
    Invalidate();
}

void TnyAnimated::SetInterval(int32_t v)
{
    if (v == interval_) return;
    // The timer is rebuilt so that the new interval applies. A zero or negative interval leaves it
    // stopped while play_ stays true, so a later positive interval starts it again.
    StopTimer();
    interval_ = v;
    if (play_ && v > 0) StartTimer();
}

void TnyAnimated::SetPlay(bool v)
{
    if (v == play_) return;
    play_ = v;
    // Playing with no positive interval only sets the flag, and SetInterval starts the timer
    // later.
    if (!v) StopTimer();
    else if (interval_ > 0) StartTimer();
}

void TnyAnimated::SetTransparentColor(TColor v)
{
    if (v == transparentColor_) return;
    transparentColor_ = v;
    Invalidate();
}

void TnyAnimated::StartTimer()
{
    // Any earlier timer is freed first, so at most one timer ticks.
    StopTimer();
    timer_ = new TTimer(this);
    timer_->SetInterval(uint32_t(interval_));
    timer_->SetOnTimer([this](TObject*) { Tick(); });
}

void TnyAnimated::StopTimer()
{
    // Freeing the timer inside its own tick is safe: the tick touches nothing of the
    // timer after its handler returns.
    delete timer_;
    timer_ = nullptr;
}

void TnyAnimated::Tick()
{
    if (reverse_) {
        // Running backwards, frame 0 minus 1 wraps to the last frame through SetFrame's negative
        // case. With 4 frames the sequence is 2, 1, 0, 3 when looping.
        SetFrame(frame_ - 1);
        if (frame_ == 0 && !loop_) {
            // The field is cleared directly so that a later SetPlay(true) is not skipped by its
            // equality check.
            play_ = false;
            StopTimer();
        }
    } else {
        SetFrame(frame_ + 1);
        // Running forwards without looping stops on the last frame. With 4 frames it plays 0, 1,
        // 2, 3 and then stops.
        if (frame_ == frameCount_ - 1 && !loop_) {
            play_ = false;
            StopTimer();
        }
    }
}

void TnyAnimated::Paint()
{
    TCanvas& c = *Canvas();
    TRect d = Rect(0, 0, Width(), Height());
    if (bitMap_->Height() <= 0) {
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(clWhite);
        c.FillRect(d);
        return;
    }
    // The source slice is one control-width wide at the frame's offset. With Width 30 and frame 2,
    // it runs from x = 60 to x = 90.
    TRect s = Rect(Width() * frame_, 0, Width() * frame_ + Width(), Height());
    // The strip as drawn for the canvas's scale, when it has been.
    const TBitmap& strip = PictureForScale(*bitMap_, c.Scale());
    // BrushCopy puts the brush colour, Color(), wherever the slice has transparentColor_. The
    // result is built at the scratch bitmap's origin and then copied to the control.
    if (transparentColor_ >= 0) {
        TBitmap work;
        work.SetScale(c.Scale());
        work.SetSize(bitMap_->Width(), bitMap_->Height());
        TCanvas* w = work.Canvas();
        w->Brush()->SetStyle(bsSolid);
        w->Brush()->SetColor(Color());
        w->BrushCopy(d, &strip, s, transparentColor_);
        c.CopyRect(d, w, d);
    } else {
        c.CopyRect(d, strip.Canvas(), s);
    }
}
