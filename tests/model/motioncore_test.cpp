#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "config/inifile.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "model/servo.h"
#include "support/notingmotionoutput.h"
#include "modelfixture.h"
#include "testhexapod.h"

namespace {

// A platform with increments 0.5 cm and 1 degree, and a core whose output
// notes what a move hands on.
class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ini.SetString("plattform", "incr_translation", "0.5", true);
        m_ini.SetString("plattform", "incr_rotation", "1", true);
        m_plattform = new CPlattform();
    }
    void TearDown() override { delete m_plattform; }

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
    CNotingMotionOutput m_output;
    CMotionCore m_core{&m_output};
};

}  // namespace

TEST_F(MotionTest, EachMoveCommandChangesOneCoordinate)
{
    struct Case {
        int command;
        Vector3 position;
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
        m_plattform->SetPosition({});
        m_plattform->SetOrientation({});
        const int sendsBefore = m_output.Sends();
        m_core.ExecuteCommand(c.command, 1.0f);
        EXPECT_EQ(Position(), c.position) << c.command;
        EXPECT_EQ(Orientation(), c.orientation) << c.command;
        EXPECT_EQ(m_output.Sends(), sendsBefore + 1) << c.command;
        EXPECT_EQ(m_output.ActiveMoves().back(), c.command);
        EXPECT_EQ(m_output.LastStatus(), "Bereit");
    }
}

TEST_F(MotionTest, FactorScalesTheIncrement)
{
    m_core.ExecuteCommand(ID_MOVE_RIGHT, 0.25f);
    EXPECT_EQ(Position().x, 0.125f);
}

TEST_F(MotionTest, RotationsWrapIntoTheClosedRange)
{
    struct Case {
        float startB;
        float factor;
        int command;
        float expectedB;
    } cases[] = {
        {359, 2, ID_ROTATE_X_BACK, 1},
        {0, 1, ID_ROTATE_X_FORWARD, 359},
        {359, 1, ID_ROTATE_X_BACK, 360},  // 360 itself stays
    };
    for (const Case& c : cases) {
        m_plattform->SetOrientation({0, c.startB, 0});
        m_core.ExecuteCommand(c.command, c.factor);
        EXPECT_EQ(Orientation().y, c.expectedB) << c.startB;
    }
}

TEST_F(MotionTest, CentreGoesToTheStartPoseWhateverTheFactor)
{
    m_plattform->SetPosition({3, 4, 5});
    m_plattform->SetOrientation({10, 20, 30});
    m_core.ExecuteCommand(ID_MOVE_CENTER, 7.0f);
    EXPECT_EQ(Position(), (Vector3{0, 21, 0}));
    EXPECT_EQ(Orientation(), (Vector3{0, 0, 0}));
}

TEST_F(MotionTest, OtherNumbersOnlySetTheActiveMove)
{
    m_core.ExecuteCommand(ID_MOVE_CENTER + 1, 1.0f);
    m_core.ExecuteCommand(ID_RECORD_PLAY, 1.0f);
    EXPECT_EQ(m_output.ActiveMoves(), (std::vector<int>{ID_MOVE_CENTER + 1, ID_RECORD_PLAY}));
    EXPECT_EQ(m_output.RecorderCommands(), (std::vector<int>{ID_RECORD_PLAY}));
    EXPECT_EQ(m_output.Sends(), 0);
    EXPECT_EQ(Position(), (Vector3{}));
}

TEST_F(MotionTest, ZeroIncrementsStillRunTheAfterMoveSequence)
{
    m_plattform->m_fIncrTranslation = 0;
    m_core.ExecuteCommand(ID_MOVE_LEFT, 1.0f);
    EXPECT_EQ(Position(), (Vector3{}));
    EXPECT_EQ(m_output.Sends(), 1);
}

TEST_F(MotionTest, MoveToInterpolatesByTheDivisor)
{
    const float expected[] = {2, 4, 6, 8};
    const unsigned int divisors[] = {4, 3, 2, 1};
    for (int i = 0; i < 4; ++i) {
        m_core.MoveTo(divisors[i], 8, 0, 0, 0, 0, 0);
        EXPECT_EQ(Position().x, expected[i]);
    }
    // Angles move linearly between their wrapped values, not the short way.
    m_plattform->SetOrientation({0, 350, 0});
    m_core.MoveTo(2, 8, 0, 0, 10, 0, 0);
    EXPECT_EQ(Orientation().y, 180);
    m_core.MoveTo(1, 8, 0, 0, -10, 370, 720);
    EXPECT_EQ(Orientation(), (Vector3{10, 350, 360}));
}

