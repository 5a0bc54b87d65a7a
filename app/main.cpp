// kelmarind: the hexapod's virtual model coupled with the real machine.

#include <optional>

#include <QApplication>

#include "app/commandlineoptions.h"
#include "app/kelmarindapp.h"
#include "app/workingfolder.h"
#include "config/folderlock.h"

int main(int argc, char** argv)
{
    // First, so a signal at any moment ends the program in order.
    CKelmarindApp::InstallSignalHandlers();

    // Before the application object, which needs a display.
    workingFolderChoice choice;
    if (const std::optional<int> status = AnswerCommandLine(argc, argv, choice))
        return *status;

    // The main view and the stereo views share one set of display lists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Desktops find the entry and icon by this name (the package installs them).
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kelmarind.Kelmarind"));

    // Before the application, so it is held until the store's last write.
    CFolderLock folderLock;
    CKelmarindApp app;
    if (choice.kind == workingFolderChoice::Kind::Folder && !EnterFolder(choice.folder))
        return 1;
    if (choice.kind == workingFolderChoice::Kind::Desktop
        && !EnterDesktopFolder(DesktopWorkingFolder(),
                               FindDemoFolder(QCoreApplication::applicationDirPath().toStdString())))
        return 1;
    if (!LockWorkingFolder(folderLock))
        return 1;
    if (!app.InitInstance())
        return 1;
    return app.Run();
}
