// What the start reads of the hexapod. A position or a length that no desk
// hexapod can have (beyond 10 m, such as 1e30 typed for 10) counts as
// missing and is told, and so is a start pose a servo cannot reach: neither
// leaves the user with an empty view or a red servo and no word.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "config/messagebox.h"
#include "fakemessagebox.h"
#include "model/motioncore.h"
#include "model/motionlimits.h"
#include "modelfixture.h"
#include "support/polluntil.h"

TEST_F(ModelTest, PositionsAndLengthsBeyondTheDesksReachAreRefusedAndTold)
{
    const struct {
        const char* section;
        const char* key;
        const char* text;
        std::function<bool()> readAsMissing;
    } cases[] = {
        {"plattform", "position", "1e+30,21,0", [] { return thePlattform->GetPosition() == Vector3{}; }},
        {"plattform", "linkpoint3", "0,-2e3,1", [] {
             Vector3 p;
             thePlattform->GetLocalLinkPoint(3, p);
             return p == Vector3{};
         }},
        {"servo2", "position", "5,0,1e30", [] { return FindServo(2)->m_position == Vector3{}; }},
        {"servo1", "linklength", "1e30", [] { return FindServo(1)->m_fLinkLength == 0.0f; }},
        {"servo6", "armlength", "-1001", [] { return FindServo(6)->m_fArmLength == 0.0f; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key);
        CFakeMessageBox box;
        ini.Clear();
        WriteHexapod(ini);
        ini.SetString(c.section, c.key, c.text, true);
        // A name of its own: of one file only the first few values are told.
        ini.SetFileName(std::string(c.section) + c.key + ".ini");
        CreateHexapod();
        ini.SetFileName("");
        EXPECT_TRUE(c.readAsMissing());
        // First; a platform left at (0, 0, 0) may be out of the servos' reach, told next.
        ASSERT_GE(box.Count(), 1u);
        EXPECT_NE(box.Messages()[0].text.find(std::string("Abschnitt \"") + c.section + "\", Schlüssel \"" + c.key
                                              + "\": \"" + c.text + "\""),
                  std::string::npos)
            << box.Messages()[0].text;
        DestroyHexapod();
    }
}

TEST_F(ModelTest, AStartPoseAServoCannotReachIsToldAndKept)
{
    CFakeMessageBox box;
    WriteHexapod(ini);
    CreateHexapod();
    EXPECT_EQ(box.Count(), 0u) << "the test hexapod reaches its start pose";
    DestroyHexapod();

    // Saved at the last exit: a pose kept, unsent, because servo 1 cannot reach it.
    ini.SetVector({0, 40, 0}, "plattform", "position", true);
    ini.SetFileName("/home/user/Kelmarind.ini");
    CreateHexapod();
    ini.SetFileName("");
    EXPECT_EQ(thePlattform->GetPosition(), (Vector3{0, 40, 0}));
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_EQ(box.Messages()[0].text,
              "Kelmarind.ini, Abschnitt \"plattform\": Servo 1 kann die gespeicherte Pose nicht erreichen.\n\n"
              "Die Plattform beginnt dort; gesendet wird erst eine Pose, die alle Servos erreichen (zum Beispiel "
              "mit \"Plattform zentrieren (Ausgangsstellung)\").");
    EXPECT_EQ(box.Messages()[0].icon, MessageIcon::Warning);
}

TEST(MotionLimitsReach, APositionBoundBeyondTheDesksReachIsLeftOutAndNamed)
{
    CIniFile ini;
    ini.SetString("limits", "x_max", "1e30", true);
    ini.SetString("limits", "z_min", "-2000", true);
    ini.SetString("limits", "y_max", "1000", true);
    ini.SetString("limits", "a_max", "1500", true);  // degrees: no reach of its own
    std::vector<std::string> problems;
    const motionLimits limits = ReadMotionLimits(ini, problems);
    EXPECT_FALSE(limits.bounds[0].bMax);
    EXPECT_FALSE(limits.bounds[2].bMin);
    EXPECT_TRUE(limits.bounds[1].bMax);
    EXPECT_TRUE(limits.bounds[3].bMax);
    const std::vector<std::string> expected = {
        "\"x_max\" = \"1e30\" liegt außerhalb von -1000 bis 1000.",
        "\"z_min\" = \"-2000\" liegt außerhalb von -1000 bis 1000.",
    };
    EXPECT_EQ(problems, expected);
}

namespace {

// Notes whether another thread could take the core's lock while the box
// was up, as the drawing of the user-interface thread does meanwhile.
class CLockCheckingBox : public IMessageBox {
public:
    explicit CLockCheckingBox(CMotionCore& core) : m_core(core) { SetMessageBox(this); }
    ~CLockCheckingBox() override { SetMessageBox(nullptr); }

    MessageAnswer Show(const std::string&, MessageIcon, MessageButtons) override
    {
        // Kept, not waited for at the end of Show: a snapshot blocked on a
        // lock held around Show finishes only after Show has returned.
        m_snapshots.push_back(std::async(std::launch::async, [this] { m_core.Snapshot(); }));
        m_freeWhileShown.push_back(m_snapshots.back().wait_for(kHangTimeout) == std::future_status::ready);
        return MessageAnswer::Ok;
    }

    std::vector<bool> m_freeWhileShown;

private:
    CMotionCore& m_core;
    std::vector<std::future<void>> m_snapshots;
};

}  // namespace

TEST_F(ModelTest, ARefusedValueIsToldOnceTheCoresLockIsFree)
{
    CMotionCore core;
    WriteHexapod(ini);
    ini.SetString("servo1", "linklength", "1e30", true);
    ini.SetString("plattform", "incr_rotation", "nan", true);
    {
        CLockCheckingBox box(core);
        CreateHexapod();
        // The two refused values, and servo 1 that cannot reach the start pose without its strut.
        EXPECT_EQ(box.m_freeWhileShown, (std::vector<bool>{true, true, true}));
    }
    EXPECT_EQ(FindServo(1)->m_fLinkLength, 0.0f);
}
