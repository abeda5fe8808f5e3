// Internal to platform/vcl/qt: what the desktop's accessibility service (AT-SPI through
// Qt) sees of the library's windows. Qt finds interfaces for Qt objects only; this adds
// the controls the library draws itself (labels, bars, gauges, pictures), gives the
// surface windows their roles (dialog, window, grouping, progress bar), names the native
// inputs after their labels and the application after its title, and forwards the
// library's change notifications as accessibility events while a client listens.
#pragma once

namespace qtbridge {

// Once the QApplication exists (Qt's own widget factory must be installed first, so
// that ours is asked before it).
void InstallAccessibility();
// Before the QApplication goes.
void RemoveAccessibility();

}  // namespace qtbridge
