// The connection dialog and the servo tester in the running program, with
// virtual controllers on real pseudo-terminals as the serial ports.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "dialogs/statuscolors.h"
#include "linkedappfixture.h"
#include "link/servocommands.h"
#include "model/servo.h"
#include "support/lockingchild.h"
#include "support/openwatch.h"

using namespace std::chrono_literals;

namespace {

// The demo hexapod; ports COM1 and COM3 are virtual controllers, COM2 one that
// another process holds locked, every other port a missing file.
class ConnectionDialogTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo();
        ASSERT_TRUE(Start());
        RunEventsFor(50ms);
        for (int n = 1; n <= 32; ++n)
            SetDevice(n, m_dir.File("missing" + std::to_string(n)));
        for (int n : {1, 2, 3}) {
            m_ports[n] = std::make_unique<CVirtualController>();
            ASSERT_TRUE(m_ports[n]->Start());
            SetDevice(n, m_ports[n]->SlavePath());
        }
        m_locker = std::make_unique<CLockingChild>(m_ports[2]->SlavePath());
        ASSERT_TRUE(m_locker->Locked());
        for (int n : {1, 2, 3})
            ASSERT_TRUE(m_opens[n].Watch(m_ports[n]->SlavePath()));
    }
    void TearDown() override
    {
        Stop();
        m_locker.reset();
    }

    void SetDevice(int n, const std::string& path)
    {
        m_app->m_iniFile.SetString("COM", "device" + std::to_string(n), path, true);
    }

    CDlgStrgSettings& Dialog() { return Frame().m_dlgStrgSettings; }
    template <typename T = QAbstractButton>
    T* Control(QWidget& dialog, int nId)
    {
        return dialog.findChild<T*>(QStringLiteral("ctl%1").arg(nId));
    }
    QRadioButton* Port(int nButton) { return Control<QRadioButton>(Dialog(), 1002 + nButton); }
    std::string Text(QWidget& dialog, int nId)
    {
        QWidget* control = Control<QWidget>(dialog, nId);
        if (auto* label = qobject_cast<QLabel*>(control))
            return label->text().toStdString();
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            return edit->text().toStdString();
        return qobject_cast<QAbstractButton*>(control)->text().toStdString();
    }

    // Opens the dialog and waits for two refreshes of its timer.
    void OpenDialog()
    {
        Frame().OnCommand(ID_CONTROL_INTERFACE);
        ASSERT_TRUE(Dialog().isVisible());
        WaitForRefreshes();
    }
    void WaitForRefreshes() { WaitForTicks(Dialog(), "timer103"); }
    void WaitForTicks(QWidget& dialog, const char* name)
    {
        auto* timer = dialog.findChild<QTimer*>(QString::fromLatin1(name));
        ASSERT_NE(timer, nullptr);
        int ticks = 0;
        auto connection = QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
        EXPECT_TRUE(WaitUntil([&ticks] { return ticks >= 2; }, 10s));
        QObject::disconnect(connection);
    }

    struct radioState {
        const char* text;
        bool bEnabled;
        bool bChecked;
    };
    void ExpectRadios(const std::array<radioState, 4>& expected)
    {
        for (int i = 0; i < 4; ++i) {
            QRadioButton* button = Port(i);
            EXPECT_EQ(button->text().toStdString(), expected[i].text) << "button " << i;
            EXPECT_EQ(button->isEnabled(), expected[i].bEnabled) << expected[i].text;
            EXPECT_EQ(button->isChecked(), expected[i].bChecked) << expected[i].text;
        }
    }

    std::unique_ptr<CVirtualController> m_ports[4];
    std::unique_ptr<CLockingChild> m_locker;
    COpenWatch m_opens[4];
};

}  // namespace

