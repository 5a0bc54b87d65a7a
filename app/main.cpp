// kelmarind: the hexapod's virtual model coupled with the real machine.

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>

#include "app/kelmarindapp.h"
#include "app/workingfolder.h"
#include "config/folderlock.h"

int main(int argc, char** argv)
{
    // First, so a signal at any moment ends the program in order.
    CKelmarindApp::InstallSignalHandlers();

    // The main view and the stereo views share one set of display lists.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // Desktops find the entry and icon by this name (the package installs them).
    QGuiApplication::setDesktopFileName(QStringLiteral("de.kelmarind.Kelmarind"));

    // What is left after Qt took its own options decides the working folder.
    const workingFolderChoice choice = ChooseWorkingFolder(std::vector<std::string>(argv + 1, argv + argc));
    if (choice.kind == workingFolderChoice::Kind::Help) {
        std::fputs(kWorkingFolderUsage, stdout);
        return 0;
    }
    if (choice.kind == workingFolderChoice::Kind::Error) {
        std::fprintf(stderr, "kelmarind: %s\n\n%s", choice.error.c_str(), kWorkingFolderUsage);
        return 2;
    }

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
