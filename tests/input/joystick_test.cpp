// The joystick's polling thread on SDL2's real joystick layer, driven by
// SDL virtual joysticks: readings to commands and factors, the polling
// periods, hot-plugging, suspending, and the end of the thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QThread>

#include "config/inifile.h"
#include "input/inputtarget.h"
#include "input/joystick.h"
#include "input/sdljoystickdevices.h"
#include "model/motioncore.h"
#include "qtapp.h"
#include "support/virtualjoystick.h"
#include "support/waituntil.h"

using namespace std::chrono_literals;

namespace {

struct command {
    unsigned long nPass;
    int nCommand;
    float fFactor;
};

// The main view as the joystick sees it: records every command with the
// pass that gave it.
class CRecordingView : public IInputTarget {
public:
    void ExecuteAndRelease(int nCommand, float fFactor) override
    {
        const unsigned long pass = theJoystick ? theJoystick->PassesStarted() : 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back({pass, nCommand, fFactor});
    }
    bool IsRecording() const override { return m_bRecording; }

    std::vector<command> Commands()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }

    std::atomic<bool> m_bRecording{false};

private:
    std::mutex m_mutex;
    std::vector<command> m_commands;
};

// Joysticks that answer as told: for the case SDL cannot show, where
// joystick 0 does not answer while joystick 1 does.
class CScriptedDevices : public IJoystickDevices {
public:
    CScriptedDevices(bool bFirst, bool bSecond) : m_bAnswers{bFirst, bSecond} {}
    int NumDevices() override { return 2; }
    bool Read(int nJoystick, joystickReading& reading, joystickCaps& caps) override
    {
        reading = joystickReading{};
        caps = joystickCaps{};
        return m_bAnswers[nJoystick];
    }

private:
    bool m_bAnswers[2];
};

constexpr int kSleepTime = 1;
constexpr int kSuspendTime = 7;

class JoystickTest : public ::testing::Test {
protected:
    JoystickTest()
    {
        TheQtApp();
        m_ini.SetFloat("joystick", "translationfactor", 1.0f, true);
        m_ini.SetFloat("joystick", "rotationfactor", 2.0f, true);
        m_ini.SetInt("joystick", "sleeptime", kSleepTime, true);
        m_ini.SetInt("joystick", "suspendtime", kSuspendTime, true);
        // SDL stays up for the whole test, so virtual joysticks come and go
        // without starting it anew under the polling thread.
        m_bSdl = StartSdlJoysticks();
    }
    ~JoystickTest() override
    {
        m_joystick.reset();
        if (m_bSdl)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void Start(std::unique_ptr<IJoystickDevices> pDevices = std::make_unique<CSdlJoystickDevices>())
    {
        m_joystick = std::make_unique<CJoystick>(std::move(pDevices), [this] { return &m_view; });
    }

    // Waits until n passes that began after this call have ended.
    bool WaitForPasses(unsigned long n)
    {
        const unsigned long from = m_joystick->PassesStarted();
        return WaitUntil([&] { return m_joystick->PassesEnded() >= from + n; });
    }

    // The commands of the first pass that begins after this call.
    std::vector<command> CommandsOfNextPass()
    {
        const unsigned long pass = m_joystick->PassesStarted() + 1;
        EXPECT_TRUE(WaitUntil([&] { return m_joystick->PassesEnded() >= pass; }));
        std::vector<command> result;
        for (const command& c : m_view.Commands()) {
            if (c.nPass == pass)
                result.push_back(c);
        }
        return result;
    }

    CIniFile m_ini;
    bool m_bSdl = false;
    CRecordingView m_view;
    std::unique_ptr<CJoystick> m_joystick;
};

std::string Describe(const std::vector<command>& commands)
{
    std::string text;
    for (const command& c : commands)
        text += std::to_string(c.nCommand) + " x " + std::to_string(c.fFactor) + "; ";
    return text.empty() ? "nothing" : text;
}

}  // namespace

TEST_F(JoystickTest, StepFactorIsExponentialInSinglePrecision)
{
    EXPECT_FLOAT_EQ(CJoystick::StepFactor(0, 1.0f), std::exp(1.0f) - 1.0f);
    EXPECT_NEAR(CJoystick::StepFactor(29695, 1.0f), 0.09832f, 1e-5f);
    EXPECT_FLOAT_EQ(CJoystick::StepFactor(32768, 5.0f), 0.0f);
    EXPECT_FLOAT_EQ(CJoystick::StepFactor(65535, 2.0f), std::exp(32767.0f * 2.0f / 32768.0f) - 1.0f);
}

