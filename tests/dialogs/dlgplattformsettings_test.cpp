// The platform dialog against the demo hexapod, with the virtual controller
// on a real pseudo-terminal as the machine.

#include <chrono>
#include <functional>
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "demomodelfixture.h"
#include "dialogs/dataexchange.h"
#include "dialogs/dlgplattformsettings.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "model/motioncore.h"
#include "link/servocommands.h"
#include "model/posemath.h"
#include "support/waituntil.h"
#include "tools/virtualcontroller/virtualcontroller.h"

using namespace std::chrono_literals;

namespace {

enum { X, Y, Z, A, B, C };

class PlattformDialogTest : public CDemoModelTest {
protected:
    void SetUp() override
    {
        CDemoModelTest::SetUp();
        ASSERT_TRUE(m_controller.Start());
        m_ini.SetString("COM", "device1", m_controller.SlavePath(), true);
        ASSERT_TRUE(m_link.OpenPort(1));
    }
    void TearDown() override
    {
        m_dialog.CloseWindow();
        m_link.ClosePort();
        CDemoModelTest::TearDown();
    }

    QSlider* Slider(int i) { return Control<QSlider>(m_dialog, CDlgPlattformSettings::IDC_SLIDER_X + i); }
    void Update() { Control<QPushButton>(m_dialog, CDlgPlattformSettings::IDC_UPDATE)->click(); }

    // The six values the machine must get for the platform's pose now.
    static std::array<int, 6> ExpectedValues()
    {
        std::array<int, 6> values{};
        for (int n = 1; n <= 6; ++n)
            values[n - 1] = CommandValue(*FindServo(n));
        return values;
    }

    // Waits for the next batch and checks it carries the expected values.
    void ExpectBatch(std::size_t nBatches)
    {
        ASSERT_TRUE(m_controller.WaitForBatches(nBatches, kHangTimeout));
        EXPECT_EQ(m_controller.Batches().size(), nBatches);
        EXPECT_EQ(m_controller.Batches().back().values, ExpectedValues());
        EXPECT_TRUE(m_controller.Errors().empty());
    }

    CVirtualController m_controller;
    CSerialCom m_link;
    CLinkMotionOutput m_output{m_link};
    CMotionCore m_core{&m_output};
    CDlgPlattformSettings m_dialog{m_link};
};

}  // namespace

TEST_F(PlattformDialogTest, SlidersFollowThePoseAndMoveIt)
{
    struct row {
        const char* what;
        Vector3 position;
        Vector3 orientation;
        int nSlider;
        int nShown;     // the slider's position when the dialog opens
        int nMovedTo;   // the user moves it here
        float fValue;   // the pose component that results
    };
    const row rows[] = {
        {"x = 0.25 shows 102; 120 is x = 2", {0.25f, 21, 0}, {}, X, 102, 120, 2.0f},
        {"y slider at 0 is y = 5", {0, 21, 0}, {}, Y, 160, 0, 5.0f},
        {"y slider at 200 is y = 25", {0, 21, 0}, {}, Y, 160, 200, 25.0f},
        {"A = 350 holds the slider at its end; 99 is A = 49", {0, 21, 0}, {350, 0, 0}, A, 100, 99, 49.0f},
        {"B slider at 20 is B = -30", {0, 21, 0}, {}, B, 50, 20, -30.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        thePlattform->SetPosition(r.position);
        thePlattform->SetOrientation(r.orientation);
        m_dialog.OpenWindow();
        EXPECT_EQ(Slider(r.nSlider)->value(), r.nShown);

        Slider(r.nSlider)->setValue(r.nMovedTo);
        const float pose[6] = {thePlattform->GetPosition().x, thePlattform->GetPosition().y,
                               thePlattform->GetPosition().z, thePlattform->GetOrientation().x,
                               thePlattform->GetOrientation().y, thePlattform->GetOrientation().z};
        EXPECT_FLOAT_EQ(pose[r.nSlider], r.fValue);
        const int edit = r.nSlider < 3 ? CDlgPlattformSettings::IDC_POSITION_X + r.nSlider
                                       : CDlgPlattformSettings::IDC_ORIENTATION_A + r.nSlider - 3;
        EXPECT_EQ(Text(m_dialog, edit), FormatDialogFloat(RoundTo(r.fValue, 2)));
        m_dialog.CloseWindow();
    }
}

TEST_F(PlattformDialogTest, AReachableSlideSendsTheSixServosOnceAndNothingIsRecorded)
{
    thePlattform->SetPosition({0.25f, 21, 0});
    m_dialog.OpenWindow();
    Slider(X)->setValue(120);
    ExpectBatch(1);
    EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_POSITION_X), "2");

    // The end of the drag sends the same pose once more.
    emit Slider(X)->sliderReleased();
    ExpectBatch(2);
    EXPECT_EQ(m_controller.ReceivedCount(), 2u * kServoBatchLength);
}

