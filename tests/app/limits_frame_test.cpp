// The limits of section "limits" in the running program: a jump becomes a
// ramp at the machine, a pose outside the bounds is not sent and the status
// line names the axis, and values that make no sense are reported and left
// out.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include <QLineEdit>
#include <QPushButton>

#include "link/serialcom.h"
#include "link/servocommands.h"
#include "linkedappfixture.h"
#include "model/motioncore.h"
#include "model/servo.h"

using namespace std::chrono_literals;

namespace {

class LimitsFrameTest : public CLinkedAppFixture {
protected:
    // The demo with its limits (or the section given instead), "COM1" at
    // the real line speed.
    void Begin(const std::string& limitsSection = "")
    {
        CopyDemo(true);
        if (!limitsSection.empty()) {
            std::string text = ReadTextFile(Ini());
            const std::size_t begin = text.find("[limits]\r\n");
            const std::size_t end = text.find("\r\n\r\n", begin);
            text.replace(begin, end + 4 - begin, limitsSection);
            WriteTextFile(Ini(), text);
        }
        ASSERT_TRUE(m_controller.Start(CVirtualController::kLineSpeed));
        ASSERT_TRUE(StartWithController());
        ASSERT_TRUE(OpenLink());
    }

    std::array<int, 6> ModelValues()
    {
        return m_app->MotionCore().Read([] {
            std::array<int, 6> values{};
            for (int n = 1; n <= 6; ++n)
                values[n - 1] = CommandValue(*FindServo(n));
            return values;
        });
    }
};

}  // namespace

TEST_F(LimitsFrameTest, AJumpFromThePlatformDialogArrivesAsARampWithinTheSpeedLimit)
{
    Begin();
    Frame().OnCommand(ID_SETTINGS_PLATTFORM);
    CDlgPlattformSettings& dialog = Frame().m_dlgPlattformSettings;
    dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(CDlgPlattformSettings::IDC_POSITION_X))->setText("7");
    dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(CDlgPlattformSettings::IDC_UPDATE))->click();
    const std::array<int, 6> target = ModelValues();
    ASSERT_TRUE(WaitUntil([&] {
        const auto batches = m_controller.Batches();
        return !batches.empty() && batches.back().values == target;
    }, 20s));

    // 200 degrees a second with 95 command units per 90 degrees, over one
    // batch's time on the line: no servo may move more between two batches.
    const double unitsPerSecond = 200.0 * 95.0 / 90.0;
    const double stepSeconds = double(kServoBatchLength) / CSerialCom::kLineBytesPerSecond;
    const int allowed = static_cast<int>(std::floor(unitsPerSecond * stepSeconds));
    const auto batches = m_controller.Batches();
    ASSERT_GE(batches.size(), 3u) << "a jump of several centimetres takes more than one step";
    int largest = 0;
    for (std::size_t i = 1; i < batches.size(); ++i) {
        for (int s = 0; s < 6; ++s)
            largest = std::max(largest, std::abs(batches[i].values[s] - batches[i - 1].values[s]));
    }
    EXPECT_LE(largest, allowed);
    EXPECT_TRUE(m_controller.Errors().empty());
}

TEST_F(LimitsFrameTest, APoseOutsideTheBoundsIsNotSentAndTheAxisIsNamed)
{
    Begin();
    // The demo allows x up to 8 cm: seventeen steps of 0.5 cm go past it.
    // The last is refused, and the platform stays on the last pose inside
    // the bounds, x = 8, as the machine does.
    for (int i = 0; i < 17; ++i)
        Frame().OnCommand(ID_MOVE_RIGHT);
    EXPECT_FLOAT_EQ(Position().x, 8.0f);
    EXPECT_EQ(Frame().MessageText(), "Achse X außerhalb der Grenzen: Pose nicht gesendet");
    // The next step starts from there.
    Frame().OnCommand(ID_MOVE_LEFT);
    const std::array<int, 6> atSevenAndAHalf = ModelValues();
    EXPECT_TRUE(WaitUntil([&] {
        const auto batches = m_controller.Batches();
        return !batches.empty() && batches.back().values == atSevenAndAHalf;
    }));
    EXPECT_EQ(Frame().MessageText(), "Bereit");
    EXPECT_EQ(m_sound.warnings, 0) << "the bounds refuse quietly; only an unreachable servo beeps";
}

// The platform dialog's refused pose, then one that goes out: the status
// line tells the second outcome, not the first.
TEST_F(LimitsFrameTest, ThePlatformDialogsNextPoseReplacesItsRefusalInTheStatusLine)
{
    Begin();
    Frame().OnCommand(ID_SETTINGS_PLATTFORM);
    CDlgPlattformSettings& dialog = Frame().m_dlgPlattformSettings;
    auto* x = dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(CDlgPlattformSettings::IDC_POSITION_X));
    auto* update = dialog.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(CDlgPlattformSettings::IDC_UPDATE));
    x->setText("8.5");
    update->click();
    EXPECT_EQ(Frame().MessageText().toStdString(), "Achse X außerhalb der Grenzen: Pose nicht gesendet");

    x->setText("2");
    update->click();
    const std::array<int, 6> target = ModelValues();
    EXPECT_TRUE(WaitUntil([&] {
        const auto batches = m_controller.Batches();
        return !batches.empty() && batches.back().values == target;
    }, 20s));
    EXPECT_EQ(Frame().MessageText().toStdString(), "Bereit");

    // While recording, a dialog's pose is not recorded and leaves the
    // recorder's text alone.
    Frame().OnCommand(ID_RECORD_RECORD);
    ASSERT_EQ(Frame().MessageText().toStdString(), "Aufnahme gestartet");
    x->setText("1");
    update->click();
    EXPECT_FLOAT_EQ(Position().x, 1.0f);
    EXPECT_EQ(Frame().MessageText().toStdString(), "Aufnahme gestartet");
    Frame().OnCommand(ID_RECORD_STOP);
}

TEST_F(LimitsFrameTest, LimitsThatMakeNoSenseAreReportedOnceAndLeftOut)
{
    Begin("[limits]\r\nspeed=200\r\nspeed2=-5\r\naccel=abc\r\nx_min=-8\r\nx_max=8\r\nz_min=20\r\nz_max=9\r\n\r\n");
    ASSERT_EQ(m_box.Count(), 1u);
    const std::string text = m_box.Messages()[0].text;
    for (const char* key : {"\"speed2\"", "\"accel\"", "\"z_min\" ist größer als \"z_max\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    // Left out, not guessed: no bound on z, the other limits hold.
    const motionLimits limits = m_app->MotionCore().Limits();
    EXPECT_FALSE(limits.bounds[2].bMin || limits.bounds[2].bMax);
    EXPECT_TRUE(limits.bounds[0].bMin && limits.bounds[0].bMax);
    EXPECT_EQ(limits.speed[1], 200.0f);
}
