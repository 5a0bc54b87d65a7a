// The settings dialogs reach the model only through the motion core: without
// one they show nothing of it and change nothing, for a change past the
// core would pass its lock and the emergency stop.

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "demomodelfixture.h"
#include "dialogs/dlgplattformsettings.h"
#include "dialogs/dlgservosettings.h"
#include "link/serialcom.h"

namespace {

class DialogsWithoutCoreTest : public CDemoModelTest {
protected:
    DialogsWithoutCoreTest() : CDemoModelTest(false) {}

    void TearDown() override
    {
        m_servoDialog.CloseWindow();
        m_plattformDialog.CloseWindow();
        CDemoModelTest::TearDown();
    }

    CSerialCom m_link;
    CDlgServoSettings m_servoDialog;
    CDlgPlattformSettings m_plattformDialog{m_link};
};

}  // namespace

TEST_F(DialogsWithoutCoreTest, ServoDialogListsNothingAndChangesNothing)
{
    ASSERT_EQ(theMotionCore, nullptr);
    const CServo& servo1 = *FindServoByName("servo1");
    const float armLength = servo1.m_fArmLength;

    m_servoDialog.OpenWindow();
    EXPECT_EQ(Control<QComboBox>(m_servoDialog, CDlgServoSettings::IDC_SERVO_LIST)->count(), 0);
    Type(m_servoDialog, CDlgServoSettings::IDC_ARM_LENGTH, "4.5");
    QTest::keyClick(&m_servoDialog, Qt::Key_Return);

    EXPECT_EQ(servo1.m_fArmLength, armLength);
}

TEST_F(DialogsWithoutCoreTest, PlattformDialogMovesNothing)
{
    const Vector3 position = thePlattform->GetPosition();
    const float increment = thePlattform->m_fIncrTranslation;

    m_plattformDialog.OpenWindow();
    Type(m_plattformDialog, CDlgPlattformSettings::IDC_POSITION_X, "3");
    Type(m_plattformDialog, CDlgPlattformSettings::IDC_INCR_TRANSLATION, "7");
    Control<QPushButton>(m_plattformDialog, CDlgPlattformSettings::IDC_UPDATE)->click();

    EXPECT_EQ(thePlattform->GetPosition(), position);
    EXPECT_EQ(thePlattform->m_fIncrTranslation, increment);
}