TEST_F(ConnectionDialogTest, OffersTheFreePortsWithoutOpeningAnyAndOpensTheChosenOne)
{
    OpenDialog();
    ExpectRadios({{{"COM1", true, false}, {"COM3", true, false}, {"COM4", false, false}, {"COM5", false, false}}});
    EXPECT_EQ(Text(Dialog(), 1000), "nicht verbunden");
    EXPECT_FALSE(StatusColorIsOpen(Control<QWidget>(Dialog(), 1000)));
    EXPECT_FALSE(Control(Dialog(), 1008)->isEnabled());
    EXPECT_FALSE(Control(Dialog(), 1010)->isEnabled());
    for (int n : {1, 2, 3})
        EXPECT_EQ(m_opens[n].TakeOpens(), 0) << "COM" << n << " opened by a refresh";

    Port(1)->click();
    ASSERT_TRUE(m_app->m_serialCom.IsOpen());
    EXPECT_EQ(m_app->m_serialCom.GetPortName(), "COM3");
    EXPECT_EQ(m_app->m_iniFile.GetInt("COM", "port"), 3);
    EXPECT_EQ(Text(Dialog(), 1000), "verbunden mit COM3");
    EXPECT_TRUE(StatusColorIsOpen(Control<QWidget>(Dialog(), 1000)));
    EXPECT_TRUE(Control(Dialog(), 1008)->isEnabled());
    // The servos are brought to the current pose at once.
    ASSERT_TRUE(m_ports[3]->WaitForBatches(1, 10s));
    EXPECT_GE(m_opens[3].TakeOpens(), 1);

    WaitForRefreshes();
    ExpectRadios({{{"COM1", true, false}, {"COM3", true, true}, {"COM4", false, false}, {"COM5", false, false}}});
    EXPECT_EQ(m_opens[1].TakeOpens(), 0);
    EXPECT_EQ(m_opens[2].TakeOpens(), 0);
    EXPECT_EQ(m_opens[3].TakeOpens(), 0);
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(ConnectionDialogTest, TrennenClosesAndTheSamePortCanBeChosenAgain)
{
    OpenDialog();
    Port(0)->click();
    ASSERT_EQ(m_app->m_serialCom.GetPortName(), "COM1");
    Control(Dialog(), 1008)->click();
    EXPECT_FALSE(m_app->m_serialCom.IsOpen());
    EXPECT_EQ(Text(Dialog(), 1000), "nicht verbunden");
    ExpectRadios({{{"COM1", true, false}, {"COM3", true, false}, {"COM4", false, false}, {"COM5", false, false}}});

    Port(0)->click();
    EXPECT_EQ(m_app->m_serialCom.GetPortName(), "COM1");
}

TEST_F(ConnectionDialogTest, TheTestTextGoesOutByteByByteAndTheAnswerShowsIn1011)
{
    OpenDialog();
    Port(0)->click();
    ASSERT_TRUE(m_ports[1]->WaitForBatches(1, 10s));
    const std::size_t before = m_ports[1]->ReceivedCount();

    auto* edit = Control<QLineEdit>(Dialog(), 1009);
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    Control(Dialog(), 1010)->click();
    ASSERT_TRUE(m_ports[1]->WaitForReceived(before + 3, 10s));
    EXPECT_EQ(m_ports[1]->Received().substr(before), "abc");

    // The controller answers; the remote keypad still gets every byte.
    ASSERT_TRUE(m_ports[1]->SendBytes(std::string("ok\\\r\n\x01", 6)));
    ASSERT_TRUE(WaitUntil([this] { return Text(Dialog(), 1011) == "ok\\\\\\x0d\\x0a\\x01"; }, 10s))
        << Text(Dialog(), 1011);
    ASSERT_TRUE(m_ports[1]->SendKey('A', true));
    ASSERT_TRUE(WaitUntil([this] { return Frame().GetActiveMove() == ID_MOVE_LEFT; }, 10s));
    ASSERT_TRUE(m_ports[1]->SendKey('A', false));
    ASSERT_TRUE(WaitUntil([this] { return Frame().GetActiveMove() == 0; }, 10s));
    EXPECT_EQ(Text(Dialog(), 1011), "ok\\\\\\x0d\\x0a\\x01(KA0)(KA1)");

    // Bounded, the newest at the end, whole bytes only.
    ASSERT_TRUE(m_ports[1]->SendBytes(std::string(300, 'x') + "\x7f" + "end"));
    ASSERT_TRUE(WaitUntil([this] { return Text(Dialog(), 1011).ends_with("\\x7fend"); }, 10s));
    const std::string shown = Text(Dialog(), 1011);
    EXPECT_LE(shown.size(), CDlgStrgSettings::kMaxReceivedChars);
    EXPECT_GE(shown.size(), CDlgStrgSettings::kMaxReceivedChars - 3);
    EXPECT_EQ(shown.find_first_not_of('x'), shown.size() - 7);

    // A fresh opening starts empty.
    Frame().OnCommand(ID_CONTROL_INTERFACE);
    OpenDialog();
    EXPECT_EQ(Text(Dialog(), 1011), "");
}

// The controller on COM1 stops reading while a long write is on the line.
// The connection dialog's "&Send" and the servo tester's refreshes go on
// without waiting for the line, and Pause drops the text that waits: when
// the line flows again, the machine never gets it.
TEST_F(ConnectionDialogTest, OnALineThatTakesNothingTheDialogsGoOnAndPauseDropsTheText)
{
    OpenDialog();
    Port(0)->click();
    ASSERT_TRUE(m_ports[1]->WaitForBatches(1, 10s));
    Frame().OnCommand(ID_CONTROL_SERVOTESTER);
    CDlgStrgServoTester& tester = Frame().m_dlgStrgServoTester;
    ASSERT_TRUE(tester.isVisible());
    CSerialCom& link = m_app->m_serialCom;
    const std::size_t before = m_ports[1]->ReceivedCount();
    m_ports[1]->PauseReading(true);
    const std::string flood(256 * 1024, 'x');  // far beyond the pseudo-terminal's buffer
    ASSERT_TRUE(link.QueueBytes(flood.data(), flood.size()));
    ASSERT_TRUE(WaitUntil([&link] { return link.LineStats().nLagMs == 0; })) << "the flood was not taken";
    {
        CWatchdog watchdog(30s, "the dialogs on a line that takes nothing");
        auto* edit = Control<QLineEdit>(Dialog(), 1009);
        edit->setFocus();
        QTest::keyClicks(edit, "abc");
        Control(Dialog(), 1010)->click();
        WaitForTicks(tester, "timer101");
        Tap(Qt::Key_Pause);
        EXPECT_TRUE(m_app->MotionCore().IsStopped());
        EXPECT_TRUE(link.LineHalted());
    }

    m_ports[1]->PauseReading(false);
    ASSERT_TRUE(m_ports[1]->WaitForReceived(before + flood.size(), 20s));
    Frame().ReleaseEmergencyStop(false);
    const std::string marker = "<released>";
    ASSERT_TRUE(link.QueueBytes(marker.data(), marker.size()));
    ASSERT_TRUE(m_ports[1]->WaitForReceived(before + flood.size() + marker.size(), 20s));
    EXPECT_EQ(m_ports[1]->Received().substr(before), flood + marker);
    EXPECT_EQ(m_box.Count(), 0u);
}

TEST_F(ConnectionDialogTest, StartUpBoxWritesConnect)
{
    OpenDialog();
    auto* box = Control(Dialog(), 1006);
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_EQ(m_app->m_iniFile.GetInt("COM", "connect"), 1);
    box->click();
    EXPECT_EQ(m_app->m_iniFile.GetInt("COM", "connect"), 0);
}

namespace {

// The servo tester with the link open to the controller on COM1.
class ServoTesterTest : public CLinkedAppFixture {
protected:
    void SetUp() override
    {
        CopyDemo(m_bLimits);
        if (m_bLimits) {
            ASSERT_TRUE(m_controller.Start(CVirtualController::kLineSpeed));
        }
        ASSERT_TRUE(StartWithController());
        Frame().OnCommand(ID_CONTROL_SERVOTESTER);
        ASSERT_TRUE(Tester().isVisible());
        Tester().findChild<QAbstractButton*>(QStringLiteral("ctl1022"))->click();
        ASSERT_TRUE(m_app->m_serialCom.IsOpen());
    }
    void TearDown() override { Stop(); }

    CDlgStrgServoTester& Tester() { return Frame().m_dlgStrgServoTester; }
    QSlider* Slider(int nId) { return Tester().findChild<QSlider*>(QStringLiteral("ctl%1").arg(nId)); }
    std::string AngleText(int nServo)
    {
        return Tester().findChild<QLabel*>(QStringLiteral("ctl%1").arg(31 + nServo))->text().toStdString();
    }
    // The slider positions match the servos' angles (mirrored for 2, 4, 6).
    bool SlidersFollowServos()
    {
        for (int n = 1; n <= 6; ++n) {
            const int angle = static_cast<int>(FindServo(n)->m_fAngle);
            const int position = n % 2 == 1 ? angle : 190 - angle;
            if (Slider(23 + n)->value() != std::clamp(position, 0, 190))
                return false;
        }
        return true;
    }

    bool m_bLimits = false;  // the demo's section "limits", the controller at line speed
};

class LimitedServoTesterTest : public ServoTesterTest {
protected:
    LimitedServoTesterTest() { m_bLimits = true; }

    // Drags slider 25 to the position in one move and waits until servo 2's
    // ramp has ended on its command; returns that command.
    std::string DragServo2(int nPosition, std::set<std::string>& shownTexts)
    {
        Slider(25)->setSliderPosition(nPosition);
        const std::string command = FormatServoCommand(*FindServo(2));
        EXPECT_TRUE(WaitUntil([&] {
            shownTexts.insert(AngleText(2));
            return m_controller.Received().ends_with(command) && m_app->m_serialCom.ServoRamps()[1] == -1;
        }, 20s));
        return command;
    }
};

}  // namespace

// With the limits on, slider 25 dragged from the top to the bottom in one
// quick move: the machine gets servo 2's commands as a ramp, no step beyond
// the speed limit in a batch's time, ending on the new angle, and the text
// below the slider shows the machine's way there.
TEST_F(LimitedServoTesterTest, AQuickDragArrivesAsARampWithinTheSpeedLimitAndShowsInTheTester)
{
    ASSERT_TRUE(WaitUntil([this] { return SlidersFollowServos(); }, 10s));
    std::set<std::string> shown;
    const std::string top = DragServo2(0, shown);
    const std::size_t before = m_controller.ReceivedCount();
    shown.clear();
    DragServo2(190, shown);
    EXPECT_TRUE(WaitUntil([this] { return AngleText(2) == "0"; }, 10s)) << AngleText(2);
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const std::string& text) {
        const int angle = std::atoi(text.c_str());
        return angle > 0 && angle < 180;
    })) << "the ramp never showed";

    const float unitsPerDegree = std::fabs(FindServo(2)->m_fAngleFactor) / 90.0f;
    const double unitsPerSecond = m_app->MotionCore().Limits().speed[1] * unitsPerDegree;
    const int allowed = static_cast<int>(std::floor(unitsPerSecond * kServoBatchLength / CSerialCom::kLineBytesPerSecond));
    const std::string wire = m_controller.Received().substr(before);
    ASSERT_EQ(wire.size() % kServoCommandLength, 0u) << wire;
    ASSERT_GE(wire.size(), 3u * kServoCommandLength) << "not a ramp: " << wire;
    int previous = std::atoi(top.substr(3, 3).c_str());
    for (std::size_t at = 0; at < wire.size(); at += kServoCommandLength) {
        ASSERT_EQ(wire.substr(at, 3), "(m1") << wire;
        const int value = std::atoi(wire.substr(at + 3, 3).c_str());
        EXPECT_LE(std::abs(value - previous), allowed) << "from " << previous << " to " << value;
        previous = value;
    }
}

