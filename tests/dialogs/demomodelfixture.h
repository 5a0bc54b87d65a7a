#pragma once

#include <gtest/gtest.h>

#include <optional>

#include <QLineEdit>
#include <QWidget>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "support/fakesound.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/servo.h"
#include "qtapp.h"
#include "sceneobjects/openglobject.h"

// The demo hexapod's model (platform, six servos and their scene objects)
// read from the example configuration, which is never written back, and the
// motion core the dialogs go through, as in the program (a fixture may make
// its own, with an output, in its place); fake message boxes and sounds.
// Whatever objects a test adds are deleted after it.
class CDemoModelTest : public ::testing::Test {
protected:
    // The dialogs of a test are built before SetUp, after the core.
    explicit CDemoModelTest(bool bWithCore = true)
    {
        TheQtApp();
        if (bWithCore)
            m_motionCore.emplace();
    }

    void SetUp() override
    {
        SetSound(&m_sound);
        m_ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
        ASSERT_TRUE(m_ini.ReadFile());
        m_ini.SetFileName("");
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
    }

    void TearDown() override
    {
        DestroyHexapod();
        while (!theObjects.empty())
            delete theObjects.back();
        SetSound(nullptr);
    }

    // The control numbered nId of a dialog.
    template <typename T = QWidget>
    static T* Control(QWidget& dialog, int nId)
    {
        return dialog.findChild<T*>(QStringLiteral("ctl%1").arg(nId));
    }
    static void Type(QWidget& dialog, int nId, const char* text)
    {
        Control<QLineEdit>(dialog, nId)->setText(QString::fromUtf8(text));
    }
    static std::string Text(QWidget& dialog, int nId)
    {
        return Control<QLineEdit>(dialog, nId)->text().toStdString();
    }

    CFakeMessageBox m_box;
    CFakeSound m_sound;
    CIniFile m_ini;
    std::optional<CMotionCore> m_motionCore;
};
