#pragma once

#include <clocale>

#include <QApplication>

// The one QApplication of a test binary, created on first use. Widget and GL
// tests run under Xvfb (see the add_test lines).
inline QApplication& TheQtApp()
{
    static QApplication* app = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        static int argc = 1;
        static char name[] = "kelmarind-tests";
        static char* argv[] = {name, nullptr};
        QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        auto* created = new QApplication(argc, argv);
        // QApplication takes the locale from the environment; the tests keep
        // the German one that testmain pinned, so decimal commas still show.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        return created;
    }();
    return *app;
}
