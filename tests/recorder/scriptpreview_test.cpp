// The preview of a script on the demo hexapod: what it computes must be what
// the playback's own steps do through the motion core, and what the dry run
// of kelmarind-pose prints; plus its times, marks and thinning.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "childprocess.h"
#include "config/inifile.h"
#include "config/numbertext.h"
#include "fakemessagebox.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "model/motionoutput.h"
#include "model/plattform.h"
#include "model/servo.h"
#include "recorder/scriptpreview.h"
#include "recorder/scriptreader.h"
#include "recorder/scriptsteps.h"
#include "tempdir.h"

namespace {

const std::string kDemo = KELMARIND_EXAMPLES_DIR "/Kelmarind.ini";

// One section of a script in the writer's own format.
std::string Part(int n, float x, float y, float z, float rx, float ry, float rz, int start, int end = 0, int type = 0)
{
    auto f = [](float v) { return FormatFloat(v, 6); };
    return "[" + std::to_string(n) + "]\r\nx=" + f(x) + "\r\ny=" + f(y) + "\r\nz=" + f(z) + "\r\nrx=" + f(rx)
           + "\r\nry=" + f(ry) + "\r\nrz=" + f(rz) + "\r\nstarttime=" + std::to_string(start)
           + "\r\nendtime=" + std::to_string(end) + "\r\nmovement_type=" + std::to_string(type) + "\r\n\r\n";
}

bool SameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

std::string Batch(const std::array<int, 6>& values)
{
    std::string batch;
    for (int n = 0; n < 6; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "(m%d%03d)", n, values[n]);
        batch += text;
    }
    return batch;
}

// The demo hexapod built from its configuration, as the program builds it.
class ScriptPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ini.SetFileName(kDemo);
        ASSERT_TRUE(m_ini.ReadFile());
        m_ini.SetFileName("");
        CreateHexapod();
        ASSERT_NE(thePlattform, nullptr);
    }
    void TearDown() override { DestroyHexapod(); }

    motionLimits DemoLimits() const
    {
        std::vector<std::string> problems;
        const motionLimits limits = ReadMotionLimits(m_ini, problems);
        EXPECT_TRUE(problems.empty());
        return limits;
    }

    std::string WriteScript(const std::string& text)
    {
        const std::string path = m_dir.File("recordfile.txt");
        WriteTextFile(path, text);
        return path;
    }

    std::deque<scriptPartForHexapod> ReadScript(const std::string& text)
    {
        std::deque<scriptPartForHexapod> parts;
        scriptReadReport report;
        EXPECT_TRUE(ReadScriptFile(WriteScript(text), parts, report));
        return parts;
    }

    CTempDir m_dir;
    CFakeMessageBox m_messages;
    CIniFile m_ini;
};

// What the playback's output sees of one step: sent with these values,
// refused, or held back with a status text.
class CStepOutcomeOutput : public IMotionOutput {
public:
    int SendAllServos(std::uint64_t) override
    {
        std::string batch;
        m_nFailed = BuildServoBatch(batch);
        m_bSendAsked = true;
        if (m_nFailed == 0) {
            for (int n = 1; n <= 6; ++n)
                m_values[n - 1] = CommandValue(*FindServo(n));
        }
        return m_nFailed;
    }
    void RecordPose() override {}
    void StatusText(const std::string& text) override { m_strText = text; }

    void Reset()
    {
        m_bSendAsked = false;
        m_nFailed = 0;
        m_strText.clear();
    }

    bool m_bSendAsked = false;
    int m_nFailed = 0;
    std::string m_strText;
    std::array<int, 6> m_values{};
};

