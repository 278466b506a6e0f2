// The program's main block: the application, its one window, the event loop.
#include "engine/MainForm.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    TMainForm form(QCoreApplication::applicationFilePath(), arguments);
    form.show();
    form.activateWindow(); // the run starts at the first activation, also without a window manager
    app.exec();
    // The window closed by its close box after the run; every other way out
    // ends the process with its own code before this point.
    return 0;
}
