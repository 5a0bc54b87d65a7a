// What the program saves at exit and finds at the next start, for values it
// could not use and for poses it refused or could not send.

#include <string>
#include <vector>

#include "appfixture.h"
#include "model/motioncore.h"
#include "model/plattform.h"

namespace {

class SavedPoseTest : public CAppFixture {
protected:
    // The demo's configuration with one line replaced.
    void CopyDemoWith(const std::string& line, const std::string& replacement, bool bLimits = false)
    {
        CopyDemo(bLimits);
        std::string text = ReadTextFile(Ini());
        const std::size_t at = text.find(line + "\r\n");
        ASSERT_NE(at, std::string::npos) << line;
        text.replace(at, line.size(), replacement);
        WriteTextFile(Ini(), text);
    }

    // Whether a message box from the nFirst-th on says it.
    bool Told(const std::string& what, std::size_t nFirst = 0) const
    {
        const std::vector<CFakeMessageBox::Shown> shown = m_box.Messages();
        for (std::size_t i = nFirst; i < shown.size(); ++i) {
            if (shown[i].text.find(what) != std::string::npos)
                return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(SavedPoseTest, ValuesThatCouldNotBeUsedKeepTheirTextThroughARun)
{
    const struct {
        const char* line;
        const char* replacement;
        const char* section;
        const char* key;
    } cases[] = {
        {"position=0,21,0", "position=nan,21,0", "plattform", "position"},
        {"linklength=22", "linklength=1e309", "servo1", "linklength"},
        {"linklength=22", "linklength=1e30", "servo1", "linklength"},
        {"position=0,21,0", "position=1e+30,21,0", "plattform", "position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        std::filesystem::remove_all(m_dir.Path() / "Geometrie");
        std::filesystem::remove(Ini());
        CopyDemoWith(c.line, c.replacement);
        const std::size_t nFirst = m_box.Count();
        ASSERT_TRUE(Start());
        EXPECT_TRUE(Told(std::string("Abschnitt \"") + c.section + "\", Schlüssel \"" + c.key + "\"", nFirst));
        Stop();
        const std::string saved = ReadTextFile(Ini());
        const std::size_t section = saved.find(std::string("[") + c.section + "]\r\n");
        ASSERT_NE(section, std::string::npos);
        EXPECT_EQ(saved.find(std::string(c.replacement) + "\r\n", section),
                  saved.find(std::string(c.key) + "=", section))
            << saved.substr(section, 200);
    }
}

TEST_F(SavedPoseTest, APoseOutsideTheBoundsIsNeverSaved)
{
    CopyDemo(true);
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_app->MotionCore().MoveByPose({{1e30f, 0, 0}, {}}).result, moveOutcome::Result::OutOfBounds);
    Stop();
    EXPECT_NE(ReadTextFile(Ini()).find("[plattform]\r\nposition=0,21,0\r\n"), std::string::npos);

    ASSERT_TRUE(Start());
    EXPECT_EQ(m_box.Count(), 0u);
    EXPECT_EQ(thePlattform->GetPosition(), (Vector3{0, 21, 0}));
    Stop();
}

TEST_F(SavedPoseTest, AnUnreachablePoseSavedAtExitIsToldAtTheNextStart)
{
    CopyDemo();
    ASSERT_TRUE(Start());
    // Kept in the model, not sent: the servos cannot reach it.
    m_app->MotionCore().MoveToPose({{0, 60, 0}, {}});
    Stop();
    ASSERT_NE(ReadTextFile(Ini()).find("[plattform]\r\nposition=0,60,0\r\n"), std::string::npos);

    ASSERT_TRUE(Start());
    EXPECT_TRUE(Told("Servo 1 kann die gespeicherte Pose nicht erreichen"));
    Stop();
}
