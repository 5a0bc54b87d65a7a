#include "recorder/scriptpreview.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "model/servokinematics.h"
#include "recorder/scriptsteps.h"

namespace {

constexpr std::int64_t kStepMs = 100;

// The servos for one pose after the other, as a move solves them; the link
// points are turned again only when the orientation changes.
class CPreviewSolver {
public:
    explicit CPreviewSolver(const hexapodGeometry& geometry) : m_solver(geometry) {}

    // 0 and the six angles when every servo 1 to 6 reaches the pose,
    // otherwise the number of the first that does not.
    int Solve(const Pose& pose, float angles[6])
    {
        if (!m_bTurned || !BitwiseEqual(m_turned.orientation, pose.orientation)) {
            m_turned = m_solver.Turn(pose.orientation);
            m_bTurned = true;
        }
        hexapodSolution solution;
        m_solver.Solve(m_turned, pose.position, solution);
        if (solution.failedServo == 0)
            std::copy(solution.angles.begin(), solution.angles.end(), angles);
        return solution.failedServo;
    }

private:
    CHexapodSolver m_solver;
    turnedLinkPoints m_turned;
    bool m_bTurned = false;
};

bool FinitePose(const Pose& pose)
{
    return std::isfinite(pose.position.x) && std::isfinite(pose.position.y) && std::isfinite(pose.position.z)
           && std::isfinite(pose.orientation.x) && std::isfinite(pose.orientation.y)
           && std::isfinite(pose.orientation.z);
}

// CMotionCore::MoveToLocked on a pose: false (pose unchanged) when the
// result is not finite.
bool MoveTo(Pose& pose, const scriptStep& step)
{
    float x = step.x;
    float y = step.y;
    float z = step.z;
    float B = step.B;
    float A = step.A;
    float C = step.C;
    Wrap(B, 0, 360);
    Wrap(A, 0, 360);
    Wrap(C, 0, 360);
    if (step.n > 1) {
        const float divisor = static_cast<float>(step.n);
        const Vector3& position = pose.position;
        const Vector3& orientation = pose.orientation;
        x = position.x + (x - position.x) / divisor;
        y = position.y + (y - position.y) / divisor;
        z = position.z + (z - position.z) / divisor;
        B = orientation.y + (B - orientation.y) / divisor;
        A = orientation.x + (A - orientation.x) / divisor;
        C = orientation.z + (C - orientation.z) / divisor;
        Wrap(B, 0, 360);
        Wrap(A, 0, 360);
        Wrap(C, 0, 360);
    }
    const Pose next{{x, y, z}, {A, B, C}};
    if (!FinitePose(next))
        return false;
    pose = next;
    return true;
}

// CMotionCore::MoveRelativeLocked on a pose.
bool MoveRelative(Pose& pose, const scriptStep& step)
{
    const float divisor = static_cast<float>(step.n);
    const bool bMove = step.x != 0 || step.y != 0 || step.z != 0;
    const bool bTurn = step.B != 0 || step.A != 0 || step.C != 0;
    Pose next = pose;
    if (bMove) {
        next.position.x += step.x / divisor;
        next.position.y += step.y / divisor;
        next.position.z += step.z / divisor;
    }
    if (bTurn) {
        next.orientation.y += step.B / divisor;
        Wrap(next.orientation.y, 0, 360);
        next.orientation.x += step.A / divisor;
        Wrap(next.orientation.x, 0, 360);
        next.orientation.z += step.C / divisor;
        Wrap(next.orientation.z, 0, 360);
    }
    if (!FinitePose(next))
        return false;
    pose = next;
    return true;
}

// Adds the step to the run of stretches: it continues the last one when
// that ended on the step before with the same issue and detail.
void Extend(std::vector<previewStretch>& stretches, bool& bOpen, double from, double to, previewIssue issue,
            int nDetail)
{
    if (bOpen && !stretches.empty() && stretches.back().issue == issue
        && (issue == previewIssue::Ramped || stretches.back().nDetail == nDetail)) {
        previewStretch& last = stretches.back();
        last.fTo = to;
        if (issue == previewIssue::Ramped)
            last.nDetail |= nDetail;
        return;
    }
    stretches.push_back({from, to, issue, nDetail});
    bOpen = true;
}

// Command units per second each servo may move, 0 for none: the speeds of
// section "limits" as the program hands them to the link.
std::array<double, 6> SpeedLimits(const previewModel& model)
{
    std::array<double, 6> rates{};
    for (int n = 0; n < model.geometry.servoCount && n < 6; ++n) {
        const float unitsPerDegree = std::fabs(model.scales[n].fAngleFactor) / 90.0f;
        const float rate = model.limits.speed[n] * unitsPerDegree;
        rates[n] = rate > 0.0f && std::isfinite(rate) ? rate : 0.0;
    }
    return rates;
}

std::string Decimal(double value, int decimals)
{
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, result.ptr);
}