TEST_F(JoystickTest, ReadingsGiveTheirCommandsAndFactors)
{
    ASSERT_TRUE(m_bSdl);
    // Joystick 0 has a hat, joystick 1 has none; each case moves one of
    // them, the other rests.
    CVirtualJoystick withHat(4, 1);
    CVirtualJoystick hatless(4, 0);
    ASSERT_TRUE(withHat.IsAttached());
    ASSERT_TRUE(hatless.IsAttached());
    Start();

    const float e1 = std::exp(1.0f) - 1.0f;
    const float full = CJoystick::StepFactor(65535, 1.0f);
    const float fullRotation = CJoystick::StepFactor(65535, 2.0f);
    struct testCase {
        const char* name;
        bool bHatless;
        unsigned int x, y, buttons;
        Uint8 hat;
        bool bRecording;
        std::vector<std::pair<int, float>> expected;
    };
    const std::vector<testCase> cases = {
        {"centred", false, 32768, 32768, 0, SDL_HAT_CENTERED, false, {}},
        {"X = 0", false, 0, 32768, 0, SDL_HAT_CENTERED, false, {{ID_MOVE_LEFT, e1}}},
        {"X = 29695", false, 29695, 32768, 0, SDL_HAT_CENTERED, false, {{ID_MOVE_LEFT, CJoystick::StepFactor(29695, 1.0f)}}},
        {"X = 29696", false, 29696, 32768, 0, SDL_HAT_CENTERED, false, {}},
        {"X = 35840", false, 35840, 32768, 0, SDL_HAT_CENTERED, false, {}},
        {"X = 35841", false, 35841, 32768, 0, SDL_HAT_CENTERED, false, {{ID_MOVE_RIGHT, CJoystick::StepFactor(35841, 1.0f)}}},
        {"X = 0 and Y = 65535", false, 0, 65535, 0, SDL_HAT_CENTERED, false, {{ID_MOVE_LEFT, e1}, {ID_MOVE_FORWARD, full}}},
        {"Y = 0", false, 32768, 0, 0, SDL_HAT_CENTERED, false, {{ID_MOVE_BACKWARD, e1}}},
        {"button 1 and X = 65535", false, 65535, 32768, 1, SDL_HAT_CENTERED, false, {{ID_ROTATE_Z_RIGHT, fullRotation}}},
        {"button 1 and Y = 0", false, 32768, 0, 1, SDL_HAT_CENTERED, false, {{ID_ROTATE_X_BACK, CJoystick::StepFactor(0, 2.0f)}}},
        {"button 2", false, 0, 32768, 2, SDL_HAT_CENTERED, false, {{ID_MOVE_CENTER, 1.0f}}},
        {"button 3", false, 32768, 32768, 4, SDL_HAT_CENTERED, false, {{ID_RECORD_RECORD, 1.0f}}},
        {"button 4, not recording", false, 32768, 32768, 8, SDL_HAT_CENTERED, false, {{ID_RECORD_PLAY, 1.0f}}},
        {"button 4 while recording", false, 32768, 32768, 8, SDL_HAT_CENTERED, true, {{ID_RECORD_STOP, 1.0f}}},
        {"hat 0", false, 32768, 32768, 0, SDL_HAT_UP, false, {{ID_MOVE_UP, 1.0f}}},
        {"hat 9000", false, 32768, 32768, 0, SDL_HAT_RIGHT, false, {{ID_ROTATE_Y_LEFT, 2.0f}}},
        {"hat 18000", false, 32768, 32768, 0, SDL_HAT_DOWN, false, {{ID_MOVE_DOWN, 1.0f}}},
        {"hat 27000", false, 32768, 32768, 0, SDL_HAT_LEFT, false, {{ID_ROTATE_Y_RIGHT, 2.0f}}},
        {"hat 4500", false, 32768, 32768, 0, SDL_HAT_RIGHTUP, false, {}},
        {"hat 0 and X = 0", false, 0, 32768, 0, SDL_HAT_UP, false, {{ID_MOVE_LEFT, e1}, {ID_MOVE_UP, 1.0f}}},
        {"buttons 1 and 2 with a hat", false, 32768, 32768, 3, SDL_HAT_CENTERED, false, {}},
        {"hatless, mask 3", true, 32768, 32768, 3, SDL_HAT_CENTERED, false, {{ID_ROTATE_Y_RIGHT, 2.0f}}},
        {"hatless, mask 7", true, 32768, 32768, 7, SDL_HAT_CENTERED, false, {{ID_MOVE_DOWN, 1.0f}}},
        {"hatless, mask 11", true, 32768, 32768, 11, SDL_HAT_CENTERED, false, {{ID_ROTATE_Y_LEFT, 2.0f}}},
        {"hatless, mask 15", true, 32768, 32768, 15, SDL_HAT_CENTERED, false, {{ID_MOVE_UP, 1.0f}}},
        {"hatless, mask 5", true, 32768, 32768, 5, SDL_HAT_CENTERED, false, {}},
    };

    for (const testCase& c : cases) {
        CVirtualJoystick& moved = c.bHatless ? hatless : withHat;
        withHat.Release();
        hatless.Release();
        moved.SetAxes(c.x, c.y);
        moved.SetButtons(c.buttons);
        if (!c.bHatless)
            moved.SetHat(c.hat);
        m_view.m_bRecording = c.bRecording;

        const std::vector<command> got = CommandsOfNextPass();
        ASSERT_EQ(got.size(), c.expected.size()) << c.name << ": " << Describe(got);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].nCommand, c.expected[i].first) << c.name;
            EXPECT_NEAR(got[i].fFactor, c.expected[i].second, 1e-5f) << c.name;
        }
        // A pass with a joystick answering keeps the short period.
        EXPECT_EQ(theJoystickPeriod, kSleepTime) << c.name;
    }
}