TEST_F(PlattformDialogTest, AnUnreachablePoseIsTakenButNothingIsSent)
{
    m_dialog.OpenWindow();
    Type(m_dialog, CDlgPlattformSettings::IDC_POSITION_X + 1, "60");
    Update();
    EXPECT_FLOAT_EQ(thePlattform->GetPosition().y, 60.0f);
    // A reachable pose afterwards is the first thing on the line.
    Type(m_dialog, CDlgPlattformSettings::IDC_POSITION_X + 1, "21");
    Update();
    ExpectBatch(1);
    EXPECT_EQ(m_controller.ReceivedCount(), static_cast<std::size_t>(kServoBatchLength));
}

TEST_F(PlattformDialogTest, UpdateAppliesTheEditsAndTheIncrementsReadAsNumbersAre)
{
    m_dialog.OpenWindow();
    const float oldRotation = thePlattform->m_fIncrRotation;

    // A German user's decimal comma.
    Type(m_dialog, CDlgPlattformSettings::IDC_INCR_TRANSLATION, "12,5");
    Update();
    EXPECT_FLOAT_EQ(thePlattform->m_fIncrTranslation, 12.5f);
    EXPECT_EQ(m_box.Count(), 0u);

    // Link point 4 chosen, edited and applied with Enter; the pose typed
    // too; the increment field holds no number: the message, and everything
    // read before it is applied, the increments stay.
    Control<QComboBox>(m_dialog, CDlgPlattformSettings::IDC_LINKPOINT_LIST)->setCurrentIndex(3);
    Vector3 point4;
    thePlattform->GetLocalLinkPoint(4, point4);
    EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_LINKPOINT_X), FormatDialogFloat(RoundTo(point4.x, 2)));
    Vector3 point3;
    thePlattform->GetLocalLinkPoint(3, point3);
    Type(m_dialog, CDlgPlattformSettings::IDC_LINKPOINT_X, "3.5");
    Type(m_dialog, CDlgPlattformSettings::IDC_POSITION_X, "1");
    Type(m_dialog, CDlgPlattformSettings::IDC_INCR_TRANSLATION, "abc");
    QTest::keyClick(&m_dialog, Qt::Key_Return);

    ASSERT_EQ(m_box.Count(), 1u);
    EXPECT_EQ(m_box.Messages()[0].text, "Geben Sie eine Zahl ein.");
    EXPECT_FLOAT_EQ(thePlattform->GetPosition().x, 1.0f);
    Vector3 moved;
    thePlattform->GetLocalLinkPoint(4, moved);
    EXPECT_FLOAT_EQ(moved.x, 3.5f);
    Vector3 unchanged;
    thePlattform->GetLocalLinkPoint(3, unchanged);
    EXPECT_EQ(unchanged, point3);
    EXPECT_FLOAT_EQ(thePlattform->m_fIncrTranslation, 12.5f);
    EXPECT_FLOAT_EQ(thePlattform->m_fIncrRotation, oldRotation);
    // Enter leaves the dialog open.
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_TRUE(m_dialog.m_bOpen);
}

// The link point and the increments are no pose: the core does not check
// them, the field must.
TEST_F(PlattformDialogTest, ALinkPointOrIncrementThatIsNotFiniteOrBeyondReachIsRefused)
{
    const auto linkPointX = [] {
        Vector3 point;
        thePlattform->GetLocalLinkPoint(1, point);
        return point.x;
    };
    const struct {
        int nField;
        std::function<float()> value;
    } fields[] = {
        {CDlgPlattformSettings::IDC_LINKPOINT_X, linkPointX},
        {CDlgPlattformSettings::IDC_INCR_TRANSLATION, [] { return thePlattform->m_fIncrTranslation; }},
        {CDlgPlattformSettings::IDC_INCR_ROTATION, [] { return thePlattform->m_fIncrRotation; }},
    };
    for (const auto& field : fields) {
        for (const char* typed : {"1e39", "-1e39", "1e30"}) {
            SCOPED_TRACE(std::to_string(field.nField) + " " + typed);
            CFakeMessageBox box;
            m_dialog.OpenWindow();
            const float old = field.value();
            Type(m_dialog, field.nField, typed);
            Update();
            ASSERT_EQ(box.Count(), 1u);
            EXPECT_EQ(box.Messages()[0].text, "Geben Sie eine Zahl ein.");
            EXPECT_EQ(field.value(), old);
            m_dialog.CloseWindow();
        }
    }
}