// A script with a bit of everything, from a fixed seed: absolute and
// relative parts, interpolated or not, wrapped angles, skipped parts, parts
// that follow at once, poses out of reach and out of bounds, and offsets that
// add up to infinity.
std::string MixedScript()
{
    std::uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::string text;
    int n = 0;
    int time = 0;
    for (int i = 0; i < 300; ++i) {
        time += static_cast<int>(next(0, 200));
        const float kind = next(0, 1);
        int type = 0;
        int end = 0;
        if (kind < 0.35f) {
            type = 0;
        } else if (kind < 0.55f) {
            type = 2;
            end = time + static_cast<int>(next(0, 650));
        } else if (kind < 0.7f) {
            type = 8;
        } else if (kind < 0.8f) {
            type = 10;
            end = time + static_cast<int>(next(0, 450));
        } else if (kind < 0.9f) {
            type = 4;
        } else {
            type = 16;
        }
        if (type & 8) {
            text += Part(++n, next(-2, 2), next(-2, 2), next(-2, 2), next(-8, 8), next(-8, 8), next(-8, 8), time, end,
                         type);
        } else {
            // Mostly within the demo's bounds, now and then beyond.
            const float w = next(0, 1) < 0.75f ? 1.0f : 2.2f;
            text += Part(++n, w * next(-4, 4), 21 + w * next(-3, 3), w * next(-4, 4), w * next(-15, 15),
                         w * next(-20, 20), w * next(-15, 15), time, end, type);
        }
    }
    // Offsets beyond a float: the second one would make the pose infinite.
    text += Part(++n, 3e38f, 0, 0, 0, 0, 0, time + 100, 0, 8);
    text += Part(++n, 3e38f, 0, 0, 0, 0, 0, time + 200, 0, 8);
    text += Part(++n, 0, 21, 0, 0, 0, 0, time + 300);
    return text;
}

}  // namespace

TEST_F(ScriptPreviewTest, EveryStepIsWhatTheMotionCoreDoes)
{
    const std::deque<scriptPartForHexapod> parts = ReadScript(MixedScript());
    ASSERT_EQ(parts.size(), 303u);
    // X unbounded: a pose beyond the bounds is refused before it could grow
    // past a float, so only an unbounded axis reaches a pose not finite.
    motionLimits limits = DemoLimits();
    limits.bounds[0] = {};
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(limits));

    CStepOutcomeOutput output;
    CMotionCore core(&output);
    core.SetLimits(limits);
    std::array<int, 6> held{};
    for (int n = 1; n <= 6; ++n)
        held[n - 1] = CommandValue(*FindServo(n));

    std::size_t index = 0;
    std::array<int, 5> seen{};  // steps per issue
    for (const scriptPartForHexapod& part : parts) {
        if (::IsSkipped(part))
            continue;
        const unsigned int count = StepCount(part);
        for (unsigned int i = 0; i < count; ++i, ++index) {
            output.Reset();
            ExecuteStep(StepOfPart(part, i, count), core);
            ASSERT_LT(index, preview.steps.size());
            const previewStep& step = preview.steps[index];
            SCOPED_TRACE("step " + std::to_string(index) + " of part " + std::to_string(step.nPart));

            previewIssue issue = previewIssue::None;
            int detail = 0;
            if (output.m_bSendAsked && output.m_nFailed == 0) {
                held = output.m_values;
            } else if (output.m_bSendAsked) {
                issue = previewIssue::Unreachable;
                detail = output.m_nFailed;
            } else if (output.m_strText.rfind("Pose ungültig", 0) == 0) {
                issue = previewIssue::NotFinite;
            } else {
                // The platform stays on the last pose inside the bounds.
                issue = previewIssue::OutOfBounds;
                detail = step.nDetail;
                EXPECT_EQ(output.m_strText, BoundsText(detail));
                EXPECT_EQ(AxisOutOfBounds(limits, {thePlattform->GetPosition(), thePlattform->GetOrientation()}), -1);
            }
            ++seen[static_cast<int>(issue)];
            EXPECT_EQ(step.issue, issue);
            EXPECT_EQ(step.nDetail, detail);
            EXPECT_EQ(step.values, held);
            const Vector3 p = thePlattform->GetPosition();
            const Vector3 o = thePlattform->GetOrientation();
            EXPECT_TRUE(SameBits(step.pose[0], p.x) && SameBits(step.pose[1], p.y) && SameBits(step.pose[2], p.z));
            EXPECT_TRUE(SameBits(step.pose[3], o.x) && SameBits(step.pose[4], o.y) && SameBits(step.pose[5], o.z));
        }
    }
    EXPECT_EQ(index, preview.steps.size());
    // The script reaches every kind of step, or the comparison proves little.
    EXPECT_GT(seen[static_cast<int>(previewIssue::None)], 100);
    EXPECT_GT(seen[static_cast<int>(previewIssue::Unreachable)], 0);
    EXPECT_GT(seen[static_cast<int>(previewIssue::NotFinite)], 0);
    EXPECT_GT(seen[static_cast<int>(previewIssue::OutOfBounds)], 0);
}