TEST_F(ServoTesterTest, ASliderStepSendsOneCommandForItsServo)
{
    EXPECT_EQ(Tester().findChild<QLabel*>(QStringLiteral("ctl1012"))->text(), "verbunden mit COM1");
    EXPECT_EQ(Tester().findChild<QAbstractButton*>(QStringLiteral("ctl1022"))->text(), "Trennen");
    ASSERT_TRUE(WaitUntil([this] { return SlidersFollowServos(); }, 10s));
    const std::size_t before = m_controller.ReceivedCount();

    // Home and End move no servo; a drag to 40 on slider 25 does.
    Slider(25)->triggerAction(QAbstractSlider::SliderToMinimum);
    Slider(25)->setSliderPosition(40);  // a drag reports its position
    ASSERT_TRUE(m_controller.WaitForReceived(before + kServoCommandLength, 10s));
    EXPECT_FLOAT_EQ(FindServo(2)->m_fAngle, 150.0f);
    EXPECT_EQ(AngleText(2), "150");
    EXPECT_EQ(m_controller.Received().substr(before), FormatServoCommand(*FindServo(2)));

    // A page step on slider 24 counts too.
    const int position = Slider(24)->value();
    Slider(24)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_TRUE(m_controller.WaitForReceived(before + 2 * kServoCommandLength, 10s));
    EXPECT_EQ(static_cast<int>(FindServo(1)->m_fAngle), std::min(position + 10, 190));
    EXPECT_EQ(m_controller.Received().substr(before + kServoCommandLength), FormatServoCommand(*FindServo(1)));
    EXPECT_EQ(m_controller.ReceivedCount(), before + 2 * kServoCommandLength);

    // "Trennen" closes the link and disables the sliders.
    Tester().findChild<QAbstractButton*>(QStringLiteral("ctl1022"))->click();
    EXPECT_FALSE(m_app->m_serialCom.IsOpen());
    EXPECT_FALSE(Slider(24)->isEnabled());
    EXPECT_EQ(Tester().findChild<QAbstractButton*>(QStringLiteral("ctl1022"))->text(), "verbinden");
}

