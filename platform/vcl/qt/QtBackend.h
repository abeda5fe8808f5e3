// The window system on Qt 6 Widgets (library pallimer_vcl_qt). A program that shows
// windows installs it before Application->Initialize; the window layer's core links no
// window system of its own. Names no Qt type.
#pragma once

class TWidgetSet;

// Starts Qt (a QApplication unless one exists) and returns its window system.
TWidgetSet* CreateQtWidgetSet();
// Makes Application->Initialize start the Qt window system.
void UseQtWidgetSet();