TEST_F(ScriptPreviewTest, EachPartEndsOnWhatTheDryRunPrints)
{
    // 1 absolute; 2 skipped; 3 relative in three steps; 4 beyond the bounds
    // (and out of reach); 5 interpolated back (two steps); 6 and 7 wrapped
    // turns.
    const std::string text = Part(1, 1, 21, 0, 0, 0, 0, 0) + Part(2, 5, 21, 0, 0, 0, 0, 100, 0, 16)
                             + Part(3, -3, 0, 0, 0, 0, 0, 200, 400, 10) + Part(4, 0, 60, 0, 0, 0, 0, 500)
                             + Part(5, 0, 21, 0, 0, 0, 0, 600, 700, 6) + Part(6, 0, 21, 0, 0, 350, 0, 800)
                             + Part(7, 0, 0, 0, 0, 20, 0, 900, 0, 8) + Part(8, 2, 22, 1, 5, -5, 3, 1000, 1400, 2);
    const std::string path = WriteScript(text);
    CChildProcess tool({KELMARIND_POSE_TOOL, "--config", kDemo, "--script", path});
    ASSERT_TRUE(tool.Started());
    tool.CloseInput();
    ASSERT_EQ(tool.Wait(20000), 0) << tool.Error();

    const std::deque<scriptPartForHexapod> parts = ReadScript(text);
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(DemoLimits()));
    std::string printed;
    std::size_t s = 0;
    for (std::size_t n = 1; n <= parts.size(); ++n) {
        printed += std::to_string(n) + ": ";
        if (::IsSkipped(parts[n - 1])) {
            printed += "skipped\n";
            continue;
        }
        while (s + 1 < preview.steps.size() && preview.steps[s + 1].nPart == static_cast<int>(n))
            ++s;
        ASSERT_EQ(preview.steps[s].nPart, static_cast<int>(n));
        const previewStep& last = preview.steps[s++];
        if (last.issue == previewIssue::OutOfBounds)
            printed += std::string("out of bounds: axis ") + AxisName(last.nDetail);
        else if (last.UnreachableServo() != 0)
            printed += "unreachable: servo " + std::to_string(last.UnreachableServo());
        else
            printed += Batch(last.values);
        printed += "\n";
    }
    EXPECT_EQ(printed, tool.Output());
    EXPECT_NE(printed.find("4: out of bounds: axis Y"), std::string::npos);
}