TEST_F(PlattformDialogTest, ASlideTakesAPoseTypedButNotApplied)
{
    m_dialog.OpenWindow();
    Type(m_dialog, CDlgPlattformSettings::IDC_POSITION_X, "3");
    Slider(B)->setValue(55);
    EXPECT_FLOAT_EQ(thePlattform->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(thePlattform->GetOrientation().y, 5.0f);
}

// Typed into X without Enter, then a click on the B slider: on its handle
// (a press and release that moves nothing) or beside it (one page step).
// Either way the typed X goes to the platform and the machine.
TEST_F(PlattformDialogTest, AClickOnASliderTakesAPoseTypedButNotApplied)
{
    const struct {
        const char* where;
        bool bOnHandle;
    } cases[] = {{"on the handle", true}, {"beside the handle", false}};
    std::size_t nBatches = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        thePlattform->SetPosition({0, 21, 0});
        thePlattform->SetOrientation({0, 0, 0});
        m_dialog.OpenWindow();
        QLineEdit* x = Control<QLineEdit>(m_dialog, CDlgPlattformSettings::IDC_POSITION_X);
        x->setFocus();
        x->selectAll();
        QTest::keyClicks(x, "3");

        QSlider* b = Slider(B);
        QStyleOptionSlider option;
        option.initFrom(b);
        option.orientation = b->orientation();
        option.minimum = b->minimum();
        option.maximum = b->maximum();
        option.sliderPosition = b->sliderPosition();
        option.sliderValue = b->value();
        const QRect handle = b->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, b);
        const QPoint at = c.bOnHandle ? handle.center() : QPoint(handle.right() + 20, handle.center().y());
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, at);

        EXPECT_FLOAT_EQ(thePlattform->GetPosition().x, 3.0f);
        EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_POSITION_X), "3");
        const float expectedB = c.bOnHandle ? 0.0f : static_cast<float>(b->pageStep());
        EXPECT_FLOAT_EQ(thePlattform->GetOrientation().y, expectedB);
        ExpectBatch(++nBatches);
        m_dialog.CloseWindow();
    }
}

TEST_F(PlattformDialogTest, EscClosesAndReopeningShowsThePlatformAsItIsNow)
{
    m_dialog.OpenWindow();
    QTest::keyClick(&m_dialog, Qt::Key_Escape);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_FALSE(m_dialog.m_bOpen);

    thePlattform->SetPosition({1.5f, 20.0f, -2.25f});
    m_dialog.OpenWindow();
    EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_POSITION_X), "1.5");
    EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_POSITION_X + 2), "-2.25");
    EXPECT_EQ(Slider(Z)->value(), 77);
}

TEST(PlattformDialogWithoutPlattform, PoseEditsAndUpdateAreDisabledAndSlidesChangeNothing)
{
    TheQtApp();
    CFakeMessageBox box;
    CIniFile ini;
    CDlgPlattformSettings dialog;
    dialog.OpenWindow();
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("ctl16384"))->isEnabled());
    EXPECT_FALSE(dialog.findChild<QWidget*>(QStringLiteral("ctl1151"))->isEnabled());
    EXPECT_TRUE(dialog.findChild<QWidget*>(QStringLiteral("ctl16400"))->isEnabled());
    dialog.findChild<QSlider*>(QStringLiteral("ctl16400"))->setValue(150);
    EXPECT_EQ(box.Count(), 0u);
    dialog.CloseWindow();
}

// Moved by keys or a playback while the dialog is open: the dialog shows the
// new pose, so "Update" no longer sends the platform back, unless the user is
// typing a pose of his own.
TEST_F(PlattformDialogTest, TheDialogFollowsThePoseExceptWhileAFieldIsEdited)
{
    m_dialog.OpenWindow();
    m_core.MoveTo(1, 1.5f, 21, 0, 0, 0, 0);
    m_dialog.FollowPose();
    EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_POSITION_X), "1.5");
    Update();
    EXPECT_FLOAT_EQ(thePlattform->GetPosition().x, 1.5f);

    QLineEdit* z = Control<QLineEdit>(m_dialog, CDlgPlattformSettings::IDC_POSITION_X + 2);
    z->setFocus();
    QTest::keyClicks(z, "2");
    m_core.MoveTo(1, -1.0f, 21, 0, 0, 0, 0);
    m_dialog.FollowPose();
    EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_POSITION_X), "1.5") << "the user's edit is kept whole";
    Update();
    EXPECT_FLOAT_EQ(thePlattform->GetPosition().z, 2.0f);
    m_dialog.FollowPose();
    EXPECT_EQ(Text(m_dialog, CDlgPlattformSettings::IDC_POSITION_X + 2), "2");
}
