// The object dialog in the running program: what it adds and deletes reaches
// the configuration file at exit, and a playback goes on undisturbed while
// objects come and go.

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "link/servocommands.h"
#include "linkedappfixture.h"
#include "recorder/recorder.h"
#include "recorder/script.h"
#include "sceneobjects/openglobject.h"
#include "support/whenmodal.h"

using namespace std::chrono_literals;

namespace {

// Starts the demo with the virtual controller attached and opens the object dialog by its menu
// command. The link stays closed here, so a test that needs batches opens it itself. The helpers
// reach a control through its object name, "ctl" followed by the control's number.
class ObjectDialogFrameTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(StartWithController());
        Frame().OnCommand(ID_SETTINGS_OBJECTS);
        ASSERT_TRUE(Dialog().isVisible());
    }

    CDlgObjectSettings& Dialog() { return Frame().m_dlgObjectSettings; }
    void Click(int nId) { Dialog().findChild<QPushButton*>(QStringLiteral("ctl%1").arg(nId))->click(); }

    // The answer is armed before the click, because the dialog that the click opens is modal and
    // has to be filled in while it shows. The new object is selected afterwards, which the
    // playback test relies on when it deletes straight after adding.
    void Add(const std::string& name)
    {
        WhenModalShows<CDlgObjectAdd>([name](CDlgObjectAdd* add) {
            add->findChild<QLineEdit*>(QStringLiteral("ctl1111"))->setText(QString::fromStdString(name));
            add->findChild<QPushButton*>(QStringLiteral("ctl1"))->click();
        });
        Click(CDlgObjectSettings::IDC_ADD);
    }
    // Deletes the selected object, answering Yes.
    void DeleteSelected()
    {
        WhenModalShows<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        Click(CDlgObjectSettings::IDC_DELETE);
    }
    void Select(const char* name)
    {
        // An unknown name makes findText return -1, which clears the selection instead of keeping
        // the old one.
        auto* list = Dialog().findChild<QComboBox*>(QStringLiteral("ctl1068"));
        list->setCurrentIndex(list->findText(QString::fromUtf8(name)));
    }
};

}  // namespace

TEST_F(ObjectDialogFrameTest, AnAddedObjectIsSavedAndADeletedOneIsGoneAfterExit)
{
    ASSERT_NE(FindObject("grundplatte"), nullptr);
    Add("Tisch");
    // Without this the deletion would hit "Tisch", which adding has just selected.
    Select("grundplatte");
    DeleteSelected();
    EXPECT_EQ(FindObject("grundplatte"), nullptr);
    // The file is read after the program has ended, since the exit is what is tested here.
    Stop();

    const std::string ini = ReadTextFile(Ini());
    EXPECT_NE(ini.find("[OBJECTS_PASSIV]\r\nobject1=Tisch\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[Tisch]\r\n"), std::string::npos);
    // Searches the whole file, so neither a list entry nor a section of the deleted object may
    // remain.
    EXPECT_EQ(ini.find("grundplatte"), std::string::npos);
}

TEST_F(ObjectDialogFrameTest, APlaybackGoesOnWhileObjectsAreAddedAndDeleted)
{
    // The platform glides to x = 2 and back for as long as the test needs.
    WriteTextFile(m_dir.File(kScriptFileName),
                  "[1]\r\nx=2\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=100000\r\nmovement_type=2\r\n\r\n"
                  "[2]\r\nx=0\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=0\r\nmovement_type=0\r\n\r\n");
    ASSERT_TRUE(OpenLink());
    Tap(Qt::Key_F6);
    // Two batches prove that the playback is running before the first object is touched.
    ASSERT_TRUE(WaitUntil([this] { return m_controller.BatchCount() >= 2; }, 10s));

    const std::size_t objects = theObjects.size();
    for (int i = 0; i < 25; ++i) {
        const std::string name = "Objekt" + std::to_string(i);
        Add(name);
        ASSERT_NE(FindObject(name), nullptr);
        DeleteSelected();
        ASSERT_EQ(FindObject(name), nullptr);
    }
    EXPECT_EQ(theObjects.size(), objects);
    // Taken before F7, so it counts what was sent while the dialog was at work.
    const std::size_t during = m_controller.BatchCount();

    Tap(Qt::Key_F7);
    ASSERT_TRUE(WaitUntil([] { return RecorderIdle(); }, 10s));
    EXPECT_GT(during, 2u);
    EXPECT_TRUE(m_controller.Errors().empty());
    // Batches must have arrived whole: one cut short or mixed with stray bytes would break this
    // equality.
    EXPECT_EQ(m_controller.ReceivedCount(), m_controller.BatchCount() * kServoBatchLength);
}