TEST_F(ScriptPreviewTest, StepsComeWhenThePlaybackTakesThem)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<double> times;
        double runTime;
    } cases[] = {
        // The first part at once, whatever its time; a no-wait part right
        // after the one before; interpolated steps 100 ms apart; a skipped
        // part still waits for its time; a part whose time has passed follows
        // at once.
        {"playback order",
         Part(1, 0, 21, 0, 0, 0, 0, 5000) + Part(2, 1, 21, 0, 0, 0, 0, 100) + Part(3, 0, 21, 0, 0, 0, 0, 300, 0, 4)
             + Part(4, 1, 21, 0, 0, 0, 0, 200, 450, 2) + Part(5, 0, 21, 0, 0, 0, 0, 2000, 0, 16)
             + Part(6, 0, 21, 0, 0, 0, 0, 1000),
         {0.0, 0.1, 0.1, 0.2, 0.3, 0.4, 2.0},
         2.0},
        {"negative times are due at once",
         Part(1, 0, 21, 0, 0, 0, 0, -300) + Part(2, 1, 21, 0, 0, 0, 0, -100) + Part(3, 0, 21, 0, 0, 0, 0, 50),
         {0.0, 0.0, 0.05},
         0.05},
        {"an interpolated part that ends before it starts is one step",
         Part(1, 0, 21, 0, 0, 0, 0, 0) + Part(2, 1, 21, 0, 0, 0, 0, 500, 100, 2),
         {0.0, 0.5},
         0.5},
        {"a skipped last part ends the run at its time",
         Part(1, 0, 21, 0, 0, 0, 0, 0) + Part(2, 1, 21, 0, 0, 0, 0, 800, 0, 16),
         {0.0},
         0.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scriptPreview preview = ComputeScriptPreview(ReadScript(c.text), CapturePreviewModel(motionLimits{}));
        std::vector<double> times;
        for (const previewStep& step : preview.steps)
            times.push_back(step.fTime);
        ASSERT_EQ(times.size(), c.times.size());
        for (std::size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.times[i], 1e-9) << i;
        EXPECT_NEAR(preview.fRunTime, c.runTime, 1e-9);
    }
}

TEST_F(ScriptPreviewTest, UnreachableStepsMakeOneStretchNamingTheServo)
{
    const std::string text = Part(1, 0, 21, 0, 0, 0, 0, 0) + Part(2, 0, 60, 0, 0, 0, 0, 1000)
                             + Part(3, 0, 61, 0, 0, 0, 0, 1500) + Part(4, 0, 62, 0, 0, 0, 0, 2000)
                             + Part(5, 0, 21, 0, 0, 0, 0, 2500) + Part(6, 0, 5, 0, 0, 0, 0, 3000);
    const scriptPreview preview = ComputeScriptPreview(ReadScript(text), CapturePreviewModel(motionLimits{}));
    ASSERT_EQ(preview.steps.size(), 6u);
    ASSERT_EQ(preview.unreachable.size(), 2u);
    EXPECT_EQ(preview.unreachable[0].issue, previewIssue::Unreachable);
    EXPECT_EQ(preview.unreachable[0].nDetail, 1);
    EXPECT_DOUBLE_EQ(preview.unreachable[0].fFrom, 1.0);
    EXPECT_DOUBLE_EQ(preview.unreachable[0].fTo, 2.0);
    EXPECT_DOUBLE_EQ(preview.unreachable[1].fFrom, 3.0);
    EXPECT_DOUBLE_EQ(preview.unreachable[1].fTo, 3.0);
    EXPECT_EQ(preview.unreachable[1].nDetail, preview.steps[5].UnreachableServo());
    EXPECT_NE(preview.unreachable[1].nDetail, 0);
    EXPECT_EQ(preview.nUnreachableParts, 4u);
    // The machine holds what it received last while nothing is sent.
    EXPECT_EQ(preview.steps[1].values, preview.steps[0].values);
    EXPECT_EQ(preview.steps[3].values, preview.steps[0].values);
    EXPECT_EQ(PreviewSummary(preview), "Laufzeit 3.0 s · 6 Teile · 4 nicht erreichbar");
}

struct brakingCase {
    const char* name;
    std::array<float, 6> speed;  // degrees per second
    std::array<float, 6> accel;  // degrees per second squared
    int nLimited;                // the servos with limits, bit n - 1 for servo n
};

class ScriptPreviewBraking : public ScriptPreviewTest, public ::testing::WithParamInterface<brakingCase> {};

