/*
 * Holds the current widget set and its factory as globals behind accessors, and hands
 * window-system messages to controls, passing any exception to the application's handler.
 */
#include "platform/vcl/WidgetSet.h"

#include <stdexcept>

namespace {
TWidgetSet* current = nullptr;
TWidgetSetFactory factory = nullptr;
}

TWidgetSet* WidgetSet() { return current; }

void SetWidgetSet(TWidgetSet* Set) { current = Set; }

void SetWidgetSetFactory(TWidgetSetFactory Factory) { factory = Factory; }

TWidgetSetFactory WidgetSetFactory() { return factory; }

void DeliverMessage(TWinControl* Control, TMessage& Message)
{
    // No exception may cross the window system: it goes to the application instead.
    try {
        Control->WndProc(Message);
    } catch (const std::exception& e) {
        HandleControlException(e);
    } catch (...) {
        // Exceptions not derived from std::exception are reported with a fixed message.
        HandleControlException(std::runtime_error("Unknown exception"));
    }
}