TEST_F(ServoTesterTest, SlidersFollowAKeyboardMove)
{
    ASSERT_TRUE(WaitUntil([this] { return SlidersFollowServos(); }, 10s));
    const float before = FindServo(1)->m_fAngle;
    View().requestActivate();
    Tap(Qt::Key_PageUp);
    Tap(Qt::Key_PageUp);
    ASSERT_NE(FindServo(1)->m_fAngle, before);
    EXPECT_TRUE(WaitUntil([this] { return SlidersFollowServos(); }, 10s));
}

TEST_F(ServoTesterTest, TesterAndPlaybackTogetherKeepEveryCommandWhole)
{
    // A long glide plays while the tester drives servo 2 back and forth.
    WriteTextFile(m_dir.File("recordfile.txt"),
                  "[1]\r\nx=2\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=100000\r\nmovement_type=2\r\n\r\n"
                  "[2]\r\nx=0\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\nstarttime=0\r\nendtime=0\r\nmovement_type=0\r\n\r\n");
    View().requestActivate();
    Tap(Qt::Key_F6);
    ASSERT_TRUE(m_controller.WaitForBatches(3, 10s));
    for (int i = 0; i < 60; ++i) {
        Slider(25)->setSliderPosition(i % 2 == 0 ? 30 : 60);
        RunEventsFor(2ms);
    }
    ASSERT_TRUE(m_controller.WaitForBatches(20, 20s));
    Tap(Qt::Key_F7);

    // The wire: nothing but 7-byte commands; each "(m0" starts a whole batch
    // of servos 0 to 5, and every other command is the tester's servo 2.
    const std::string wire = m_controller.Received();
    static const std::regex command(R"(\(m[0-5](0[1-9][0-9]|1[0-9][0-9]|200)\))");
    ASSERT_EQ(wire.size() % kServoCommandLength, 0u);
    int singles = 0;
    for (std::size_t i = 0; i < wire.size();) {
        const std::string first = wire.substr(i, kServoCommandLength);
        ASSERT_TRUE(std::regex_match(first, command)) << "at " << i << ": " << first;
        if (first[2] == '0') {
            ASSERT_LE(i + kServoBatchLength, wire.size());
            for (int servo = 1; servo < 6; ++servo) {
                const std::string next = wire.substr(i + servo * kServoCommandLength, kServoCommandLength);
                ASSERT_TRUE(std::regex_match(next, command)) << next;
                ASSERT_EQ(next[2], '0' + servo) << "batch at " << i << " split";
            }
            i += kServoBatchLength;
        } else {
            ASSERT_EQ(first[2], '1') << "at " << i;
            ++singles;
            i += kServoCommandLength;
        }
    }
    EXPECT_GE(singles, 10);
}