// Nine times a pose held for two seconds, then a jump of 4 cm: the link ramps
// each jump from the moment it is sent, however long the machine then lags,
// the last one past the script's end.
TEST_P(ScriptPreviewBraking, EachJumpIsBrakedFromItsMomentUntilTheLinkReachesIt)
{
    const brakingCase& c = GetParam();
    std::string text = Part(1, 0, 21, 0, 0, 0, 0, 0);
    for (int n = 1; n <= 9; ++n)
        text += Part(n + 1, n % 2 == 1 ? 4.0f : 0.0f, 21, 0, 0, 0, 0, 2000 * n);
    motionLimits limits;
    limits.speed = c.speed;
    limits.accel = c.accel;
    const previewModel model = CapturePreviewModel(limits);
    const scriptPreview preview = ComputeScriptPreview(ReadScript(text), model);

    ASSERT_EQ(preview.steps.size(), 10u);
    ASSERT_EQ(preview.ramped.size(), 9u) << PreviewSummary(preview);
    EXPECT_NE(PreviewSummary(preview).find("9 Stellen gebremst"), std::string::npos) << PreviewSummary(preview);
    for (std::size_t i = 0; i < preview.ramped.size(); ++i) {
        const previewStretch& ramp = preview.ramped[i];
        const previewStep& jump = preview.steps[i + 1];
        EXPECT_DOUBLE_EQ(ramp.fFrom, jump.fTime) << "jump " << i + 1;
        // Braked: each limited servo that the jump moves by more than the
        // one unit a first batch may always move.
        int braked = 0;
        int distance = 0;
        for (int n = 0; n < 6; ++n) {
            const int change = std::abs(jump.values[n] - preview.steps[i].values[n]);
            if ((c.nLimited & (1 << n)) && change > 1) {
                braked |= 1 << n;
                distance = std::max(distance, change);
            }
        }
        EXPECT_EQ(ramp.nDetail, braked) << "jump " << i + 1;
        if (c.accel[0] > 0)
            continue;
        // Below one unit per batch a speed acts as one unit per batch: the
        // first batch moves one unit, the last one reaches the target.
        EXPECT_NEAR(ramp.fTo - ramp.fFrom, (distance - 1) * model.fBatchSeconds, 1e-9) << "jump " << i + 1;
    }
    EXPECT_GT(preview.ramped.back().fTo, preview.fRunTime);
}

constexpr std::array<float, 6> kNone{};
constexpr std::array<float, 6> kTen{10, 10, 10, 10, 10, 10};

INSTANTIATE_TEST_SUITE_P(
    Limits, ScriptPreviewBraking,
    ::testing::Values(brakingCase{"SpeedOfEveryServo", kTen, kNone, 0x3f},
                      brakingCase{"SpeedOfServoFour", {0, 0, 0, 10, 0, 0}, kNone, 1 << 3},
                      brakingCase{"AccelerationAlone", kNone, {40, 40, 40, 40, 40, 40}, 0x3f}),
    [](const ::testing::TestParamInfo<brakingCase>& info) { return std::string(info.param.name); });

TEST_F(ScriptPreviewTest, NothingIsBrakedWithoutLimitsOrWithinThem)
{
    // A slow move: 4 cm over ten seconds.
    const std::string slow = Part(1, 0, 21, 0, 0, 0, 0, 0) + Part(2, 4, 21, 0, 0, 0, 0, 0, 10000, 2);
    motionLimits limits;
    limits.speed.fill(30.0f);
    EXPECT_TRUE(ComputeScriptPreview(ReadScript(slow), CapturePreviewModel(limits)).ramped.empty());
    const std::string jump = Part(1, 0, 21, 0, 0, 0, 0, 0) + Part(2, 4, 21, 0, 0, 0, 0, 100);
    EXPECT_TRUE(ComputeScriptPreview(ReadScript(jump), CapturePreviewModel(motionLimits{})).ramped.empty());
}

