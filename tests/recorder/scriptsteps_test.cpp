// How a script part becomes moves: step count, divisors, and what the steps
// do to a bare platform (the same functions the playback and the dry run use).

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "config/inifile.h"
#include "model/motioncore.h"
#include "model/plattform.h"
#include "recorder/scriptsteps.h"

namespace {

// Sets only the fields that decide step count and due time. The tests below rely on pose fields
// they leave alone being 0.
scriptPartForHexapod Part(int type, int start = 0, int end = 0)
{
    scriptPartForHexapod part;
    part.movement_type = type;
    part.starttime = start;
    part.endtime = end;
    return part;
}

}  // namespace

TEST(ScriptSteps, StepCountFollowsTheInterpolationBitAndTheSpan)
{
    // Bit 2 asks for interpolation, and the count is then span / 100 + 1 in integer division: 250
    // gives 3, 99 gives 1, 100 gives 2. The span from INT_MIN to INT_MAX is 4294967295, too wide
    // for an int, and gives 42949672 + 1.
    struct Case {
        int type, start, end;
        unsigned int count;
    } cases[] = {
        {0, 1000, 1250, 1},          // no interpolation bit
        {8, 0, 300, 1},
        {2, 1000, 1250, 3},
        {2, 1000, 1000, 1},
        {2, 1000, 1099, 1},
        {2, 1000, 1100, 2},
        {10, 0, 300, 4},
        {2 | 1 | 32, 0, 100, 2},     // meaningless bits change nothing
        {2, 1250, 1000, 1},          // ends before it starts: one step
        {2, INT_MIN, INT_MAX, 42949673},  // no overflow
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepCount(Part(c.type, c.start, c.end)), c.count)
            << c.type << " " << c.start << " " << c.end;
}

TEST(ScriptSteps, DivisorsAndTimes)
{
    const scriptPartForHexapod absolute = Part(2, 1000, 1250);
    std::vector<unsigned int> divisors;
    // An absolute part divides the distance still left, so the divisor falls to 1 and the last
    // step covers the whole rest.
    for (unsigned int i = 0; i < 3; ++i)
        divisors.push_back(StepOfPart(absolute, i, 3).n);
    EXPECT_EQ(divisors, (std::vector<unsigned int>{3, 2, 1}));

    const scriptPartForHexapod relative = Part(10, 0, 300);
    // A relative part adds an equal share of its offset in each step, so the divisor stays at the
    // step count.
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_TRUE(StepOfPart(relative, i, 4).bRelative);
        EXPECT_EQ(StepOfPart(relative, i, 4).n, 4u);
    }
    EXPECT_EQ(StepOfPart(Part(8), 0, 1).n, 1u);

    // The :: is needed: inside a TEST body a plain IsSkipped would find the static member of
    // testing::Test, which takes no argument.
    EXPECT_TRUE(::IsSkipped(Part(16 | 2)));
    EXPECT_FALSE(::IsSkipped(Part(8)));
    EXPECT_EQ(DueTime(Part(0, 1500)), 1500u);
    EXPECT_EQ(DueTime(Part(0, -5)), 0u);  // not 49 days
}

namespace {

class StepsOnPlatform : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be set before the platform is constructed, as nothing places it afterwards; the
        // expected heights count from 21.
        m_ini.SetString("plattform", "position", "0,21,0", true);
        m_plattform = new CPlattform();
    }
    void TearDown() override { delete m_plattform; }

    void Run(const scriptPartForHexapod& part)
    {
        const unsigned int count = StepCount(part);
        for (unsigned int i = 0; i < count; ++i) {
            ExecuteStep(StepOfPart(part, i, count), m_core);
            m_positions.push_back(m_plattform->GetPosition());
            m_orientations.push_back(m_plattform->GetOrientation());
        }
    }

    CIniFile m_ini;
    CPlattform* m_plattform = nullptr;
    CMotionCore m_core;
    std::vector<Vector3> m_positions;
    std::vector<Vector3> m_orientations;  // A, B, C
};

}  // namespace

TEST_F(StepsOnPlatform, AnInterpolatedAbsolutePartEndsExactlyOnItsPose)
{
    scriptPartForHexapod part = Part(2, 1000, 1250);
    part.x = 3;
    part.y = 24;
    part.z = -1.5f;
    part.rx = 30;  // B
    part.ry = 15;  // A
    part.rz = 6;   // C
    Run(part);
    ASSERT_EQ(m_positions.size(), 3u);
    // x covers 3/3, then 2/2, then 1/1, and y climbs from 21 to 24 in the same way.
    EXPECT_EQ(m_positions[0], (Vector3{1, 22, -0.5f}));
    EXPECT_EQ(m_positions[1], (Vector3{2, 23, -1}));
    EXPECT_EQ(m_positions[2], (Vector3{3, 24, -1.5f}));
    EXPECT_EQ(m_orientations[0], (Vector3{5, 10, 2}));
    EXPECT_EQ(m_orientations[2], (Vector3{15, 30, 6}));
}

TEST_F(StepsOnPlatform, RelativePartsAddTheirOffsetsAndWrap)
{
    scriptPartForHexapod part = Part(10, 0, 300);
    part.x = 8;
    Run(part);
    ASSERT_EQ(m_positions.size(), 4u);
    EXPECT_EQ(m_positions[0].x, 2);
    EXPECT_EQ(m_positions[3].x, 8);
    EXPECT_EQ(m_positions[3].y, 21);

    m_plattform->SetOrientation({350, 0, 0});
    scriptPartForHexapod turn = Part(8);
    turn.ry = 20;
    Run(turn);
    // 350 + 20 = 370 wraps to 10. Run appends to the results of the first part, hence back().
    EXPECT_EQ(m_orientations.back(), (Vector3{10, 0, 0}));
}

TEST_F(StepsOnPlatform, InterpolatedAnglesRunLinearlyNotTheShortWay)
{
    m_plattform->SetOrientation({0, 0, 350});
    scriptPartForHexapod part = Part(2, 0, 100);
    // The target is absolute, so y repeats the starting height to keep the platform there.
    part.y = 21;
    part.rz = 10;
    Run(part);
    ASSERT_EQ(m_orientations.size(), 2u);
    // (10 - 350) / 2 = -170 leads to 180, then (10 - 180) / 1 to 10. The short way would pass
    // through 0.
    EXPECT_EQ(m_orientations[0].z, 180);
    EXPECT_EQ(m_orientations[1].z, 10);
}
