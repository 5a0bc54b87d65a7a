#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include "app/kelmarindapp.h"
#include "app/mainframe.h"
#include "fakemessagebox.h"
#include "support/fakesound.h"
#include "qtapp.h"
#include "support/waituntil.h"
#include "tempdir.h"
#include "support/inisection.h"

// The application in a fresh working folder, with fake message boxes and
// sounds. The test's working directory is the folder while the test runs.
class CAppFixture : public ::testing::Test {
protected:
    CAppFixture() : m_oldDir(std::filesystem::current_path())
    {
        TheQtApp();
        std::filesystem::current_path(m_dir.Path());
    }

    ~CAppFixture() override
    {
        m_app.reset();
        std::filesystem::current_path(m_oldDir);
    }

    // The demo hexapod: configuration and geometry. Without its section
    // "limits" unless asked for: most tests count the batches a move sends,
    // and the speed limits would add the steps of a ramp.
    void CopyDemo(bool bLimits = false)
    {
        const std::filesystem::path examples = KELMARIND_EXAMPLES_DIR;
        std::filesystem::copy_file(examples / "Kelmarind.ini", m_dir.Path() / "Kelmarind.ini");
        std::filesystem::copy(examples / "Geometrie", m_dir.Path() / "Geometrie");
        if (!bLimits)
            WriteTextFile(Ini(), WithoutSection(ReadTextFile(Ini()), "limits"));
    }

    bool Start()
    {
        m_app = std::make_unique<CKelmarindApp>(&m_box, &m_sound);
        return m_app->InitInstance();
    }

    // Closes the window as the user would and ends the application.
    void Stop()
    {
        m_app->CloseMainWindow();
        m_app.reset();
    }

    CMainFrame& Frame() { return *m_app->MainFrame(); }
    std::string Ini() const { return m_dir.File("Kelmarind.ini"); }

    CTempDir m_dir;
    std::filesystem::path m_oldDir;
    CFakeMessageBox m_box;
    CFakeSound m_sound;
    std::unique_ptr<CKelmarindApp> m_app;
};
