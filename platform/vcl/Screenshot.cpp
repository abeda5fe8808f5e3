/*
 * Produces bitmaps of single forms and of the whole screen. GrabForm takes a form's client
 * picture, from its window when one exists and otherwise by having the form paint itself, and can
 * draw a window frame around it at the same scale. ComposeScreen fills a screen-sized bitmap with
 * the desktop color at the largest scale of any visible form. It then pastes each visible form's
 * framed picture at the form's position in Screen->WindowOrder() sequence, so later forms cover
 * earlier ones.
 */
#include "platform/vcl/Screenshot.h"

#include <algorithm>

#include "platform/vcl/DrawUtils.h"
#include "platform/vcl/WidgetSet.h"

namespace {

void ClientImage(TCustomForm* Form, TBitmap& Out)
{
    // With a window, the window system's picture is used, children included and at the window's
    // scale; without one, the form paints itself at its client size.
    if (Form->HandleAllocated()) {
        Form->Handle()->Grab(Out);
        return;
    }
    Out.SetSize(Form->ClientWidth(), Form->ClientHeight());
    Form->PaintTo(*Out.Canvas(), 0, 0);
}

void DrawFrame(TCustomForm* Form, TCanvas& Canvas, int32_t X, int32_t Y)
{
    TRect f = Form->FrameMetrics();
    TBorderIcons icons = Form->BorderIcons();
    bool sys = icons & BorderIcon(biSystemMenu);
    bool sizeable = Form->BorderStyle() == bsSizeable || Form->BorderStyle() == bsSizeToolWin;
    DrawWindowFrame(Canvas, Bounds(X, Y, Form->Width(), Form->Height()), f, Form->Caption(), Form->Active(), sys,
                    sys && (icons & BorderIcon(biMinimize)) && Form->BorderStyle() != bsDialog,
                    sys && (icons & BorderIcon(biMaximize)) && sizeable);
}

}  // namespace

void GrabForm(TCustomForm* Form, TBitmap& Out, bool WithFrame)
{
    TBitmap client;
    ClientImage(Form, client);
    // Without a frame f is all zeros, so Out is exactly the client size and the client is drawn at
    // 0,0.
    TRect f = WithFrame ? Form->FrameMetrics() : TRect{};
    // At the scale of the window's picture, the frame drawn at that scale too.
    Out.SetSize(0, 0);
    Out.SetScale(client.Scale());
    Out.SetSize(client.Width() + f.Left + f.Right, client.Height() + f.Top + f.Bottom);
    if (WithFrame) DrawFrame(Form, *Out.Canvas(), 0, 0);
    Out.Canvas()->SetCopyMode(SRCCOPY);
    Out.Canvas()->Draw(f.Left, f.Top, &client);
}

void ComposeScreen(TBitmap& Out, TColor Desktop)
{
    // Starting at 1 keeps the scale at least 1 when no form is visible; visible forms at scales 1
    // and 2 give 2.
    int scale = 1;
    for (TCustomForm* form : Screen->WindowOrder())
        if (form->Visible()) scale = std::max(scale, form->SurfaceScale());
    Out.SetSize(0, 0);
    Out.SetScale(scale);
    Out.SetSize(Screen->Width(), Screen->Height());
    Out.Canvas()->Brush()->SetColor(Desktop);
    Out.Canvas()->FillRect(Rect(0, 0, Out.Width(), Out.Height()));
    for (TCustomForm* form : Screen->WindowOrder()) {
        if (!form->Visible()) continue;
        TBitmap image;
        GrabForm(form, image, true);
        Out.Canvas()->SetCopyMode(SRCCOPY);
        Out.Canvas()->Draw(form->Left(), form->Top(), &image);
    }
}
