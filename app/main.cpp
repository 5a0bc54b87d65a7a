// kelmarind: the hexapod's virtual model coupled with the real machine.

#include <QApplication>

#include "app/kelmarindapp.h"

int main(int argc, char** argv)
{
    // First, so a signal at any moment ends the program in order.
    CKelmarindApp::InstallSignalHandlers();

    // The main view and the stereo views share one set of display lists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);

    CKelmarindApp app;
    if (!app.InitInstance())
        return 1;
    return QApplication::exec();
}
