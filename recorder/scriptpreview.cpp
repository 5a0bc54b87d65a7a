#include "recorder/scriptpreview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "link/servoshaper.h"
#include "link/shaperrates.h"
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

// The link writer's shaped poses on the preview's clock (link/linkwriter.h):
// a pose handed over while the line is free goes out at once, each further
// step of its ramp one batch's line time after the one before, and a newer
// pose replaces the target of a ramp still on its way. The steps come from
// the link's own shaper.
class CLinePrediction {
public:
    CLinePrediction(const CServoShaper::Rates& rates, const std::array<int, 6>& start, double fBatchSeconds)
        : m_fBatchSeconds(fBatchSeconds)
    {
        m_shaper.SetRates(rates);
        m_shaper.SetValues(start);
    }

    // A batch time that is not a positive number would never reach a target.
    bool Shapes() const { return m_shaper.HasLimits() && std::isfinite(m_fBatchSeconds) && m_fBatchSeconds > 0; }

    // A pose handed to the link at this time: the ramp before it goes on
    // until then.
    void Send(double fTime, const std::array<int, 6>& target, std::vector<previewStretch>& ramped)
    {
        WriteUntil(fTime, ramped);
        m_target = target;
        m_bPending = true;
        if (m_fLineFree <= fTime)
            Write(fTime, ramped);
    }

    // The ramp after the last pose, to its end.
    void Finish(std::vector<previewStretch>& ramped)
    {
        WriteUntil(std::numeric_limits<double>::infinity(), ramped);
    }

private:
    void WriteUntil(double fTime, std::vector<previewStretch>& ramped)
    {
        while (m_bPending && m_fLineFree < fTime)
            Write(m_fLineFree, ramped);
    }

    void Write(double fTime, std::vector<previewStretch>& ramped)
    {
        const std::array<int, 6> values = m_shaper.Step(m_target, m_fBatchSeconds);
        m_fLineFree = fTime + m_fBatchSeconds;
        m_bPending = values != m_target;
        int nShort = 0;
        for (int n = 0; n < 6; ++n)
            nShort |= values[n] != m_target[n] ? 1 << n : 0;
        if (m_bRamping)
            ramped.back().fTo = fTime;
        if (nShort != 0) {
            if (m_bRamping)
                ramped.back().nDetail |= nShort;
            else
                ramped.push_back({fTime, fTime, previewIssue::Ramped, nShort});
        }
        m_bRamping = m_bPending;
    }

    CServoShaper m_shaper;
    const double m_fBatchSeconds;
    double m_fLineFree = -std::numeric_limits<double>::infinity();
    std::array<int, 6> m_target{};
    bool m_bPending = false;  // a target not yet reached
    bool m_bRamping = false;  // ramped.back() is the ramp on its way
};

CServoShaper::Rates PreviewRates(const previewModel& model)
{
    std::array<float, 6> angleFactors{};
    for (int n = 0; n < model.geometry.servoCount && n < 6; ++n)
        angleFactors[n] = model.scales[n].fAngleFactor;
    return ShaperRates(model.limits, angleFactors);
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
    CLinePrediction line(PreviewRates(model), model.startValues, model.fBatchSeconds);
    const bool bShaped = line.Shapes();
    const bool bBounds = model.limits.HasBounds();

    Pose pose = model.start;
    std::array<int, 6> held = model.startValues;
    bool bUnreachableOpen = false;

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

            if (bShaped && result.issue == previewIssue::None)
                line.Send(result.fTime, held, preview.ramped);
            result.values = held;
            preview.steps.push_back(result);
        }
        preview.nUnreachableParts += bUnreachable ? 1 : 0;
        preview.nNotFiniteParts += bNotFinite ? 1 : 0;
        preview.nOutOfBoundsParts += bOutOfBounds ? 1 : 0;
    }
    if (bShaped)
        line.Finish(preview.ramped);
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
    if (series < 6)
        return SignedAngle(step.pose[series]);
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
