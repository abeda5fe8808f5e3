// What assistive technology (a screen reader) is told about the controls, and how the
// window system learns that it changed.
//
// The controls describe themselves (TControl::GetAccessibleInfo): a role, a name and,
// for bars and gauges, a value in a range. The window system's backend presents the
// descriptions to the desktop's accessibility service and installs an observer to hear of
// changes. Without an observer a notification is one test of a null pointer, so a
// program that nobody reads costs nothing extra.
#pragma once

#include <cstdint>
#include <string>

class TControl;
class TWinControl;

enum class TAccessibleRole : uint8_t {
    None,         // not presented (a bevel, a decorative background)
    Window,
    Dialog,       // a form shown modally
    Pane,         // a container without a name of its own (a notebook and its pages)
    Grouping,     // a group box or a panel, named by its caption
    StaticText,
    ProgressBar,  // with a value
    Graphic,      // a picture or an animation
    PushButton,
    CheckBox,
    Edit,         // one line
    Memo,         // several lines
    List,
    ComboBox,
};

struct TAccessibleInfo {
    TAccessibleRole Role = TAccessibleRole::None;
    std::string Name;
    std::string Description;
    bool HasValue = false;
    int32_t Value = 0, Minimum = 0, Maximum = 0;
};

// The caption as it is read: the accelerator's '&' dropped, "&&" read as one '&'.
std::string StripAccelerator(const std::string& Caption);
// The accelerator letter of a caption (upper case), or 0.
char AcceleratorOf(const std::string& Caption);
// The label on the control's form whose FocusControl is the control, or null.
TControl* LabelFor(const TWinControl* Control);

enum class TAccessibleChange : uint8_t {
    Value,      // a bar's or gauge's position or range
    Name,       // the caption
    Shown,
    Hidden,
    State,      // enabled or disabled
    Destroyed,  // the control is going: nothing of it may be used any more
};

class TAccessibilityObserver {
public:
    virtual ~TAccessibilityObserver() = default;
    virtual void ControlChanged(TControl* Control, TAccessibleChange Change) = 0;
};

// One observer at a time (null removes it); returns the previous one.
TAccessibilityObserver* SetAccessibilityObserver(TAccessibilityObserver* Observer);

namespace accessibility_detail {
extern TAccessibilityObserver* observer;
}

inline void NotifyAccessibility(TControl* Control, TAccessibleChange Change)
{
    if (accessibility_detail::observer) accessibility_detail::observer->ControlChanged(Control, Change);
}
