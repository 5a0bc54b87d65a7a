// Six-servo inverse kinematics per platform pose: the work of every move.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "config/inifile.h"
#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "sceneobjects/openglobject.h"
#include "tests/model/testhexapod.h"

namespace {

void BM_SixServoPose(benchmark::State& state)
{
    CIniFile ini;
    WriteHexapod(ini);
    auto* plattform = new CPlattform;
    for (int i = 0; i < 6; ++i)
        new CServo;

    // A slow wobble in all six degrees of freedom, within reach.
    constexpr int kPoses = 1024;
    Pose poses[kPoses];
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

    while (!theServos.empty())
        delete theServos.back();
    delete plattform;
    while (!theObjects.empty())
        delete theObjects.back();
}
BENCHMARK(BM_SixServoPose);

}  // namespace

BENCHMARK_MAIN();
