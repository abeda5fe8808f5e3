/*
 * Holds the single accessibility observer that NotifyAccessibility calls, the helpers that read
 * '&' accelerators in captions, and TControl::GetAccessibleInfo, which picks a role, name and
 * value for a control by testing its class in a fixed order. Names come from captions with
 * accelerators stripped, from the label whose FocusControl is the control, or from hints, mostly
 * trimmed of surrounding whitespace; the description is always the trimmed hint.
 */
#include "platform/vcl/Accessibility.h"

#include <cctype>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FileCtrl.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Gauges.h"
#include "platform/vcl/StdCtrls.h"

namespace accessibility_detail {
TAccessibilityObserver* observer = nullptr;
}

TAccessibilityObserver* SetAccessibilityObserver(TAccessibilityObserver* Observer)
{
    // Swaps and returns the old pointer, so a caller can restore it after installing its own.
    TAccessibilityObserver* old = accessibility_detail::observer;
    accessibility_detail::observer = Observer;
    return old;
}

std::string StripAccelerator(const std::string& Caption)
{
    std::string out;
    out.reserve(Caption.size());
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '&') {
            // A doubled '&' gives one '&' and both are consumed; a single '&' is dropped and the
            // next character kept; a trailing '&' yields nothing. Example: "Save && &Exit" becomes
            // "Save & Exit".
            if (i + 1 < Caption.size() && Caption[i + 1] == '&') out.push_back('&');
            ++i;
            if (i < Caption.size() && Caption[i] != '&') out.push_back(Caption[i]);
            continue;
        }
        out.push_back(Caption[i]);
    }
    return out;
}

char AcceleratorOf(const std::string& Caption)
{
    // The bound i + 1 < size ignores a trailing '&'. Example: "&&a&b" skips the escaped pair and
    // returns 'B'.
    for (size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&') continue;
        if (Caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::toupper(static_cast<unsigned char>(Caption[i + 1])));
    }
    return 0;
}

TControl* LabelFor(const TWinControl* Control)
{
    // Labels are owned by the form (a stored form) or by whatever built the dialog; both
    // are found from the form's components.
    TCustomForm* form = Control ? Control->ParentForm() : nullptr;
    if (!form) return nullptr;
    // Linear in the form's component count; when several labels point at the same control, the
    // first found wins.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* l = dynamic_cast<TCustomLabel*>(form->Components(i)); l && l->FocusControl() == Control) return l;
    return nullptr;
}

namespace {

std::string Trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string CaptionName(const TControl* C) { return Trimmed(StripAccelerator(C->Caption())); }

// An input control's name: the label that names it, else its hint.
std::string InputName(const TWinControl* C)
{
    if (TControl* l = LabelFor(C)) {
        // LabelFor returns only TCustomLabel objects, so this downcast holds.
        auto* label = static_cast<TCustomLabel*>(l);
        return Trimmed(label->ShowAccelChar() ? StripAccelerator(label->Caption()) : label->Caption());
    }
    return Trimmed(C->Hint());
}

}  // namespace

void TControl::GetAccessibleInfo(TAccessibleInfo& Info) const
{
    // Resetting first keeps values of a previous call, such as a value range, out of the result.
    Info = TAccessibleInfo{};
    Info.Description = Trimmed(Hint());
    // The first matching branch decides the role, so specific classes are tested before the
    // TWinControl branch that takes every remaining windowed control.
    if (auto* f = dynamic_cast<const TCustomForm*>(this)) {
        Info.Role = f->Modal() ? TAccessibleRole::Dialog : TAccessibleRole::Window;
        // A form's caption is used as is, neither stripped of accelerators nor trimmed.
        Info.Name = Caption();
    } else if (auto* l = dynamic_cast<const TCustomLabel*>(this)) {
        Info.Role = TAccessibleRole::StaticText;
        // A label's name is stripped only when it shows accelerators, and is not trimmed.
        Info.Name = l->ShowAccelChar() ? StripAccelerator(l->Caption()) : l->Caption();
    } else if (auto* p = dynamic_cast<const TProgressBar*>(this)) {
        Info.Role = TAccessibleRole::ProgressBar;
        Info.Name = Trimmed(Hint());
        Info.HasValue = true;
        Info.Value = p->Position();
        Info.Minimum = p->Min();
        Info.Maximum = p->Max();
    } else if (auto* g = dynamic_cast<const TGauge*>(this)) {
        Info.Role = TAccessibleRole::ProgressBar;
        Info.Name = Trimmed(Hint());
        Info.HasValue = true;
        Info.Value = g->Progress();
        Info.Minimum = g->MinValue();
        Info.Maximum = g->MaxValue();
    } else if (dynamic_cast<const TBevel*>(this)) {
        Info.Role = TAccessibleRole::None;
    } else if (dynamic_cast<const TImage*>(this)) {
        Info.Role = TAccessibleRole::Graphic;
        Info.Name = Trimmed(Hint());
    } else if (dynamic_cast<const TGroupBox*>(this) || dynamic_cast<const TPanel*>(this)) {
        Info.Role = TAccessibleRole::Grouping;
        Info.Name = CaptionName(this);
    } else if (dynamic_cast<const TSpeedButton*>(this) || dynamic_cast<const TButton*>(this)) {
        Info.Role = TAccessibleRole::PushButton;
        Info.Name = CaptionName(this);
    } else if (dynamic_cast<const TCheckBox*>(this)) {
        Info.Role = TAccessibleRole::CheckBox;
        Info.Name = CaptionName(this);
    } else if (auto* m = dynamic_cast<const TMemo*>(this)) {
        Info.Role = TAccessibleRole::Memo;
        Info.Name = InputName(m);
    } else if (auto* e = dynamic_cast<const TCustomEdit*>(this)) {
        Info.Role = TAccessibleRole::Edit;
        Info.Name = InputName(e);
        // Without a label the edit is what its dialog asks for ("New directory...").
        if (Info.Name.empty())
            if (TCustomForm* form = e->ParentForm()) {
                // Trailing dots are dropped and the title trimmed again, since removing them may
                // leave a space: "Open directory ..." gives "Open directory".
                std::string title = Trimmed(form->Caption());
                while (!title.empty() && title.back() == '.') title.pop_back();
                Info.Name = Trimmed(title);
            }
    } else if (auto* d = dynamic_cast<const TDirectoryListBox*>(this)) {
        Info.Role = TAccessibleRole::List;
        Info.Name = InputName(d);
        if (Info.Name.empty()) Info.Name = d->Directory();
    } else if (auto* dc = dynamic_cast<const TDriveComboBox*>(this)) {
        Info.Role = TAccessibleRole::ComboBox;
        Info.Name = InputName(dc);
        if (Info.Name.empty()) Info.Name = "Drive";
    } else if (dynamic_cast<const TWinControl*>(this)) {
        // Windowed controls matched by no branch above get a role but no name.
        Info.Role = TAccessibleRole::Pane;
    } else {
        // A drawing control of another library: a text when it has a caption, a picture
        // when its hint names it; without either it is decoration and left out.
        Info.Name = CaptionName(this);
        Info.Role = TAccessibleRole::StaticText;
        if (Info.Name.empty()) {
            Info.Name = Trimmed(Hint());
            Info.Role = Info.Name.empty() ? TAccessibleRole::None : TAccessibleRole::Graphic;
        }
    }
}
