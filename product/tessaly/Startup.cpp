/*
 * Starts the program in one of two ways, each ending in the Qt event loop. One loads the engine
 * from the program's folder and opens the main window; the other opens a single help file on its
 * own. Load failures are reported in a message box, and 1 is returned without entering the loop.
 */
#include "product/tessaly/Startup.h"

#include <QApplication>
#include <QMessageBox>

#include "product/tessaly/Engine.h"
#include "product/tessaly/HelpWindow.h"
#include "product/tessaly/MainWindow.h"

namespace tessaly {

std::unique_ptr<Engine> LoadEngineOrExplain(const std::string& dir, QWidget* parent)
{
    std::string message;
    // Load fills message with the reason when it returns null.
    std::unique_ptr<Engine> engine = Engine::Load(dir + "/" + kEngineFileName, kBuiltEngine, message);
    if (!engine) QMessageBox::critical(parent, QObject::tr("Tessaly v1.1"), QString::fromStdString(message));
    return engine;
}

int RunTessaly(const std::string& dir)
{
    std::unique_ptr<Engine> engine = LoadEngineOrExplain(dir, nullptr);
    if (!engine) return 1;
    // The window keeps a reference to the engine. The engine is declared first, so it is destroyed
    // after the window.
    MainWindow w(*engine, dir + "/tessaly.hlp");
    w.show();
    return QApplication::exec();
}

int RunHelpViewer(const std::string& file)
{
    // The help window frees itself on closing, and exec returns once the last window has closed.
    if (!OpenHelpFile(file, nullptr)) return 1;
    return QApplication::exec();
}

}  // namespace tessaly