TEST_F(JoystickTest, AHeldButtonRepeatsItsCommandOnEveryPass)
{
    CVirtualJoystick stick(4, 1);
    ASSERT_TRUE(stick.IsAttached());
    Start();
    m_view.m_bRecording = true;
    stick.SetButtons(8);
    for (int i = 0; i < 3; ++i) {
        const std::vector<command> got = CommandsOfNextPass();
        ASSERT_EQ(got.size(), 1u) << Describe(got);
        EXPECT_EQ(got[0].nCommand, ID_RECORD_STOP);
    }
}

TEST_F(JoystickTest, ThePeriodFollowsWhichJoysticksAnswer)
{
    struct testCase {
        const char* name;
        bool bFirst, bSecond;
        int nPeriod;
    };
    for (const testCase& c : {testCase{"none", false, false, kSuspendTime},
                              testCase{"only joystick 1", false, true, kSleepTime},
                              testCase{"only joystick 0", true, false, kSleepTime},
                              testCase{"both", true, true, kSleepTime}}) {
        theJoystickPeriod = -1;
        Start(std::make_unique<CScriptedDevices>(c.bFirst, c.bSecond));
        ASSERT_TRUE(WaitForPasses(2)) << c.name;
        EXPECT_EQ(theJoystickPeriod, c.nPeriod) << c.name;
        m_joystick.reset();
    }
}

TEST_F(JoystickTest, ThePeriodIsLongWithoutJoysticksAndShortWithTwo)
{
    Start();
    ASSERT_TRUE(WaitForPasses(2));
    EXPECT_EQ(theJoystickPeriod, kSuspendTime);
    m_joystick.reset();

    CVirtualJoystick first(4, 1);
    CVirtualJoystick second(4, 0);
    Start();
    ASSERT_TRUE(WaitForPasses(2));
    EXPECT_EQ(theJoystickPeriod, kSleepTime);
}

TEST_F(JoystickTest, AJoystickPluggedInOrPulledOutWhilePollingIsFollowed)
{
    Start();
    ASSERT_TRUE(WaitUntil([] { return theJoystickPeriod == kSuspendTime; }));

    auto stick = std::make_unique<CVirtualJoystick>(4, 1);
    ASSERT_TRUE(stick->IsAttached());
    stick->SetAxes(0, 32768);
    ASSERT_TRUE(WaitUntil([] { return theJoystickPeriod == kSleepTime; }));
    const std::vector<command> got = CommandsOfNextPass();
    ASSERT_EQ(got.size(), 1u) << Describe(got);
    EXPECT_EQ(got[0].nCommand, ID_MOVE_LEFT);

    stick.reset();
    ASSERT_TRUE(WaitUntil([] { return theJoystickPeriod == kSuspendTime; }));
    EXPECT_TRUE(CommandsOfNextPass().empty());

    // Plugged in again: picked up once more.
    CVirtualJoystick again(4, 0);
    again.SetAxes(65535, 32768);
    ASSERT_TRUE(WaitUntil([] { return theJoystickPeriod == kSleepTime; }));
    const std::vector<command> after = CommandsOfNextPass();
    ASSERT_EQ(after.size(), 1u) << Describe(after);
    EXPECT_EQ(after[0].nCommand, ID_MOVE_RIGHT);
}

