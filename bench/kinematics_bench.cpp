// Six-servo inverse kinematics per platform pose: the work of every move.
// BM_SixServoPose is the program's code; BM_SixServoPoseReference the same
// work done the way it was before the kinematics was restructured
// (tests/model/referencekinematics.h), so one run shows before and after.
// BM_SixServoSolve is the kinematics alone, as the workspace computation
// uses it: pose to six angles and their reachability, without the servo
// objects, lever ends and drawing state a move also updates.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "benchsupport.h"
#include "config/inifile.h"
#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "sceneobjects/openglobject.h"
#include "model/hexapod.h"
#include "model/servokinematics.h"
#include "model/workspace.h"
#include "tests/model/referencekinematics.h"
#include "tests/model/testhexapod.h"

namespace {

constexpr int kPoses = 1024;

// A slow wobble in all six degrees of freedom, within reach.
void MakePoses(Pose* poses)
{
    for (int i = 0; i < kPoses; ++i) {
        const float t = static_cast<float>(i) * 6.2831853f / kPoses;
        poses[i].position = {std::sin(t), 12.0f + std::sin(2.0f * t), std::cos(3.0f * t)};
        float a = 5.0f * std::sin(t);
        float b = 3.0f * std::cos(2.0f * t);
        float c = 3.0f * std::sin(3.0f * t);
        Wrap(a, 0.0f, 360.0f);
        Wrap(b, 0.0f, 360.0f);
        Wrap(c, 0.0f, 360.0f);
        poses[i].orientation = {a, b, c};
    }
}

void DeleteHexapod()
{
    DestroyHexapod();
    while (!theObjects.empty())
        delete theObjects.back();
}

void BM_SixServoPose(benchmark::State& state)
{
    CIniFile ini;
    WriteHexapod(ini);
    CreateHexapod();
    CPlattform* plattform = thePlattform;

    Pose poses[kPoses];
    MakePoses(poses);

    int i = 0;
    long unreachable = 0;
    for (auto _ : state) {
        const Pose& pose = poses[i];
        i = (i + 1) % kPoses;
        plattform->SetPosition(pose.position);
        plattform->SetOrientation(pose.orientation);
        for (CServo* servo : theServos) {
            if (!servo->ComputeAngle()) {
                ++unreachable;
                break;
            }
        }
        benchmark::DoNotOptimize(theServos[5]->m_fAngle);
    }
    state.SetItemsProcessed(state.iterations());
    if (unreachable > 0)
        state.SkipWithError("a pose was out of reach");

    DeleteHexapod();
}
BENCHMARK(BM_SixServoPose);

void BM_SixServoPoseReference(benchmark::State& state)
{
    CIniFile ini;
    WriteHexapod(ini);
    CreateHexapod();
    CPlattform* plattform = thePlattform;
    reference::platform ref;
    ref.position = plattform->GetPosition();
    ref.orientation = plattform->GetOrientation();
    for (int i = 0; i < 6; ++i)
        plattform->GetLocalLinkPoint(i + 1, ref.local[i]);
    reference::servo servos[6];
    for (int i = 0; i < 6; ++i) {
        const CServo& s = *theServos[static_cast<std::size_t>(i)];
        servos[i].number = s.m_nNumber;
        servos[i].position = s.m_position;
        servos[i].orientation = s.m_orientation;
        servos[i].armLength = s.m_fArmLength;
        servos[i].linkLength = s.m_fLinkLength;
        servos[i].startAngle = s.m_fStartAngle;
        servos[i].usedAngle = s.m_nUsedAngle;
    }
    DeleteHexapod();

    Pose poses[kPoses];
    MakePoses(poses);
    int i = 0;
    long unreachable = 0;
    for (auto _ : state) {
        const Pose& pose = poses[i];
        i = (i + 1) % kPoses;
        ref.SetPosition(pose.position);
        ref.SetOrientation(pose.orientation);
        for (reference::servo& servo : servos) {
            if (servo.ComputeAngle(ref) != 0) {
                ++unreachable;
                break;
            }
        }
        benchmark::DoNotOptimize(servos[5].angle);
    }
    state.SetItemsProcessed(state.iterations());
    if (unreachable > 0)
        state.SkipWithError("a pose was out of reach");
}
BENCHMARK(BM_SixServoPoseReference);

// The argument: 0 for the widest registers the processor has, 1 for the
// baseline every x86-64 has.
void BM_SixServoSolve(benchmark::State& state)
{
    const LaneSet set = state.range(0) == 0 ? LaneSet::Widest : LaneSet::Baseline;
    CIniFile ini;
    WriteHexapod(ini);
    CreateHexapod();
    CPlattform* plattform = thePlattform;
    servoGeometry geometry[6];
    Vector3 local[6];
    for (int i = 0; i < 6; ++i) {
        geometry[i] = theServos[static_cast<std::size_t>(i)]->Geometry();
        plattform->GetLocalLinkPoint(i + 1, local[i]);
    }
    DeleteHexapod();
    servoLanes lanes;
    PrepareServoLanes(6, geometry, lanes);

    Pose poses[kPoses];
    MakePoses(poses);
    int i = 0;
    long unreachable = 0;
    for (auto _ : state) {
        const Pose& pose = poses[i];
        i = (i + 1) % kPoses;
        const rotationTrig trig = ComputeRotationTrig(pose.orientation);
        Vector3 w[6];
        for (int n = 0; n < 6; ++n)
            w[n] = TransformPoint(trig, local[n], pose.position);
        Vector3 inHousing[6];
        float angles[6];
        ServoSolve results[6];
        SolveServos(lanes, w, inHousing, angles, results, set);
        for (const ServoSolve result : results)
            unreachable += result != ServoSolve::Reached;
        benchmark::DoNotOptimize(angles);
    }
    state.SetItemsProcessed(state.iterations());
    if (unreachable > 0)
        state.SkipWithError("a pose was out of reach");
}
BENCHMARK(BM_SixServoSolve)->Arg(0)->Arg(1);

// The demo hexapod's workspace for the centre pose, as the view computes it
// (step 0.25 cm) and finer; the arguments are the number of threads and the
// step in micrometres. Wall-clock time.
void BM_DemoWorkspace(benchmark::State& state)
{
    // A copy: the store writes its file back as it goes.
    const CDemoFolder demo;
    CIniFile ini;
    ini.SetFileName("Kelmarind.ini");
    if (!ini.ReadFile()) {
        state.SkipWithError("no demo configuration");
        return;
    }
    CreateHexapod();
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    const Pose centre{thePlattform->GetPosition(), thePlattform->GetOrientation()};
    DeleteHexapod();

    const float step = static_cast<float>(state.range(1)) / 10000.0f;
    long points = 0;
    for (auto _ : state) {
        workspaceGrid grid;
        const WorkspaceResult result =
            ComputeWorkspace(geometry, centre, step, grid, nullptr, {}, static_cast<unsigned>(state.range(0)));
        if (result != WorkspaceResult::Done) {
            state.SkipWithError("no workspace at this step");
            return;
        }
        points = grid.connected;
        benchmark::DoNotOptimize(grid);
    }
    state.counters["reachable_points"] = static_cast<double>(points);
}
BENCHMARK(BM_DemoWorkspace)
    ->ArgNames({"threads", "step_um"})
    ->ArgsProduct({{1, 2}, {2500, 1200, 1000}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