std::string Count(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int PreviewCommandValue(const servoScale& scale, float fAngle)
{
    return ServoCommandValue(fAngle, scale.fMinValue, scale.fMaxValue, scale.fAngleFactor);
}

previewModel CapturePreviewModel(const motionLimits& limits)
{
    previewModel model;
    model.geometry = CaptureHexapodGeometry();
    model.limits = limits;
    if (thePlattform)
        model.start = {thePlattform->GetPosition(), thePlattform->GetOrientation()};
    for (int n = 1; n <= 6; ++n) {
        const CServo* servo = FindServo(n);
        if (!servo)
            break;
        model.scales[n - 1] = {servo->m_fAngleFactor, servo->m_fMinValue, servo->m_fMaxValue};
        model.startValues[n - 1] = PreviewCommandValue(model.scales[n - 1], servo->m_fAngle);
    }
    return model;
}

scriptPreview ComputeScriptPreview(const std::deque<scriptPartForHexapod>& parts, const previewModel& model,
                                   std::size_t maxSteps)
{
    scriptPreview preview;
    preview.nParts = parts.size();

    // The timeline first: how many steps there are and when the last comes.
    std::int64_t nowMs = 0;
    std::size_t totalSteps = 0;
    bool bFirst = true;
    for (const scriptPartForHexapod& part : parts) {
        const std::int64_t dueMs =
            bFirst || (part.movement_type & SCRIPT_NO_WAIT) ? nowMs : static_cast<std::int64_t>(DueTime(part));
        nowMs = std::max(dueMs, nowMs);
        bFirst = false;
        if (IsSkipped(part))
            continue;
        const unsigned int count = StepCount(part);
        totalSteps += count;
        nowMs += static_cast<std::int64_t>(count - 1) * kStepMs;
    }
    preview.fRunTime = static_cast<double>(nowMs) / 1000.0;
    preview.nTotalSteps = totalSteps;
    preview.bTruncated = totalSteps > maxSteps;
    preview.steps.reserve(std::min(totalSteps, maxSteps));

    CPreviewSolver solver(model.geometry);
    const std::array<double, 6> speeds = SpeedLimits(model);
    const bool bSpeeds = std::any_of(speeds.begin(), speeds.end(), [](double s) { return s > 0.0; });
    const bool bBounds = model.limits.HasBounds();

    Pose pose = model.start;
    std::array<int, 6> held = model.startValues;
    double previousTime = 0.0;
    bool bUnreachableOpen = false;
    bool bRampOpen = false;

    nowMs = 0;
    bFirst = true;
    int number = 0;
    for (const scriptPartForHexapod& part : parts) {
        ++number;
        const std::int64_t dueMs =
            bFirst || (part.movement_type & SCRIPT_NO_WAIT) ? nowMs : static_cast<std::int64_t>(DueTime(part));
        nowMs = std::max(dueMs, nowMs);
        bFirst = false;
        if (IsSkipped(part)) {
            ++preview.nSkipped;
            continue;
        }
        if (preview.steps.size() == maxSteps)
            break;
        const unsigned int count = StepCount(part);
        bool bUnreachable = false;
        bool bNotFinite = false;
        bool bOutOfBounds = false;
        for (unsigned int i = 0; i < count && preview.steps.size() < maxSteps; ++i) {
            if (i > 0)
                nowMs += kStepMs;
            const scriptStep step = StepOfPart(part, i, count);
            previewStep result;
            result.fTime = static_cast<double>(nowMs) / 1000.0;
            result.nPart = number;

            const Pose poseBefore = pose;
            const bool bMoved = step.bRelative ? MoveRelative(pose, step) : MoveTo(pose, step);
            int axis = -1;
            float angles[6];
            int failed = 0;
            if (!bMoved) {
                result.issue = previewIssue::NotFinite;
                bNotFinite = true;
            } else if (bBounds && (axis = AxisOutOfBounds(model.limits, pose)) >= 0) {
                result.issue = previewIssue::OutOfBounds;
                result.nDetail = static_cast<std::uint8_t>(axis);
                bOutOfBounds = true;
                pose = poseBefore;  // never taken into the model
            } else if ((failed = solver.Solve(pose, angles)) != 0) {
                result.issue = previewIssue::Unreachable;
                result.nDetail = static_cast<std::uint8_t>(failed);
                bUnreachable = true;
            } else {
                for (int n = 0; n < 6; ++n)
                    held[n] = PreviewCommandValue(model.scales[n], angles[n]);
            }
            result.pose = {pose.position.x, pose.position.y, pose.position.z,
                           pose.orientation.x, pose.orientation.y, pose.orientation.z};

            if (result.issue != previewIssue::None)
                Extend(preview.unreachable, bUnreachableOpen, result.fTime, result.fTime, result.issue, result.nDetail);
            else
                bUnreachableOpen = false;

            if (bSpeeds) {
                // The values before this step: the start's or the last step's.
                const std::array<int, 6>& before =
                    preview.steps.empty() ? model.startValues : preview.steps.back().values;
                const double dt = result.fTime - previousTime;
                int tooFast = 0;
                for (int n = 0; n < 6; ++n) {
                    // The shaper moves at most speed * dt, rounded up to whole units.
                    if (speeds[n] > 0.0 && std::abs(held[n] - before[n]) > std::ceil(speeds[n] * dt))
                        tooFast |= 1 << n;
                }
                if (tooFast != 0)
                    Extend(preview.ramped, bRampOpen, previousTime, result.fTime, previewIssue::Ramped, tooFast);
                else
                    bRampOpen = false;
            }
            result.values = held;
            previousTime = result.fTime;
            preview.steps.push_back(result);
        }
        preview.nUnreachableParts += bUnreachable ? 1 : 0;
        preview.nNotFiniteParts += bNotFinite ? 1 : 0;
        preview.nOutOfBoundsParts += bOutOfBounds ? 1 : 0;
    }
    return preview;
}

const previewSummaryWords kGermanSummaryWords = {
    "Die Aufnahme enthält keine Teile.",
    " · ",
    "Laufzeit",
    "Teil",
    "Teile",
    "nicht erreichbar",
    "ungültig",
    "außerhalb der Grenzen",
    "übersprungen",
    "Stelle",
    "Stellen",
    "gebremst",
    "Kurven nur bis",
    "von",
    "Schritten",
};

std::string PreviewSummary(const scriptPreview& preview, const previewSummaryWords& words)
{
    if (preview.nParts == 0)
        return words.noParts;
    const std::string separator = words.separator;
    const auto item = [&](std::size_t n, const char* what) { return separator + std::to_string(n) + " " + what; };
    std::string text = std::string(words.runTime) + " " + Decimal(preview.fRunTime, 1) + " s" + separator
                       + Count(preview.nParts, words.part, words.parts) + item(preview.nUnreachableParts, words.unreachable);
    if (preview.nNotFiniteParts > 0)
        text += item(preview.nNotFiniteParts, words.notFinite);
    if (preview.nOutOfBoundsParts > 0)
        text += item(preview.nOutOfBoundsParts, words.outOfBounds);
    if (preview.nSkipped > 0)
        text += item(preview.nSkipped, words.skipped);
    if (!preview.ramped.empty())
        text += separator + Count(preview.ramped.size(), words.stretch, words.stretches) + " " + words.ramped;
    if (preview.bTruncated) {
        const double shown = preview.steps.empty() ? 0.0 : preview.steps.back().fTime;
        text += separator + words.curvesUpTo + " " + Decimal(shown, 1) + " s (" + std::to_string(preview.steps.size())
                + " " + words.of + " " + std::to_string(preview.nTotalSteps) + " " + words.steps + ")";
    }
    return text;
}

float SeriesValue(const previewStep& step, int series)
{
    if (series < 3)
        return step.pose[series];
    if (series < 6) {
        float a = std::fmod(step.pose[series], 360.0f);
        if (a > 180.0f)
            a -= 360.0f;
        else if (a <= -180.0f)
            a += 360.0f;
        return a;
    }
    return static_cast<float>(step.values[series - 6]);
}

std::vector<previewPoint> ThinSeries(const std::vector<previewStep>& steps, int series, std::size_t maxPoints)
{
    std::vector<previewPoint> points;
    maxPoints = std::max<std::size_t>(maxPoints, 4);
    if (steps.size() <= maxPoints) {
        points.reserve(steps.size());
        for (const previewStep& step : steps)
            points.push_back({step.fTime, SeriesValue(step, series)});
        return points;
    }
    const std::size_t buckets = maxPoints / 4;
    const double t0 = steps.front().fTime;
    const double span = steps.back().fTime - t0;
    auto bucketOf = [&](const previewStep& step) {
        if (!(span > 0.0))
            return std::size_t(0);
        const double share = (step.fTime - t0) / span * static_cast<double>(buckets);
        return std::min(buckets - 1, static_cast<std::size_t>(share));
    };
    points.reserve(maxPoints);
    std::size_t i = 0;
    while (i < steps.size()) {
        // Step i and the steps that share its bucket.
        const std::size_t bucket = bucketOf(steps[i]);
        std::size_t first = i;
        std::size_t lowest = i;
        std::size_t highest = i;
        float lo = SeriesValue(steps[i], series);
        float hi = lo;
        std::size_t last = i;
        for (++i; i < steps.size(); ++i) {
            if (bucketOf(steps[i]) != bucket)
                break;
            const float v = SeriesValue(steps[i], series);
            if (v < lo) {
                lo = v;
                lowest = i;
            }
            if (v > hi) {
                hi = v;
                highest = i;
            }
            last = i;
        }
        std::size_t keep[4] = {first, lowest, highest, last};
        std::sort(std::begin(keep), std::end(keep));
        for (int k = 0; k < 4; ++k) {
            if (k > 0 && keep[k] == keep[k - 1])
                continue;
            points.push_back({steps[keep[k]].fTime, SeriesValue(steps[keep[k]], series)});
        }
    }
    return points;
}

std::vector<previewStretch> WidenForDrawing(std::vector<previewStretch> stretches, double minWidth)
{
    for (previewStretch& s : stretches) {
        const double width = s.fTo - s.fFrom;
        if (width < minWidth) {
            const double middle = (s.fFrom + s.fTo) / 2.0;
            s.fFrom = middle - minWidth / 2.0;
            s.fTo = middle + minWidth / 2.0;
        }
    }
    std::sort(stretches.begin(), stretches.end(),
              [](const previewStretch& a, const previewStretch& b) { return a.fFrom < b.fFrom; });
    std::vector<previewStretch> merged;
    for (const previewStretch& s : stretches) {
        if (!merged.empty() && s.fFrom <= merged.back().fTo) {
            previewStretch& last = merged.back();
            last.fTo = std::max(last.fTo, s.fTo);
            if (s.issue == previewIssue::Ramped)
                last.nDetail |= s.nDetail;
            continue;
        }
        merged.push_back(s);
    }
    return merged;
}
