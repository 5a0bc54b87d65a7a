#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include "app/namedwindows.h"
#include "appfixture.h"
#include "config/inifile.h"
#include "dialogs/aboutdlg.h"
#include "link/serialcom.h"
#include "model/plattform.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

using AppStart = CAppFixture;

}  // namespace

TEST_F(AppStart, WithoutConfigurationTellsOnceRunsOnDefaultsAndWritesANewFile)
{
    ASSERT_FALSE(std::filesystem::exists(Ini()));
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_box.Count(), 1u);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_EQ(Frame().windowTitle(), "Kelmarind");
    EXPECT_FALSE(Frame().windowIcon().isNull());
    EXPECT_FALSE(m_app->m_serialCom.IsOpen());
    EXPECT_EQ(thePlattform, nullptr);

    Stop();
    EXPECT_EQ(m_box.Count(), 1u);
    EXPECT_TRUE(std::filesystem::exists(Ini()));
    EXPECT_EQ(theIniFile, nullptr);
}

TEST_F(AppStart, WithTheDemoLoadsTheHexapodAndWritesTheFileBack)
{
    CopyDemo();
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_box.Count(), 0u);
    ASSERT_NE(thePlattform, nullptr);
    // Both names find the frame, the view is registered after it.
    EXPECT_EQ(LookupNamedWindow("m_pCMainFrame"), &Frame());
    EXPECT_EQ(LookupNamedWindow("m_pMainWnd"), &Frame());
    EXPECT_EQ(LookupNamedWindow("m_pWnd", 0, "CChildView"), &Frame().View());
    EXPECT_EQ(TheMainFrame(), static_cast<IMainFrame*>(&Frame()));

    // Something the program knows only from the file survives the round trip.
    m_app->m_iniFile.SetString("COM", "device7", "/dev/ttyUSB9", true);
    Stop();
    const std::string after = ReadTextFile(Ini());
    EXPECT_NE(after.find("device7=/dev/ttyUSB9"), std::string::npos);
    EXPECT_NE(after.find("[plattform]"), std::string::npos);
    EXPECT_NE(after.find("[servo6]"), std::string::npos);
    // Nobody finds the frame once it is gone.
    EXPECT_EQ(LookupNamedWindow("m_pCMainFrame"), nullptr);
}

TEST_F(AppStart, TheSceneStoresItselfBeforeTheFileIsWritten)
{
    CopyDemo();
    ASSERT_TRUE(Start());
    ASSERT_NE(thePlattform, nullptr);
    Frame().OnCommand(32779);  // "Plattform nach rechts verschieben": x 0 -> 0.5
    Stop();
    const std::string after = ReadTextFile(Ini());
    const std::size_t section = after.find("[plattform]");
    ASSERT_NE(section, std::string::npos);
    EXPECT_EQ(after.find("position=", section), after.find("position=0.5,21,0", section));
}

TEST_F(AppStart, TheAboutBoxIsModalAndChangesNothing)
{
    ASSERT_TRUE(Start());
    QString title;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&title] {
        if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->accept();
        }
    });
    user.start(10);
    Frame().Action(ID_APP_ABOUT)->trigger();  // returns when the box is closed
    EXPECT_EQ(title, QString::fromUtf8("Info über Kelmarind"));
    EXPECT_TRUE(Frame().isVisible());
    Stop();
}

TEST_F(AppStart, OpensTheLinkOnlyWhenTheConfigurationAsksForIt)
{
    const struct {
        const char* connect;
        bool bOpen;
    } cases[] = {{"1", true}, {"0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("connect=") + c.connect);
        CVirtualController controller;
        ASSERT_TRUE(controller.Start());
        WriteTextFile(Ini(), "[COM]\ndevice1=" + controller.SlavePath() + "\nport=1\nconnect=" + c.connect + "\n");
        ASSERT_TRUE(Start());
        EXPECT_EQ(m_app->m_serialCom.IsOpen(), c.bOpen);
        if (c.bOpen) {
            EXPECT_EQ(m_app->m_serialCom.GetPortName(), "COM1");
        }
        EXPECT_EQ(Frame().IsPollTimerRunning(), c.bOpen);
        EXPECT_EQ(Frame().Action(ID_SERIAL_CONNECTION)->isChecked(), c.bOpen);
        Stop();
        EXPECT_EQ(m_box.Count(), 0u);
    }
}
