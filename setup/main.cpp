// tessaly-setup: the self-contained installer of Tessaly v1.1.
#include "platform/vcl/qt/QtBackend.h"
#include "setup/Unit1.h"

int main()
{
    // Its windows are shown through Qt.
    UseQtWidgetSet();
    return RunInstaller();
}
