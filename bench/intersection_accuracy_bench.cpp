// How many digits the servo angles keep: every servo of a large random set
// against a double-precision solution of the same float inputs
// (tests/model/doublekinematics.h), for the program's solver and for the
// intersection as first written, dividing by the link point's x everywhere
// (tests/model/referencekinematics.h with exchangeAxes false), so one run
// shows before and after.
//
// usage: kelmarind_bench_intersection_accuracy [COUNT]
// COUNT poses of the demo hexapod (six servos each) and COUNT random single
// servos, once anywhere and once close to the housing's y-z plane; default
// 1000000. Per set and solver: how many solves were compared, how many were
// refused although the double solution crosses clearly (half chord at least
// 1/1000 of the lever), and the angle disagreement in degrees: median,
// percentiles and maximum over all compared solves, and the maximum where
// the circles cross by at least 1/100 of the lever (nearer to touching,
// every rounded input moves the angle steeply). Solves with the link point
// exactly on a housing axis are left out: they are out of reach by rule.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "config/inifile.h"
#include "model/hexapod.h"
#include "model/plattform.h"
#include "model/posemath.h"
#include "model/servo.h"
#include "model/servokinematics.h"
#include "model/workspace.h"
#include "tests/model/doublekinematics.h"
#include "tests/model/randomservos.h"
#include "tests/model/referencekinematics.h"

namespace {

struct tally {
    long solves = 0;
    long refused = 0;
    double worstClear = 0.0;  // margin at least 0.01
    std::vector<double> apart;
};

struct servoCase {
    servoGeometry geometry;
    Vector3 orientation;
    Vector3 linkPoint;
};

// Both solvers on one servo against the double solution.
void Compare(const servoCase& c, tally& program, tally& first)
{
    const doublekinematics::solution exact = doublekinematics::Solve(c.geometry, c.linkPoint);

    Vector3 local;
    float angle = 0.0f;
    const ServoSolve result = SolveServo(c.geometry, c.linkPoint, local, angle);

    reference::servo old;
    old.position = c.geometry.position;
    old.orientation = c.orientation;
    old.armLength = c.geometry.armLength;
    old.linkLength = c.geometry.linkLength;
    old.startAngle = c.geometry.startAngle;
    old.usedAngle = c.geometry.usedAngle;
    old.exchangeAxes = false;
    reference::platform plattform;
    plattform.link[0] = c.linkPoint;
    const bool oldReached = old.ComputeAngle(plattform) == 0;

    if (local.x == 0.0f || local.y == 0.0f || !exact.reached)
        return;
    auto count = [&exact](tally& t, bool reached, float value) {
        ++t.solves;
        if (!reached) {
            t.refused += exact.margin >= 1e-3 ? 1 : 0;
            return;
        }
        const double apart = doublekinematics::AngleApart(value, exact.angle);
        t.apart.push_back(apart);
        if (exact.margin >= 0.01)
            t.worstClear = std::max(t.worstClear, apart);
    };
    count(program, result == ServoSolve::Reached, angle);
    count(first, oldReached, old.angle);
}

void Report(const char* set, const char* solver, tally& t)
{
    std::vector<double>& a = t.apart;
    std::sort(a.begin(), a.end());
    auto at = [&a](double fraction) {
        if (a.empty())
            return 0.0;
        return a[std::min(a.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(a.size())))];
    };
    std::printf("%-14s %-22s %9ld %8ld  %8.1e %8.1e %8.1e %8.1e %8.1e %8.1e\n", set, solver, t.solves, t.refused,
                at(0.5), at(0.99), at(0.999), at(0.9999), a.empty() ? 0.0 : a.back(), t.worstClear);
}

void Header()
{
    std::printf("%-14s %-22s %9s %8s  %8s %8s %8s %8s %8s %8s\n", "set", "solver", "compared", "refused", "median",
                "p99", "p99.9", "p99.99", "max", "max>=.01");
}

void Demo(long count)
{
    CIniFile ini;
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    if (!ini.ReadFile()) {
        std::fprintf(stderr, "no demo configuration\n");
        std::exit(1);
    }
    ini.SetFileName("");
    CreateHexapod();
    const hexapodGeometry geometry = CaptureHexapodGeometry();
    const Pose centre{thePlattform->GetPosition(), thePlattform->GetOrientation()};
    Vector3 orientations[6];
    for (int n = 0; n < 6; ++n)
        orientations[n] = FindServo(n + 1)->m_orientation;
    DestroyHexapod();

    // Around the configuration's pose: 8 cm and 40 degrees each way.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> offset(-8.0f, 8.0f);
    std::uniform_real_distribution<float> turn(-40.0f, 40.0f);
    tally program;
    tally first;
    for (long i = 0; i < count; ++i) {
        Pose pose;
        pose.position = {centre.position.x + offset(random), centre.position.y + offset(random),
                         centre.position.z + offset(random)};
        pose.orientation = {turn(random), turn(random), turn(random)};
        Wrap(pose.orientation.x, 0.0f, 360.0f);
        Wrap(pose.orientation.y, 0.0f, 360.0f);
        Wrap(pose.orientation.z, 0.0f, 360.0f);
        const rotationTrig trig = ComputeRotationTrig(pose.orientation);
        for (int n = 0; n < 6; ++n) {
            const servoCase c{geometry.servos[n], orientations[n],
                              TransformPoint(trig, geometry.localLinkPoints[n], pose.position)};
            Compare(c, program, first);
        }
    }
    Report("demo", "program", program);
    Report("demo", "dividing by x always", first);
}

void Random(const char* set, long count, float nearPlane, unsigned seed)
{
    randomServos servos(seed);
    tally program;
    tally first;
    for (long i = 0; i < count; ++i) {
        const randomServo s = servos.Next(nearPlane);
        Compare({s.geometry, s.orientation, s.linkPoint}, program, first);
    }
    Report(set, "program", program);
    Report(set, "dividing by x always", first);
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: kelmarind_bench_intersection_accuracy [COUNT]\n");
        return 2;
    }
    Header();
    Demo(count);
    Random("random", count, 0.0f, 2);
    Random("near y-z plane", count, 1.0f / 16.0f, 3);
    return 0;
}