TEST_F(ScriptPreviewTest, APoseThatIsNotANumberIsRefusedAndSaidSo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::deque<scriptPartForHexapod> parts(5);
    parts[0].y = 21.0f;
    parts[1] = parts[0];
    parts[1].x = nan;
    parts[1].starttime = 100;
    parts[2] = parts[0];
    parts[2].rz = inf;
    parts[2].starttime = 200;
    parts[2].endtime = 500;
    parts[2].movement_type = SCRIPT_INTERPOLATED;
    parts[3].x = -inf;
    parts[3].starttime = 600;
    parts[3].movement_type = SCRIPT_RELATIVE;
    parts[4] = parts[0];
    parts[4].x = 1.0f;
    parts[4].starttime = 700;

    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(motionLimits{}));
    ASSERT_EQ(preview.steps.size(), 8u);
    for (std::size_t i = 1; i < 7; ++i) {
        EXPECT_EQ(preview.steps[i].issue, previewIssue::NotFinite) << i;
        EXPECT_EQ(preview.steps[i].pose, preview.steps[0].pose) << i;  // the pose stays
    }
    EXPECT_EQ(preview.steps[7].issue, previewIssue::None);
    ASSERT_EQ(preview.unreachable.size(), 1u);
    EXPECT_EQ(preview.unreachable[0].issue, previewIssue::NotFinite);
    EXPECT_EQ(preview.nNotFiniteParts, 3u);
    EXPECT_NE(PreviewSummary(preview).find("3 ungültig"), std::string::npos) << PreviewSummary(preview);
}

TEST_F(ScriptPreviewTest, AScriptWithoutPartsSaysSo)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {{"empty file", ""}, {"no part 1", Part(2, 0, 21, 0, 0, 0, 0, 0)}, {"prose", "just some text\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const scriptPreview preview = ComputeScriptPreview(ReadScript(c.text), CapturePreviewModel(motionLimits{}));
        EXPECT_TRUE(preview.steps.empty());
        EXPECT_EQ(preview.nParts, 0u);
        EXPECT_EQ(preview.fRunTime, 0.0);
        EXPECT_EQ(PreviewSummary(preview), "Die Aufnahme enthält keine Teile.");
        EXPECT_TRUE(ThinSeries(preview.steps, 0, 100).empty());
    }
}

TEST_F(ScriptPreviewTest, AScriptOfMoreStepsThanTheLimitShowsItsBeginning)
{
    // A part that asks for over forty million steps, a week after the start.
    const std::string text = Part(1, 1, 21, 0, 0, 0, 0, 0) + Part(2, 0, 22, 0, 0, 0, 0, 1000, 0x7fffffff, 2)
                             + Part(3, 0, 21, 0, 0, 0, 0, 5000);
    const std::deque<scriptPartForHexapod> parts = ReadScript(text);
    const scriptPreview preview = ComputeScriptPreview(parts, CapturePreviewModel(motionLimits{}), 50);
    EXPECT_TRUE(preview.bTruncated);
    ASSERT_EQ(preview.steps.size(), 50u);
    EXPECT_EQ(preview.steps.back().nPart, 2);
    EXPECT_NEAR(preview.steps.back().fTime, 1.0 + 48 * 0.1, 1e-9);
    EXPECT_EQ(preview.nTotalSteps, 1u + StepCount(parts[1]) + 1u);
    // The run time still counts every step: the third part follows the second.
    EXPECT_NEAR(preview.fRunTime, 1.0 + (StepCount(parts[1]) - 1) * 0.1, 1e-3);
    EXPECT_NE(PreviewSummary(preview).find("Kurven nur bis 5.8 s (50 von "), std::string::npos)
        << PreviewSummary(preview);
}

