// The joystick dialog with a real joystick object behind it (SDL, no
// joystick attached): what it shows, OK, Cancel, and an edit that holds no
// number.

#include "dialogs/dlgconfigjoystick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

#include "config/inifile.h"
#include "fakemessagebox.h"
#include "input/joystick.h"
#include "input/sdljoystickdevices.h"
#include "qtapp.h"

namespace {

// Every test gets its own ini, joystick and open dialog, so nothing a test changes reaches the
// next one. The dialog is never handed the joystick; the two meet through the global theJoystick.
class DlgConfigJoystickTest : public ::testing::Test {
protected:
    DlgConfigJoystickTest()
    {
        // The entries are written before the joystick is built, because it is expected to start
        // with them: 1.5, 0.25 and 20 are what the edits show in the first test.
        m_ini.SetFloat("joystick", "translationfactor", 1.5f, true);
        m_ini.SetFloat("joystick", "rotationfactor", 0.25f, true);
        m_ini.SetInt("joystick", "sleeptime", 20, true);
        m_ini.SetInt("joystick", "suspendtime", 1000, true);
        m_joystick = std::make_unique<CJoystick>(std::make_unique<CSdlJoystickDevices>(), [] { return nullptr; });
        m_dialog.OpenWindow();
    }

    // Controls are found by object name, so Edit(1203) looks for "ctl1203". findChild gives null
    // for an unknown number, and Text and Type use the result directly, so they need the number of
    // an existing edit.
    QLineEdit* Edit(int nId) { return m_dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(nId)); }
    std::string Text(int nId) { return Edit(nId)->text().toStdString(); }
    // setText does not ask the edit's validator. That is how "abc" can get into the period field,
    // which takes digits only when typed by hand.
    void Type(int nId, const char* text) { Edit(nId)->setText(QString::fromUtf8(text)); }
    void Click(int nId) { m_dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(nId))->click(); }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. The application stands before any widget, and the ini outlives the joystick, which
    // still stores its values when it is destroyed.
    QApplication& m_app = TheQtApp();  // before the dialog
    CFakeMessageBox m_box;
    CIniFile m_ini;
    std::unique_ptr<CJoystick> m_joystick;
    CDlgConfigJoystick m_dialog;
};

}  // namespace

TEST_F(DlgConfigJoystickTest, ShowsItsTextsAndTheJoysticksValues)
{
    EXPECT_EQ(m_dialog.windowTitle().toStdString(), "Konfiguration des Joysticks");
    EXPECT_EQ(m_dialog.objectName().toStdString(), "dlg151");
    EXPECT_TRUE(theJoystickDialogOpen);
    // The bar closes each label's text, so a search can pin the end of a label: "ms|" matches only
    // where a label ends in "ms".
    std::string labels;
    for (const QLabel* label : m_dialog.findChildren<QLabel*>())
        labels += label->text().toStdString() + "|";
    EXPECT_NE(labels.find("&Translationsgeschwindigkeit|"), std::string::npos) << labels;
    EXPECT_NE(labels.find("&Rotationsgeschwindigkeit|"), std::string::npos) << labels;
    EXPECT_NE(labels.find("&Zykluszeit der Pollingroutine |"), std::string::npos) << labels;
    EXPECT_NE(labels.find("ms|"), std::string::npos) << labels;

    // 1203 holds the translation factor, 1204 the rotation factor and 1205 the sleep time. Floats
    // appear without trailing zeros.
    EXPECT_EQ(Text(1203), "1.5");
    EXPECT_EQ(Text(1204), "0.25");
    EXPECT_EQ(Text(1205), "20");
}

