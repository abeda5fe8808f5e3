// The order in which the drawing components' properties are streamed: what the bases
// publish (the component's Tag, a control's bounds), then the class's own list, where a
// base's property declared again takes its place in that list, then what the class
// offers of its bases' properties.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/classes/filer/Published.h"
#include "presentation/ArtLabel.h"
#include "presentation/Backgnd.h"
#include "presentation/Gradient.h"
#include "presentation/Nyanimat.h"

namespace {

std::vector<std::string> NamesOf(const TPersistent& p)
{
    std::vector<std::string> names;
    for (const TPropInfo* i : PropTableOf(p).Props()) names.push_back(i->Name);
    return names;
}

using V = std::vector<std::string>;
const V kMouseEvents = {"OnClick",     "OnDblClick",  "OnDragDrop", "OnDragOver", "OnEndDrag",
                        "OnMouseDown", "OnMouseMove", "OnMouseUp",  "OnStartDrag"};

V Concat(std::initializer_list<V> parts)
{
    V all;
    for (const V& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(StreamingOrder, DrawingComponentsStreamTheirOwnPropertiesInTheirOwnOrder)
{
    TnyAnimated animated(nullptr);
    TArtLabel label(nullptr);
    TBackground background(nullptr);
    TGradient gradient;
    struct Case {
        const char* name;
        const TPersistent& object;
        V expected;
    } cases[] = {
        {"animation", animated,
         {"Tag", "Left", "Top", "Interval", "FrameCount", "Frame", "BitMap", "Play", "Reverse", "Loop", "TransparentColor",
          "Height", "Width", "OnChangeFrame", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown", "OnMouseMove",
          "OnMouseUp", "Visible"}},
        {"art label", label,
         Concat({{"Tag", "Left", "Top", "Width", "Height", "ArtStyle", "Caption", "Font", "Transparent", "Color", "Bitmap",
                  "ShadowColor", "OutlineColor", "AutoSize", "ShadowLength", "Gradient", "TextAlign", "Align",
                  "ParentFont", "ParentShowHint", "ShowHint", "Visible"},
                 kMouseEvents})},
        {"background", background,
         Concat({{"Tag", "Left", "Top", "Width", "Height", "BackObj", "Align", "Visible", "DragCursor", "DragMode", "Enabled",
                  "PopupMenu", "ShowHint"},
                 kMouseEvents})},
        {"background description", *background.BackObj(), {"Gradient", "Picture", "BackStyle", "Color", "OnChange"}},
        {"gradient", gradient,
         {"GradientStyle", "LineSize", "Color1", "Color2", "Color3", "Color4", "Color5", "ColorCount", "LineDirection",
          "OnDrawRect", "OnChange"}},
    };
    for (const Case& c : cases) {
        V names = NamesOf(c.object);
        // The component's design position (Left and Top of a non-visual one) comes last
        // when it is there; it is not part of a class's list.
        while (names.size() > c.expected.size() && (names.back() == "Left" || names.back() == "Top")) names.pop_back();
        EXPECT_EQ(names, c.expected) << c.name;
    }
}

}  // namespace
