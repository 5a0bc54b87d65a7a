#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/linkwriter.h"
#include "link/serialcom.h"
#include "model/motionlimits.h"
#include "values/vector3.h"
#include "model/workspace.h"
#include "recorder/scriptpart.h"

// What playing a script would do, step by step, computed without moving
// anything: no platform, servo, core or link is touched. The steps are those
// of the playback (IsSkipped, StepCount, StepOfPart), each computed to the
// bit as the motion core's MoveTo and MoveRelative compute it, and the servos
// are solved as a move solves them (the side-by-side solver of
// model/servokinematics.h on a captured geometry), so a pose that is
// unreachable here is unreachable there.
//
// Time: the first part plays at once, every later part when it is due
// (DueTime; with the no-wait bit or when its time has passed, right after
// the part before it). An interpolated part takes its steps 100 ms apart,
// step i at its start + i * 100 ms. Out-of-order times therefore play in
// file order, never backwards.
//
// A step's servo values are those the machine holds after it: the values
// sent, or, when nothing was sent (a servo cannot reach the pose, the pose is
// not a finite number or outside the bounds of section "limits"), the values
// sent last. Where section "limits" sets speeds or accelerations, the poses
// sent go through the link's own shaper (link/servoshaper.h) with the rates
// the program hands the link (link/shaperrates.h), paced as the link writer
// paces them: a pose sent while the line is free goes out at once, each
// further step of its ramp one batch's line time later, and a newer pose
// replaces the target of a ramp on its way. Every run of batches that do not
// yet reach their target is a braked stretch: there the machine lags behind
// the script. The step values stay those the script asks for.
//
// Threads: ComputeScriptPreview and the functions below it are pure and run
// on any thread. CapturePreviewModel reads the live model: see there.

// How a servo turns its angle into the command value on the wire.
struct servoScale {
    float fAngleFactor = 0.0f;  // command units per 90 degrees
    float fMinValue = 0.0f;
    float fMaxValue = 0.0f;
};

// The command value of a servo at an angle, computed as CommandValue of
// link/servocommands.h computes it for a servo with that angle and scale.
int PreviewCommandValue(const servoScale& scale, float angle);

// Everything the preview computes with, taken once.
struct previewModel {
    hexapodGeometry geometry;
    std::array<servoScale, 6> scales{};
    Pose start;                        // where the playback starts: the pose now
    std::array<int, 6> startValues{};  // what the servos hold now
    motionLimits limits;
    // The line time of one pose batch: the serial line's, 9600 baud.
    double fBatchSeconds = CLinkWriter::PoseBatchSeconds(CSerialCom::kLineBytesPerSecond);
};

// Copies the platform, the servos, their angles and the pose now. The caller
// holds the motion core's lock (CMotionCore::Read), or no other thread moves.
previewModel CapturePreviewModel(const motionLimits& limits);

enum class previewIssue : std::uint8_t {
    None,
    Unreachable,  // a servo cannot reach the pose; nothing sent
    NotFinite,    // the pose would not be a finite number; the core refuses it
    OutOfBounds,  // outside the bounds of section "limits"; the core refuses it
    Ramped,       // the link's shaper ramps: the machine lags behind
};

struct previewStep {
    double fTime = 0.0;            // s after the start
    std::array<float, 6> pose{};   // x, y, z (cm), A, B, C (degrees, 0 to 360) after the step
    std::array<int, 6> values{};   // the command values the machine holds after the step
    int nPart = 0;                 // 1, 2, ...: the part in the file
    previewIssue issue = previewIssue::None;  // None, Unreachable, NotFinite or OutOfBounds
    // Unreachable: the first servo that cannot reach (1 to 6);
    // OutOfBounds: the first axis outside (0 = X ... 5 = C).
    std::uint8_t nDetail = 0;

    // 0 when the pose was sent or not computed.
    int UnreachableServo() const { return issue == previewIssue::Unreachable ? nDetail : 0; }
};

struct previewStretch {
    double fFrom = 0.0;  // s, the first step of the run
    double fTo = 0.0;    // s, the last one (the same for a single step)
    previewIssue issue = previewIssue::None;
    // Unreachable: the servo; OutOfBounds: the axis; Ramped: bit n - 1 set
    // for every servo n too fast in the stretch.
    int nDetail = 0;
};

struct scriptPreview {
    std::vector<previewStep> steps;
    // Runs of steps not sent, one per issue and servo (or axis).
    std::vector<previewStretch> unreachable;
    // From the first batch of a ramp short of its target to the batch that
    // reaches it (which may come after the last step).
    std::vector<previewStretch> ramped;
    double fRunTime = 0.0;  // s, the moment of the last step (or skipped part)
    std::size_t nParts = 0;
    std::size_t nSkipped = 0;
    std::size_t nUnreachableParts = 0;  // parts with a step no servo set can reach
    std::size_t nNotFiniteParts = 0;
    std::size_t nOutOfBoundsParts = 0;
    std::size_t nTotalSteps = 0;  // of the whole script
    // More steps than the limit: steps and the counts above cover the
    // script up to there; the run time still covers all.
    bool bTruncated = false;
};

// About 64 bytes a step: the memory of a preview stays below 200 MB
// whatever the script asks for (an interpolated part may ask for 43 million).
inline constexpr std::size_t kMaxPreviewSteps = 3'000'000;

scriptPreview ComputeScriptPreview(const std::deque<scriptPartForHexapod>& parts, const previewModel& model,
                                   std::size_t maxSteps = kMaxPreviewSteps);

// The words of the summary line, so a tool that talks another language than
// the program gives the same line in its own.
struct previewSummaryWords {
    const char* noParts;    // the whole line when there are none
    const char* separator;  // between the items
    const char* runTime;
    const char* part;
    const char* parts;
    const char* unreachable;
    const char* notFinite;
    const char* outOfBounds;
    const char* skipped;
    const char* stretch;
    const char* stretches;
    const char* ramped;
    const char* curvesUpTo;
    const char* of;
    const char* steps;
};
extern const previewSummaryWords kGermanSummaryWords;

// One line, in German: "Laufzeit 12.5 s · 120 Teile · 3 nicht erreichbar",
// more only where there is more to say; for no parts a sentence that says so.
// Numbers with a decimal point whatever the locale, as everywhere in the
// program.
std::string PreviewSummary(const scriptPreview& preview, const previewSummaryWords& words = kGermanSummaryWords);

// The twelve series of a preview: 0 to 2 x, y, z (cm); 3 to 5 A, B, C in
// degrees counted from -180 to 180 (as the bounds count them, so a small turn
// either side of 0 stays a small number); 6 to 11 servos 1 to 6.
inline constexpr int kPreviewSeries = 12;
float SeriesValue(const previewStep& step, int series);

struct previewPoint {
    double fTime = 0.0;
    float fValue = 0.0f;
};

// At most maxPoints points (at least 4) of one series for drawing. The time
// is cut into maxPoints / 4 equal buckets; each keeps its first, lowest,
// highest and last step in their order, so every peak and the line between
// buckets stay as they are. All steps when they are few enough.
std::vector<previewPoint> ThinSeries(const std::vector<previewStep>& steps, int series, std::size_t maxPoints);

// For drawing stretches of one kind: each at least minWidth wide (about its
// middle), then those that overlap or touch merged (Ramped: servos joined;
// otherwise the first one's detail kept). In time order. However many
// stretches there are, at most about (range / minWidth) remain.
std::vector<previewStretch> WidenForDrawing(std::vector<previewStretch> stretches, double minWidth);