TEST_F(DlgConfigJoystickTest, OkGivesTheJoystickTheNewValuesAndCloses)
{
    Type(1203, "2.5");
    // The leading blank is deliberate: it must not stop the text from being read as 0.75.
    Type(1204, " 0.75");
    Type(1205, "15");
    Click(1);
    EXPECT_FLOAT_EQ(m_joystick->m_translationFactor, 2.5f);
    EXPECT_FLOAT_EQ(m_joystick->m_rotationFactor, 0.75f);
    EXPECT_EQ(m_joystick->m_sleepTime, 15);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_FALSE(theJoystickDialogOpen);
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(DlgConfigJoystickTest, CancelClosesAndChangesNothing)
{
    Type(1203, "9");
    Type(1205, "99");
    // Button 2 is Cancel and button 1 is OK, here and in the other tests.
    Click(2);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_FALSE(theJoystickDialogOpen);
    EXPECT_FLOAT_EQ(m_joystick->m_translationFactor, 1.5f);
    EXPECT_EQ(m_joystick->m_sleepTime, 20);

    // Opened again, it shows the joystick's values, not what was typed.
    m_dialog.OpenWindow();
    EXPECT_EQ(Text(1203), "1.5");
    EXPECT_EQ(Text(1205), "20");
}

TEST_F(DlgConfigJoystickTest, AFieldWithoutANumberKeepsItAndTheFieldsAfterIt)
{
    struct testCase {
        const char* translation;
        const char* rotation;
        const char* period;
        const char* message;
        float fTranslation, fRotation;
        int nPeriod;
    };
    // The fields are read in the order 1203, 1204, 1205, and reading stops at the first that holds
    // no number. In the second row "3" is read and "x4" fails, so the rotation stays 0.25 and the
    // period stays 20, although "7" alone would have been valid.
    const testCase cases[] = {
        {"3", "4", "abc", "Geben Sie eine ganze Zahl ein.", 3.0f, 4.0f, 20},
        {"3", "x4", "7", "Geben Sie eine Zahl ein.", 3.0f, 0.25f, 20},
        {"", "4", "7", "Geben Sie eine Zahl ein.", 1.5f, 0.25f, 20},
    };
    for (const testCase& c : cases) {
        // The joystick lives through all rows and the previous row has changed it, so the starting
        // values are put back before the window is opened and filled.
        m_joystick->m_translationFactor = 1.5f;
        m_joystick->m_rotationFactor = 0.25f;
        m_joystick->m_sleepTime = 20;
        const std::size_t before = m_box.Count();
        m_dialog.OpenWindow();
        Type(1203, c.translation);
        Type(1204, c.rotation);
        Type(1205, c.period);
        Click(1);
        // The box keeps its messages across the rows, so the count is compared with the one taken
        // before. The assertion also guards back(), which needs at least one message.
        ASSERT_EQ(m_box.Count(), before + 1) << c.period;
        EXPECT_EQ(m_box.Messages().back().text, c.message);
        EXPECT_FLOAT_EQ(m_joystick->m_translationFactor, c.fTranslation) << c.translation;
        EXPECT_FLOAT_EQ(m_joystick->m_rotationFactor, c.fRotation) << c.rotation;
        EXPECT_EQ(m_joystick->m_sleepTime, c.nPeriod) << c.period;
        // The values read are applied and the dialog closes all the same.
        EXPECT_FALSE(m_dialog.isVisible());
    }
}

TEST_F(DlgConfigJoystickTest, ThePeriodTakesDigitsOnly)
{
    QLineEdit* period = Edit(1205);
    ASSERT_NE(period->validator(), nullptr);
    QString text = QStringLiteral("12a");
    // validate takes the cursor position by reference, so it needs a variable; 3 is the end of
    // "12a".
    int position = 3;
    EXPECT_EQ(period->validator()->validate(text, position), QValidator::Invalid);
    text = QStringLiteral("125");
    EXPECT_EQ(period->validator()->validate(text, position), QValidator::Acceptable);
}

TEST_F(DlgConfigJoystickTest, WithoutAJoystickOkOnlyCloses)
{
    // The fixture has already opened the window with a joystick, so it is closed first and opened
    // again once the joystick is gone.
    m_dialog.CloseWindow();
    m_joystick.reset();
    m_dialog.OpenWindow();
    Type(1203, "8");
    Click(1);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(theJoystick, nullptr);
    EXPECT_EQ(m_box.Count(), 0u);
}

// A number outside a field's range is refused whole: its message, the focus
// on the field with its text selected, the dialog stays open and the
// joystick keeps all three values, also in what it stores at its end.
// Before, 99999999999 became a period of 2147483647 ms without a word.
TEST_F(DlgConfigJoystickTest, ANumberOutOfRangeIsRefusedAndNothingIsGiven)
{
    const char* const kSpeed = "Geben Sie eine Zahl zwischen 0 und 10 ein.";
    const char* const kPeriod = "Geben Sie eine ganze Zahl zwischen 0 und 1000 ein.";
    struct testCase {
        int nField;
        const char* text;
        const char* message;
    };
    // The last digit beyond the limit is tried with 1001, and two texts lie far outside:
    // 99999999999 does not fit a 32-bit int and 1e40 does not fit a float. Both must still get the
    // range message, not the one for a missing number.
    const testCase cases[] = {
        {1205, "99999999999", kPeriod},
        {1205, "1001", kPeriod},
        {1204, "-0.5", kSpeed},
        {1203, "-2", kSpeed},
        {1203, "11", kSpeed},
        {1204, "1e40", kSpeed},
    };
    for (const testCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = m_box.Count();
        m_dialog.OpenWindow();
        Type(1203, "3");
        Type(1204, "4");
        Type(1205, "7");
        // This overwrites one of the three valid entries. Unlike a field without a number, a
        // refused one also holds back the fields read before it, so the 3 and the 4 must not
        // arrive.
        Type(c.nField, c.text);
        Click(1);
        ASSERT_EQ(m_box.Count(), before + 1);
        EXPECT_EQ(m_box.Messages().back().text, c.message);
        EXPECT_TRUE(m_dialog.isVisible());
        EXPECT_TRUE(theJoystickDialogOpen);
        // focusWidget asks the dialog for its own focus child, so the check does not depend on the
        // window being the active one.
        EXPECT_EQ(m_dialog.focusWidget(), Edit(c.nField));
        EXPECT_EQ(Edit(c.nField)->selectedText().toStdString(), c.text);
        EXPECT_FLOAT_EQ(m_joystick->m_translationFactor, 1.5f);
        EXPECT_FLOAT_EQ(m_joystick->m_rotationFactor, 0.25f);
        EXPECT_EQ(m_joystick->m_sleepTime, 20);

        // Corrected, OK gives the joystick what stands in the fields.
        Type(c.nField, c.nField == 1205 ? "1000" : "0");
        Click(1);
        EXPECT_FALSE(m_dialog.isVisible());
        EXPECT_EQ(m_box.Count(), before + 1);
        // The corrections 0 and 1000 are the limits themselves and are accepted. For field 1204
        // the joystick ends with 3, 0 and 7.
        EXPECT_FLOAT_EQ(m_joystick->m_translationFactor, c.nField == 1203 ? 0.0f : 3.0f);
        EXPECT_FLOAT_EQ(m_joystick->m_rotationFactor, c.nField == 1204 ? 0.0f : 4.0f);
        EXPECT_EQ(m_joystick->m_sleepTime, c.nField == 1205 ? 1000 : 7);
        m_joystick->m_translationFactor = 1.5f;
        m_joystick->m_rotationFactor = 0.25f;
        m_joystick->m_sleepTime = 20;
    }

    m_dialog.OpenWindow();
    Type(1205, "99999999999");
    Click(1);
    m_dialog.CloseWindow();
    // Destroying the joystick makes it store its values, so the ini shows whether the refused
    // period got through.
    m_joystick.reset();
    EXPECT_EQ(m_ini.GetInt("joystick", "sleeptime"), 20);
}