TEST_F(JoystickTest, WhenTheFirstJoystickGoesTheSecondBecomesJoystickZero)
{
    auto first = std::make_unique<CVirtualJoystick>(4, 1);
    CVirtualJoystick second(4, 0);
    second.SetButtons(2);
    Start();
    ASSERT_EQ(CommandsOfNextPass().size(), 1u);
    first.reset();
    ASSERT_TRUE(WaitForPasses(1));
    const std::vector<command> got = CommandsOfNextPass();
    ASSERT_EQ(got.size(), 1u) << Describe(got);
    EXPECT_EQ(got[0].nCommand, ID_MOVE_CENTER);
    EXPECT_EQ(theJoystickPeriod, kSleepTime);
}

TEST_F(JoystickTest, SuspendedPollingReadsNothingUntilStartedAgain)
{
    CVirtualJoystick stick(4, 1);
    stick.SetAxes(0, 32768);
    Start();
    ASSERT_TRUE(theJoystickActive);
    ASSERT_TRUE(WaitForPasses(1));

    m_joystick->SuspendPolling();
    EXPECT_FALSE(theJoystickActive);
    // The pass in progress ends; then the thread stays parked.
    ASSERT_TRUE(WaitUntil([this] { return m_joystick->PassesEnded() == m_joystick->PassesStarted(); }));
    const std::size_t before = m_view.Commands().size();
    const unsigned long passes = m_joystick->PassesStarted();
    std::this_thread::sleep_for(100ms);  // a hundred periods: long enough to see a pass that should not come
    EXPECT_EQ(m_joystick->PassesStarted(), passes);
    EXPECT_EQ(m_view.Commands().size(), before);

    m_joystick->StartPolling();
    EXPECT_TRUE(theJoystickActive);
    ASSERT_TRUE(WaitUntil([&] { return m_view.Commands().size() > before; }));
}

TEST_F(JoystickTest, TheDialogsValuesActFromTheNextPass)
{
    CVirtualJoystick stick(4, 1);
    stick.SetAxes(0, 32768);
    Start();
    m_joystick->m_translationFactor = 0.5f;
    const std::vector<command> got = CommandsOfNextPass();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].fFactor, std::exp(0.5f) - 1.0f, 1e-5f);
}

TEST_F(JoystickTest, DestructionStoresTheSpeedsAndThePeriodButNotTheSuspendTime)
{
    m_ini.SetFloat("joystick", "suspendtime", 7.0f, true);
    Start();
    m_joystick->m_translationFactor = 1.25f;
    m_joystick->m_rotationFactor = 0.333333f;
    m_joystick->m_sleepTime = 42;
    m_joystick->m_suspendTime = 99;
    m_joystick.reset();

    EXPECT_EQ(theJoystick, nullptr);
    EXPECT_FALSE(theJoystickRun);
    EXPECT_EQ(m_ini.GetString("joystick", "translationfactor"), "1.25");
    EXPECT_EQ(m_ini.GetString("joystick", "rotationfactor"), "0.333333");
    EXPECT_EQ(m_ini.GetString("joystick", "sleeptime"), "42");
    EXPECT_EQ(m_ini.GetString("joystick", "suspendtime"), "7");
}

TEST_F(JoystickTest, DestructionEndsAThreadThatWaitsForTheUserInterfaceThread)
{
    // The view hands the key release to this thread and waits for it, as
    // the real one does; the joystick is destroyed while the thread waits.
    class CWaitingView : public IInputTarget {
    public:
        void ExecuteAndRelease(int, float) override
        {
            m_bWaiting = true;
            QMetaObject::invokeMethod(&m_receiver, [this] { ++m_nReleases; }, Qt::BlockingQueuedConnection);
            m_bWaiting = false;
        }
        bool IsRecording() const override { return false; }
        QObject m_receiver;
        std::atomic<bool> m_bWaiting{false};
        std::atomic<int> m_nReleases{0};
    } view;

    CVirtualJoystick stick(4, 1);
    stick.SetAxes(0, 0);  // two commands a pass
    m_joystick = std::make_unique<CJoystick>(std::make_unique<CSdlJoystickDevices>(), [&view] { return &view; });
    // This thread handles no events here, so the polling thread soon waits
    // for it.
    const auto deadline = std::chrono::steady_clock::now() + kHangTimeout;
    while (!view.m_bWaiting && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(view.m_bWaiting);
    m_joystick.reset();
    // The pass in progress was finished, both of its commands released.
    EXPECT_FALSE(view.m_bWaiting);
    EXPECT_GE(view.m_nReleases, 2);
    EXPECT_EQ(view.m_nReleases % 2, 0);
}