TEST_F(ScriptPreviewTest, CommandValuesAreThoseOfTheServo)
{
    CServo& servo = *FindServo(2);
    const servoScale scale{servo.m_fAngleFactor, servo.m_fMinValue, servo.m_fMaxValue};
    const float angles[] = {0.0f, 0.5f, 45.0f, 89.99f, 90.0f, 179.9f, 180.0f, 180.5f, 270.0f, 270.01f, 359.0f,
                            -0.01f, -45.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float angle : angles) {
        servo.m_fAngle = angle;
        EXPECT_EQ(PreviewCommandValue(scale, angle), CommandValue(servo)) << angle;
    }
}

TEST(ScriptPreviewDrawing, ThinningKeepsEveryPeakAndTheEnds)
{
    std::vector<previewStep> steps(100000);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].fTime = static_cast<double>(i) * 0.01;
        steps[i].pose[0] = std::sin(static_cast<float>(i) * 0.001f);
        steps[i].values[0] = 100;
    }
    steps[31337].pose[0] = 50.0f;   // one spike up
    steps[77777].pose[0] = -40.0f;  // and one down
    steps[99999].values[0] = 120;   // the last step only

    for (std::size_t maxPoints : {4u, 400u, 2000u}) {
        SCOPED_TRACE(maxPoints);
        const std::vector<previewPoint> pose = ThinSeries(steps, 0, maxPoints);
        EXPECT_LE(pose.size(), maxPoints);
        bool bUp = false;
        bool bDown = false;
        for (std::size_t i = 0; i < pose.size(); ++i) {
            bUp = bUp || pose[i].fValue == 50.0f;
            bDown = bDown || pose[i].fValue == -40.0f;
            if (i > 0) {
                EXPECT_LT(pose[i - 1].fTime, pose[i].fTime);
            }
        }
        EXPECT_TRUE(bUp);
        EXPECT_TRUE(bDown);
        EXPECT_EQ(pose.front().fTime, 0.0);
        EXPECT_EQ(pose.back().fTime, steps.back().fTime);

        const std::vector<previewPoint> servo = ThinSeries(steps, 6, maxPoints);
        EXPECT_EQ(servo.back().fValue, 120.0f);
    }
    // Few steps come through whole.
    steps.resize(50);
    EXPECT_EQ(ThinSeries(steps, 0, 400).size(), 50u);
}

TEST(ScriptPreviewDrawing, StretchesStayVisibleAndFew)
{
    // A run of a second, one single step, and a thousand single steps close
    // together, on a run time of 1000 s.
    std::vector<previewStretch> stretches{{10.0, 11.0, previewIssue::Unreachable, 3},
                                          {500.0, 500.0, previewIssue::Unreachable, 3}};
    for (int i = 0; i < 1000; ++i)
        stretches.push_back({800.0 + i * 0.05, 800.0 + i * 0.05, previewIssue::Unreachable, 3});
    const double minWidth = 1000.0 / 400.0;
    const std::vector<previewStretch> drawn = WidenForDrawing(stretches, minWidth);
    ASSERT_EQ(drawn.size(), 3u);
    for (const previewStretch& s : drawn) {
        EXPECT_GE(s.fTo - s.fFrom, minWidth - 1e-9);
        EXPECT_EQ(s.nDetail, 3);
    }
    EXPECT_LE(drawn[0].fFrom, 10.0);
    EXPECT_GE(drawn[0].fTo, 11.0);
    EXPECT_LE(drawn[1].fFrom, 500.0);
    EXPECT_GE(drawn[1].fTo, 500.0);
    EXPECT_LE(drawn[2].fFrom, 800.0);
    EXPECT_GE(drawn[2].fTo, 800.0 + 999 * 0.05);

    // Ramps that merge name every servo involved.
    const std::vector<previewStretch> ramps =
        WidenForDrawing({{1.0, 2.0, previewIssue::Ramped, 1}, {2.0, 3.0, previewIssue::Ramped, 4}}, 0.1);
    ASSERT_EQ(ramps.size(), 1u);
    EXPECT_EQ(ramps[0].nDetail, 5);
}