TEST_F(MotionTest, MoveRelativeWithDivisorZeroDoesNothing)
{
    m_core.MoveRelative(0, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(Position(), (Vector3{}));
    EXPECT_EQ(m_output.Sends(), 0);
    EXPECT_TRUE(m_output.StatusTexts().empty());
    m_core.MoveRelative(4, 1, 2, 0, 0, 0, 0);
    EXPECT_EQ(Position(), (Vector3{0.25f, 0.5f, 0}));
}

TEST_F(MotionTest, RecordingStepReplacesTheReadyText)
{
    int recorded = 0;
    m_output.recordPose = [&] { return ++recorded > 0; };
    m_core.ExecuteCommand(ID_MOVE_UP, 1.0f);
    EXPECT_EQ(recorded, 1);
    EXPECT_TRUE(m_output.StatusTexts().empty());
}

TEST(MotionWithoutPlattform, CommandsOnlySetTheActiveMove)
{
    CNotingMotionOutput output;
    CMotionCore core(&output);
    core.ExecuteCommand(ID_MOVE_LEFT, 1.0f);
    core.ExecuteCommand(ID_MOVE_CENTER, 1.0f);
    core.MoveTo(1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(output.ActiveMoves(), (std::vector<int>{ID_MOVE_LEFT, ID_MOVE_CENTER}));
    EXPECT_EQ(output.Sends(), 0);
}

TEST_F(MotionTest, EveryMoverIsRefusedAndCountedWhileTheStopHolds)
{
    m_plattform->SetPosition({1, 21, 0});
    EXPECT_FALSE(m_core.RefuseStart());
    EXPECT_FALSE(m_core.Snapshot().bStopped);
    m_core.EmergencyStop();
    ASSERT_TRUE(m_core.IsStopped());
    EXPECT_TRUE(m_core.Snapshot().bStopped);

    m_core.ExecuteCommand(ID_MOVE_LEFT, 1.0f);
    m_core.MoveRelative(1, 1, 0, 0, 0, 0, 0);
    m_core.MoveTo(1, 5, 5, 5, 0, 0, 0);
    m_core.ApplyPose();
    bool bChanged = false;
    EXPECT_FALSE(m_core.DialogMove([&] { bChanged = true; }));
    EXPECT_FALSE(m_core.DirectSend([&] { bChanged = true; }));
    // A mover that has not started yet (a playback) is refused the same way.
    EXPECT_TRUE(m_core.RefuseStart());

    EXPECT_FALSE(bChanged);
    EXPECT_EQ(Position(), (Vector3{1, 21, 0}));
    EXPECT_EQ(m_output.Sends(), 0);
    EXPECT_EQ(m_core.RefusedMoves(), 7u);
    EXPECT_EQ(m_output.LastStatus(), "NOT-HALT aktiv: 7 Bewegungen abgewiesen");
    // The recorder commands are no moves: Stop must still end a playback.
    m_core.ExecuteCommand(ID_RECORD_STOP, 1.0f);
    EXPECT_EQ(m_output.RecorderCommands(), (std::vector<int>{ID_RECORD_STOP}));

    // Releasing moves nothing; the next move starts where the platform is.
    m_core.Release();
    EXPECT_FALSE(m_core.IsStopped());
    EXPECT_FALSE(m_core.Snapshot().bStopped);
    EXPECT_EQ(m_output.Sends(), 0);
    m_core.ExecuteCommand(ID_MOVE_RIGHT, 1.0f);
    EXPECT_EQ(Position(), (Vector3{1.5f, 21, 0}));
    EXPECT_EQ(m_output.Sends(), 1);
}

TEST_F(MotionTest, TheStopsTextNamesTheEndedPlaybackUntilTheNextStop)
{
    // Without a stop there is nothing to note.
    m_core.NoteStopEndedPlayback();
    m_core.EmergencyStop();
    EXPECT_EQ(m_core.StopStatusText(), "NOT-HALT aktiv: 0 Bewegungen abgewiesen");

    m_core.NoteStopEndedPlayback();
    EXPECT_EQ(m_output.LastStatus(), "NOT-HALT aktiv: 0 Bewegungen abgewiesen, Wiedergabe abgebrochen");
    m_core.ExecuteCommand(ID_MOVE_LEFT, 1.0f);
    EXPECT_EQ(m_output.LastStatus(), "NOT-HALT aktiv: 1 Bewegung abgewiesen, Wiedergabe abgebrochen");

    m_core.Release();
    m_core.EmergencyStop();
    EXPECT_EQ(m_output.LastStatus(), "NOT-HALT aktiv: 0 Bewegungen abgewiesen");
}

TEST_F(MotionTest, PoseOutsideTheBoundsIsNeitherTakenNorSentAndTheAxisNamed)
{
    motionLimits limits;
    limits.bounds[0] = {true, true, -1.0f, 1.0f};   // X
    limits.bounds[4] = {true, true, -10.0f, 10.0f};  // B, counted from -180 to 180
    m_core.SetLimits(limits);

    struct Case {
        Vector3 position;
        Vector3 orientation;  // A, B, C
        const char* status;
    } cases[] = {
        {{0.5f, 21, 0}, {0, 355, 0}, "Bereit"},
        {{1.5f, 21, 0}, {}, "Achse X außerhalb der Grenzen: Pose nicht gesendet"},
        {{0, 21, 0}, {0, 20, 0}, "Achse B außerhalb der Grenzen: Pose nicht gesendet"},
        {{0, 21, 0}, {0, 340, 0}, "Achse B außerhalb der Grenzen: Pose nicht gesendet"},
    };
    for (const Case& c : cases) {
        const int sendsBefore = m_output.Sends();
        const Vector3 before = Position();
        const bool bSent = m_core.MoveTo(1, c.position.x, c.position.y, c.position.z,
                                         c.orientation.y, c.orientation.x, c.orientation.z);
        const bool bInside = std::string(c.status) == "Bereit";
        EXPECT_EQ(bSent, bInside) << c.status;
        EXPECT_EQ(m_output.Sends(), sendsBefore + (bInside ? 1 : 0)) << c.status;
        EXPECT_EQ(m_output.LastStatus(), c.status);
        EXPECT_EQ(Position(), bInside ? c.position : before) << "the model keeps the last pose inside";
    }
}

TEST_F(MotionTest, NoMoveDrawsButEachTellsThatThePictureChanged)
{
    m_core.ExecuteCommand(ID_MOVE_UP, 1.0f);
    m_core.MoveTo(1, 0, 21, 0, 0, 0, 0);
    m_core.Edit([] {});
    EXPECT_EQ(m_output.Changes(), 3);
    const unsigned long generation = m_core.Generation();
    const motionSnapshot snapshot = m_core.Snapshot();
    EXPECT_EQ(snapshot.nGeneration, generation);
    EXPECT_TRUE(snapshot.bPlattform);
    EXPECT_EQ(snapshot.pose.position, (Vector3{0, 21, 0}));
}

TEST(MotionLimits, ReadsWhatMakesSenseAndNamesTheRest)
{
    CIniFile ini;
    EXPECT_FALSE(ini.SectionExists("limits"));
    std::vector<std::string> problems;
    const motionLimits none = ReadMotionLimits(ini, problems);
    EXPECT_FALSE(none.HasRates());
    EXPECT_FALSE(none.HasBounds());
    EXPECT_TRUE(problems.empty());

    ini.SetString("limits", "speed", "90", true);
    ini.SetString("limits", "accel", "0", true);
    ini.SetString("limits", "speed3", "45.5", true);
    ini.SetString("limits", "speed4", "-3", true);
    ini.SetString("limits", "accel2", "nan", true);
    ini.SetString("limits", "accel5", "fast", true);
    ini.SetString("limits", "x_min", "-5", true);
    ini.SetString("limits", "x_max", "5", true);
    ini.SetString("limits", "y_min", "30", true);
    ini.SetString("limits", "y_max", "10", true);
    ini.SetString("limits", "c_max", " 15 ", true);
    const motionLimits limits = ReadMotionLimits(ini, problems);

    EXPECT_EQ(limits.speed, (std::array<float, 6>{90, 90, 45.5f, 90, 90, 90}));
    EXPECT_EQ(limits.accel, (std::array<float, 6>{}));
    EXPECT_TRUE(limits.bounds[0].bMin && limits.bounds[0].bMax);
    EXPECT_FALSE(limits.bounds[1].bMin || limits.bounds[1].bMax) << "a minimum above its maximum is ignored";
    EXPECT_TRUE(!limits.bounds[5].bMin && limits.bounds[5].bMax);
    EXPECT_EQ(limits.bounds[5].fMax, 15.0f);
    const std::vector<std::string> expected = {
        "\"accel\" muss größer als 0 sein.",
        "\"accel2\" = \"nan\" ist keine Zahl.",
        "\"speed4\" muss größer als 0 sein.",
        "\"accel5\" = \"fast\" ist keine Zahl.",
        "\"y_min\" ist größer als \"y_max\".",
    };
    EXPECT_EQ(problems, expected);
}

// A test hexapod that reaches its start pose: the servos, the sound of an
// unreachable pose and the snapshot.
class MotionHexapodTest : public HexapodModelTest {
protected:
    CNotingMotionOutput m_output;
    CMotionCore m_core{&m_output};
};

TEST_F(MotionHexapodTest, DialogMoveSendsOneGroupOrNamesTheServoThatCannotReach)
{
    EXPECT_TRUE(m_core.DialogMove([] { thePlattform->SetPosition({0, 12, 0}); }));
    EXPECT_EQ(m_output.Groups(), 1);

    EXPECT_FALSE(m_core.DialogMove([] { thePlattform->SetPosition({0, 40, 0}); }));
    EXPECT_EQ(m_output.Groups(), 1);
    EXPECT_EQ(m_output.LastStatus(), "Servo 1 kann die Pose nicht erreichen");
    EXPECT_EQ(thePlattform->GetPosition(), (Vector3{0, 40, 0})) << "the dialog's pose stays, unsent";
}

TEST_F(MotionHexapodTest, SnapshotCarriesWhatTheDrawingShows)
{
    m_core.MoveTo(1, 0.5f, 12, -0.5f, 2, 3, 4);
    const motionSnapshot snapshot = m_core.Snapshot();
    ASSERT_EQ(snapshot.servos.size(), 6u);
    for (const servoSnapshot& s : snapshot.servos) {
        const CServo* servo = FindServo(s.nNumber);
        EXPECT_EQ(s.fAngle, servo->m_fAngle);
        EXPECT_EQ(s.leverEnd, servo->m_leverEnd);
        EXPECT_EQ(s.linkPoint, servo->m_linkPoint);
        EXPECT_EQ(s.bReachable, servo->m_bReachable);
    }
    EXPECT_EQ(snapshot.objects.size(), theObjects.size());
    const COpenGLObject* plattformObject = FindObject("plattform_object");
    ASSERT_NE(plattformObject, nullptr);
    ASSERT_NE(FindPlacement(snapshot, plattformObject), nullptr);
    EXPECT_EQ(FindPlacement(snapshot, plattformObject)->position, (Vector3{0.5f, 12, -0.5f}));
}

// The machine received tag 2's pose whole: the stop puts the model there,
// though the platform had gone on to a pose that never reached the line.
TEST_F(MotionHexapodTest, StopPutsTheModelOnThePoseTheMachineHolds)
{
    struct holdingOutput : CNotingMotionOutput {
        std::uint64_t nReceived = 0;
        int SendAllServos(std::uint64_t nTag) override
        {
            if (nTag == 2)
                nReceived = nTag;
            return CNotingMotionOutput::SendAllServos(nTag);
        }
        heldPose HaltLine() override { return {true, nReceived, true, {}}; }
    } output;
    CMotionCore core(&output);
    core.MoveTo(1, 0, 12, 0, 0, 0, 0);
    core.MoveTo(1, 0.5f, 12, 0, 0, 0, 0);
    core.MoveTo(1, 1.0f, 12, 0, 0, 0, 0);
    core.EmergencyStop();
    EXPECT_EQ(thePlattform->GetPosition(), (Vector3{0.5f, 12, 0}));
    EXPECT_EQ(core.Snapshot().pose.position, (Vector3{0.5f, 12, 0}));
}

// Whichever mover asks: a pose with a coordinate that is not a finite number
// never becomes the pose, nothing is sent, and the status line says why.
TEST_F(MotionTest, APoseThatIsNotFiniteNeverBecomesThePose)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    m_plattform->SetPosition({1, 21, 0});
    m_plattform->SetOrientation({0, 0, 0});
    const std::function<bool()> movers[] = {
        [&] { return m_core.MoveTo(1, nan, 21, 0, 0, 0, 0); },
        [&] { return m_core.MoveTo(2, 0, 21, 0, -inf, 0, 0); },
        [&] { return m_core.MoveRelative(1, 0, inf, 0, 0, 0, 0); },
        [&] { return m_core.MoveRelative(3, 0, 0, 0, 0, nan, 0); },
        [&] { return m_core.DialogMove([&] { m_plattform->SetPosition({nan, 21, 0}); }); },
    };
    for (const auto& move : movers) {
        EXPECT_FALSE(move());
        EXPECT_EQ(Position(), (Vector3{1, 21, 0}));
        EXPECT_EQ(Orientation(), (Vector3{}));
        EXPECT_EQ(m_output.LastStatus(), "Pose ungültig (keine endliche Zahl): nicht übernommen");
    }
    EXPECT_EQ(m_output.Sends(), 0);
    EXPECT_EQ(m_output.Groups(), 0);
}
