// Publishing the properties that TControl and TWinControl implement, by name, in the
// order a class lists them. Every control class publishes its own selection of them
// (TControl itself publishes only its bounds), so each stored form offers exactly the
// properties its class has:
//
//   PUBLISHED_PROPERTIES(TLabel, TCustomLabel) {
//       PublishInherited(P, {"Align", "Color", "Enabled", "Font", "Visible", "OnClick"});
//   }
//
// The entries carry the usual defaults (Visible and Enabled true, ParentFont true; Font
// stored unless ParentFont, Color unless ParentColor, ShowHint unless ParentShowHint); a
// class with other defaults declares the entry again after this call.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/classes/filer/Published.h"
#include "platform/vcl/Controls.h"

// Name tables for Align and DragMode values, defined outside this header and shared by every
// control class that publishes these properties.
extern const TIdentTable AlignIdents;
extern const TIdentTable DragModeIdents;

// An event that is a closure field of a base class.
template <class T, class E, class C>
void PublishEventField(TPropTableBuilder<T>& P, const char* Name, E C::*Field)
{
    // The getter and setter reach the field through the member pointer, so one helper serves any T
    // derived from the class that declares the event.
    P.Event(Name, [Field](const T& o) -> const E& { return o.*Field; }, [Field](T& o, const E& v) { o.*Field = v; });
}

template <class T>
void PublishInherited(TPropTableBuilder<T>& P, std::initializer_list<std::string_view> Names)
{
    // Every setter below is a TControl member and every Stored callback casts to TControl, so T
    // must derive from TControl.
    static_assert(std::is_base_of_v<TControl, T>);
    // Entries are added in the order of Names, which becomes the order of the class's property
    // table.
    for (std::string_view n : Names) {
        if (n == "Align") {
            P.Enum("Align", [](const T& o) { return o.Align(); }, &TControl::SetAlign, AlignIdents).Default(alNone);
        } else if (n == "Color") {
            // Color is stored only when the control does not take its parent's colour.
            P.Color("Color", [](const T& o) { return o.Color(); }, &TControl::SetColor).Stored([](const TPersistent& o) {
                return !static_cast<const TControl&>(o).ParentColor();
            });
        } else if (n == "Cursor") {
            P.IdentInt("Cursor", "TCursor", [](const T& o) { return o.Cursor(); }, &TControl::SetCursor).Default(crDefault);
        } else if (n == "DragCursor") {
            P.IdentInt("DragCursor", "TCursor", [](const T& o) { return o.DragCursor(); }, &TControl::SetDragCursor)
                .Default(crDrag);
        } else if (n == "DragMode") {
            P.Enum("DragMode", [](const T& o) { return o.DragMode(); }, &TControl::SetDragMode, DragModeIdents)
                .Default(dmManual);
        } else if (n == "Enabled") {
            P.Bool("Enabled", [](const T& o) { return o.Enabled(); }, &TControl::SetEnabled).Default(true);
        } else if (n == "Font") {
            // Font is published with a getter only, so reading a form changes the existing font
            // object rather than replacing it. It is stored only when ParentFont is false.
            P.Object("Font", [](const T& o) { return o.Font(); }).Stored([](const TPersistent& o) {
                return !static_cast<const TControl&>(o).ParentFont();
            });
        } else if (n == "Hint") {
            P.String("Hint", [](const T& o) { return o.Hint(); }, &TControl::SetHint).Default("");
        } else if (n == "ParentColor") {
            P.Bool("ParentColor", [](const T& o) { return o.ParentColor(); }, &TControl::SetParentColor).Default(false);
        } else if (n == "ParentFont") {
            P.Bool("ParentFont", [](const T& o) { return o.ParentFont(); }, &TControl::SetParentFont).Default(true);
        } else if (n == "ParentShowHint") {
            P.Bool("ParentShowHint", [](const T& o) { return o.ParentShowHint(); }, &TControl::SetParentShowHint)
                .Default(true);
        } else if (n == "PopupMenu") {
            // PopupMenu is published without a default.
            P.Component("PopupMenu", [](const T& o) { return o.PopupMenu(); }, &TControl::SetPopupMenu);
        } else if (n == "ShowHint") {
            // ShowHint has no fixed default; it is stored exactly when the control does not follow
            // its parent's ShowHint.
            P.Bool("ShowHint", [](const T& o) { return o.ShowHint(); }, &TControl::SetShowHint)
                .Stored([](const TPersistent& o) { return !static_cast<const TControl&>(o).ParentShowHint(); });
        } else if (n == "Visible") {
            P.Bool("Visible", [](const T& o) { return o.Visible(); }, &TControl::SetVisible).Default(true);
        } else if (n == "OnClick") {
            PublishEventField(P, "OnClick", &TControl::OnClick);
        } else if (n == "OnDblClick") {
            PublishEventField(P, "OnDblClick", &TControl::OnDblClick);
        } else if (n == "OnDragDrop") {
            PublishEventField(P, "OnDragDrop", &TControl::OnDragDrop);
        } else if (n == "OnDragOver") {
            PublishEventField(P, "OnDragOver", &TControl::OnDragOver);
        } else if (n == "OnEndDrag") {
            PublishEventField(P, "OnEndDrag", &TControl::OnEndDrag);
        } else if (n == "OnMouseDown") {
            PublishEventField(P, "OnMouseDown", &TControl::OnMouseDown);
        } else if (n == "OnMouseMove") {
            PublishEventField(P, "OnMouseMove", &TControl::OnMouseMove);
        } else if (n == "OnMouseUp") {
            PublishEventField(P, "OnMouseUp", &TControl::OnMouseUp);
        } else if (n == "OnStartDrag") {
            PublishEventField(P, "OnStartDrag", &TControl::OnStartDrag);
        } else if constexpr (std::is_base_of_v<TWinControl, T>) {
            if (n == "TabOrder") {
                // A TabOrder of -1 is the default and is left out of stored forms.
                P.Int("TabOrder", [](const T& o) { return o.TabOrder(); }, &TWinControl::SetTabOrder).Default(-1);
            } else if (n == "TabStop") {
                P.Bool("TabStop", [](const T& o) { return o.TabStop(); }, &TWinControl::SetTabStop).Default(false);
            } else if (n == "OnEnter") {
                PublishEventField(P, "OnEnter", &TWinControl::OnEnter);
            } else if (n == "OnExit") {
                PublishEventField(P, "OnExit", &TWinControl::OnExit);
            } else if (n == "OnKeyDown") {
                PublishEventField(P, "OnKeyDown", &TWinControl::OnKeyDown);
            } else if (n == "OnKeyPress") {
                PublishEventField(P, "OnKeyPress", &TWinControl::OnKeyPress);
            } else {
                // A misspelt or unsupported name raises std::logic_error while the property table
                // is being built, instead of being silently skipped.
                throw std::logic_error("PublishInherited: no property " + std::string(n));
            }
        } else {
            // This branch is reached by an unknown name on a graphic control, and also by a
            // windowed-only name such as TabStop on one.
            throw std::logic_error("PublishInherited: no property " + std::string(n));
        }
    }
}

// The mouse and drag events every visible control class publishes.
#define PALLIMER_MOUSE_EVENTS                                                                               \
    "OnClick", "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnMouseDown", "OnMouseMove", "OnMouseUp", \
        "OnStartDrag"
