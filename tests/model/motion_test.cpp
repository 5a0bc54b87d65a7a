/*
 * Runs move commands, absolute moves and relative moves on a platform and checks both the pose
 * they leave and what they report through the move hooks. The fixture puts the increments into a
 * store, builds the platform and installs hooks that append to its own lists and counters, so a
 * test acts first and then compares pose and records. Hooks stay installed until they are
 * replaced, so each test has to drop its own before the objects they capture are gone. Exact float
 * comparison works because the steps are binary fractions or whole numbers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/inifile.h"
#include "model/motion.h"
#include "model/plattform.h"

namespace {

// A platform with increments 0.5 cm and 1 degree, and hooks that record what
// a move hands on.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The increments go into the store before the platform is built, so that they are there
        // for it to take up.
        m_ini.SetString("plattform", "incr_translation", "0.5", true);
        m_ini.SetString("plattform", "incr_rotation", "1", true);
        m_plattform = new CPlattform();
        CMoveHooks hooks;
        hooks.setActiveMove = [this](int n) { m_activeMoves.push_back(n); };
        hooks.sendAllServos = [this] { ++m_sends; return true; };
        hooks.statusText = [this](const std::string& text) { m_status.push_back(text); };
        hooks.recorderCommand = [this](int n, CChildView*) { m_recorderCommands.push_back(n); };
        SetMoveHooks(hooks);
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so they go before it does. The platform is deleted here
        // while m_ini, a member, still exists.
        SetMoveHooks({});
        delete m_plattform;
    }

    Vector3 Position() const
    {
        Vector3 v;
        m_plattform->GetPosition(v);
        return v;
    }
    Vector3 Orientation() const
    {
        Vector3 v;
        m_plattform->GetOrientation(v);
        return v;
    }

    CIniFile m_ini;
    CPlattform* m_plattform = nullptr;
    std::vector<int> m_activeMoves;
    std::vector<int> m_recorderCommands;
    std::vector<std::string> m_status;
    int m_sends = 0;
};

}  // namespace

TEST_F(MotionTest, EachMoveCommandChangesOneCoordinate)
{
    struct Case {
        int command;
        Vector3 position;
        // A, the turn about Y, is kept in x and B, the turn about X, in y. A step of -1 from 0
        // wraps to 359.
        Vector3 orientation;  // A, B, C
    } cases[] = {
        {ID_MOVE_LEFT, {-0.5f, 0, 0}, {}},        {ID_MOVE_RIGHT, {0.5f, 0, 0}, {}},
        {ID_MOVE_UP, {0, 0.5f, 0}, {}},           {ID_MOVE_DOWN, {0, -0.5f, 0}, {}},
        {ID_MOVE_FORWARD, {0, 0, 0.5f}, {}},      {ID_MOVE_BACKWARD, {0, 0, -0.5f}, {}},
        {ID_ROTATE_Y_LEFT, {}, {1, 0, 0}},        {ID_ROTATE_Y_RIGHT, {}, {359, 0, 0}},
        {ID_ROTATE_X_BACK, {}, {0, 1, 0}},        {ID_ROTATE_X_FORWARD, {}, {0, 359, 0}},
        {ID_ROTATE_Z_LEFT, {}, {0, 0, 1}},        {ID_ROTATE_Z_RIGHT, {}, {0, 0, 359}},
    };
    for (const Case& c : cases) {
        // Each case starts from the zero pose, so a change left over from the case before cannot
        // hide in the result.
        m_plattform->SetPosition({});
        m_plattform->SetOrientation({});
        const int sendsBefore = m_sends;
        ExecuteCommand(c.command, nullptr, 1.0f);
        EXPECT_EQ(Position(), c.position) << c.command;
        EXPECT_EQ(Orientation(), c.orientation) << c.command;
        EXPECT_EQ(m_sends, sendsBefore + 1) << c.command;
        EXPECT_EQ(m_activeMoves.back(), c.command);
        EXPECT_EQ(m_status.back(), "Bereit");
    }
}

TEST_F(MotionTest, FactorScalesTheIncrement)
{
    ExecuteCommand(ID_MOVE_RIGHT, nullptr, 0.25f);
    EXPECT_EQ(Position().x, 0.125f);
}

TEST_F(MotionTest, RotationsWrapIntoTheClosedRange)
{
    struct Case {
        float startB;
        float factor;
        int command;
        // 359 + 2 = 361 wraps to 1 and 0 - 1 = -1 wraps to 359.
        float expectedB;
    } cases[] = {
        {359, 2, ID_ROTATE_X_BACK, 1},
        {0, 1, ID_ROTATE_X_FORWARD, 359},
        {359, 1, ID_ROTATE_X_BACK, 360},  // 360 itself stays
    };
    for (const Case& c : cases) {
        m_plattform->SetOrientation({0, c.startB, 0});
        ExecuteCommand(c.command, nullptr, c.factor);
        EXPECT_EQ(Orientation().y, c.expectedB) << c.startB;
    }
}

TEST_F(MotionTest, CentreGoesToTheStartPoseWhateverTheFactor)
{
    m_plattform->SetPosition({3, 4, 5});
    m_plattform->SetOrientation({10, 20, 30});
    ExecuteCommand(ID_MOVE_CENTER, nullptr, 7.0f);
    EXPECT_EQ(Position(), (Vector3{0, 21, 0}));
    EXPECT_EQ(Orientation(), (Vector3{0, 0, 0}));
}

TEST_F(MotionTest, OtherNumbersOnlySetTheActiveMove)
{
    ExecuteCommand(ID_MOVE_CENTER + 1, nullptr, 1.0f);
    // A recorder number is reported as the active move and also handed to recorderCommand; neither
    // number moves the platform or sends to the servos.
    ExecuteCommand(ID_RECORD_PLAY, nullptr, 1.0f);
    EXPECT_EQ(m_activeMoves, (std::vector<int>{ID_MOVE_CENTER + 1, ID_RECORD_PLAY}));
    EXPECT_EQ(m_recorderCommands, (std::vector<int>{ID_RECORD_PLAY}));
    EXPECT_EQ(m_sends, 0);
    EXPECT_EQ(Position(), (Vector3{}));
}

TEST_F(MotionTest, ZeroIncrementsStillRunTheAfterMoveSequence)
{
    // A step of zero leaves the pose alone, yet the servos are still sent to once.
    m_plattform->m_fIncrTranslation = 0;
    ExecuteCommand(ID_MOVE_LEFT, nullptr, 1.0f);
    EXPECT_EQ(Position(), (Vector3{}));
    EXPECT_EQ(m_sends, 1);
}

TEST_F(MotionTest, MoveToInterpolatesByTheDivisor)
{
    // Each call covers the remaining distance divided by the divisor: 0 + 8/4 = 2, 2 + 6/3 = 4, 4
    // + 4/2 = 6, 6 + 2/1 = 8. Counting the divisor down to 1 thus gives equal steps that end on
    // the target.
    const float expected[] = {2, 4, 6, 8};
    const unsigned int divisors[] = {4, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        MoveTo(nullptr, divisors[i], 8, 0, 0, 0, 0, 0);
        EXPECT_EQ(Position().x, expected[i]);
    }
    // Angles move linearly between their wrapped values, not the short way.
    m_plattform->SetOrientation({0, 350, 0});
    // The angle arguments come in the order B, A, C. Here B goes halfway from 350 to 10, which is
    // 180.
    MoveTo(nullptr, 2, 8, 0, 0, 10, 0, 0);
    EXPECT_EQ(Orientation().y, 180);
    // B -10 wraps to 350, A 370 to 10 and C 720 to 360, the closed end of the range.
    MoveTo(nullptr, 1, 8, 0, 0, -10, 370, 720);
    EXPECT_EQ(Orientation(), (Vector3{10, 350, 360}));
}

TEST_F(MotionTest, MoveRelativeWithDivisorZeroDoesNothing)
{
    MoveRelative(nullptr, 0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Position(), (Vector3{}));
    EXPECT_EQ(m_sends, 0);
    EXPECT_TRUE(m_status.empty());
    // The offsets are divided too: 1/4 = 0.25 and 2/4 = 0.5.
    MoveRelative(nullptr, 4, 1, 2, 0, 0, 0, 0);
    EXPECT_EQ(Position(), (Vector3{0.25f, 0.5f, 0}));
}

TEST_F(MotionTest, RecordingHookReplacesTheReadyText)
{
    int recorded = 0;
    // This set replaces the fixture's hooks completely; those left empty here must not stop the
    // move.
    CMoveHooks hooks;
    hooks.recordPose = [&] { ++recorded; };
    hooks.statusText = [this](const std::string& text) { m_status.push_back(text); };
    SetMoveHooks(hooks);
    ExecuteCommand(ID_MOVE_UP, nullptr, 1.0f);
    EXPECT_EQ(recorded, 1);
    EXPECT_TRUE(m_status.empty());
}

TEST(MotionWithoutPlattform, CommandsOnlySetTheActiveMove)
{
    std::vector<int> active;
    int sends = 0;
    CMoveHooks hooks;
    hooks.setActiveMove = [&](int n) { active.push_back(n); };
    hooks.sendAllServos = [&] { ++sends; return true; };
    SetMoveHooks(hooks);
    ExecuteCommand(ID_MOVE_LEFT, nullptr, 1.0f);
    ExecuteCommand(ID_MOVE_CENTER, nullptr, 1.0f);
    MoveTo(nullptr, 1, 0, 0, 0, 0, 0, 0);
    // MoveTo adds no entry, as only the two commands report an active move.
    EXPECT_EQ(active, (std::vector<int>{ID_MOVE_LEFT, ID_MOVE_CENTER}));
    EXPECT_EQ(sends, 0);
    // The hooks refer to locals of this test and there is no fixture to remove them.
    SetMoveHooks({});
}
