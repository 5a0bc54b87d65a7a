// The servo dialog against the demo hexapod.

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "demomodelfixture.h"
#include "dialogs/dataexchange.h"
#include "dialogs/dlgservosettings.h"

namespace {

class ServoDialogTest : public CDemoModelTest {
protected:
    void TearDown() override
    {
        m_dialog.CloseWindow();
        CDemoModelTest::TearDown();
    }

    QComboBox* List() { return Control<QComboBox>(m_dialog, CDlgServoSettings::IDC_SERVO_LIST); }
    void Select(const char* name) { List()->setCurrentIndex(List()->findText(QString::fromUtf8(name))); }

    CDlgServoSettings m_dialog;
};

}  // namespace

TEST_F(ServoDialogTest, ListsTheServosInNameOrderAndOpensOnTheFirst)
{
    m_dialog.OpenWindow();
    ASSERT_EQ(List()->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(List()->itemText(i).toStdString(), "servo" + std::to_string(i + 1));
    EXPECT_EQ(List()->currentText().toStdString(), "servo1");
    const CServo& servo1 = *FindServoByName("servo1");
    EXPECT_EQ(Text(m_dialog, CDlgServoSettings::IDC_ARM_LENGTH), FormatDialogFloat(servo1.m_fArmLength));
    EXPECT_EQ(Text(m_dialog, CDlgServoSettings::IDC_ANGLE), FormatDialogFloat(servo1.m_fAngle));
}

TEST_F(ServoDialogTest, ALongerLeverRecomputesTheAngleForTheSamePose)
{
    m_dialog.OpenWindow();
    Select("servo2");
    CServo& servo2 = *FindServoByName("servo2");
    const float oldAngle = servo2.m_fAngle;
    const Vector3 position = thePlattform->GetPosition();

    Type(m_dialog, CDlgServoSettings::IDC_ARM_LENGTH, "4.5");
    QTest::keyClick(&m_dialog, Qt::Key_Return);

    EXPECT_FLOAT_EQ(servo2.m_fArmLength, 4.5f);
    EXPECT_TRUE(servo2.m_bReachable);
    EXPECT_NE(servo2.m_fAngle, oldAngle);
    EXPECT_EQ(thePlattform->GetPosition(), position);
    EXPECT_EQ(Text(m_dialog, CDlgServoSettings::IDC_ANGLE), FormatDialogFloat(servo2.m_fAngle));
    EXPECT_TRUE(m_dialog.isVisible());
}

// "1e39" is infinite as a float; a lever of infinite length would be saved
// and refuse every move after the next start.
TEST_F(ServoDialogTest, ALeverThatIsNotFiniteOrBeyondReachIsRefused)
{
    for (const char* typed : {"1e39", "-1e39", "2000"}) {
        SCOPED_TRACE(typed);
        CFakeMessageBox box;
        m_dialog.OpenWindow();
        const CServo& servo1 = *FindServoByName("servo1");
        const float oldLength = servo1.m_fArmLength;
        Type(m_dialog, CDlgServoSettings::IDC_ARM_LENGTH, typed);
        QTest::keyClick(&m_dialog, Qt::Key_Return);

        ASSERT_EQ(box.Count(), 1u);
        EXPECT_EQ(box.Messages()[0].text, "Geben Sie eine Zahl ein.");
        EXPECT_EQ(servo1.m_fArmLength, oldLength);
        EXPECT_EQ(Text(m_dialog, CDlgServoSettings::IDC_ARM_LENGTH), FormatDialogFloat(oldLength));
        m_dialog.CloseWindow();
    }
}

TEST_F(ServoDialogTest, ATypedAngleGivesWayToTheComputedOneWhenThePoseIsReachable)
{
    m_dialog.OpenWindow();
    const float computed = FindServoByName("servo1")->m_fAngle;
    Type(m_dialog, CDlgServoSettings::IDC_ANGLE, "123");
    Control<QPushButton>(m_dialog, CDlgServoSettings::IDC_UPDATE)->click();
    EXPECT_FLOAT_EQ(FindServoByName("servo1")->m_fAngle, computed);
    EXPECT_EQ(Text(m_dialog, CDlgServoSettings::IDC_ANGLE), FormatDialogFloat(computed));
}

TEST_F(ServoDialogTest, SolutionTwoActsAtOnce)
{
    m_dialog.OpenWindow();
    CServo& servo1 = *FindServoByName("servo1");
    const int other = servo1.m_nUsedAngle == 1 ? CDlgServoSettings::IDC_SOLUTION_2 : CDlgServoSettings::IDC_SOLUTION_1;
    const int expected = servo1.m_nUsedAngle == 1 ? 2 : 1;
    const float oldAngle = servo1.m_fAngle;
    Control<QRadioButton>(m_dialog, other)->click();
    EXPECT_EQ(servo1.m_nUsedAngle, expected);
    EXPECT_NE(servo1.m_fAngle, oldAngle);
    EXPECT_EQ(Text(m_dialog, CDlgServoSettings::IDC_ANGLE), FormatDialogFloat(servo1.m_fAngle));
}

TEST_F(ServoDialogTest, WithoutServosEveryControlIsDisabled)
{
    DestroyHexapod();
    m_dialog.OpenWindow();
    EXPECT_EQ(List()->count(), 0);
    for (int id : {1115, 16432, 16433, 16434, 16435, 16436, 16437, 1123, 1124, 1126, 1127, 1128, 1159, 1160, 1122}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Control(m_dialog, id)->isEnabled());
    }
}
