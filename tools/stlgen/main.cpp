// kelmarind-stlgen: writes the STL geometry of the demo hexapod
// (examples/Geometrie) into a folder, which must exist.
//
//     kelmarind-stlgen FOLDER
//
// The numbers below are those of examples/Kelmarind.ini, which
// tools/demo/design_demo.py writes; "design_demo.py --check-stl FOLDER"
// checks that the parts fit that configuration.
//
// Each part is built in its own object frame, in centimetres, and written
// with coordinates ×10, because the program divides STL coordinates by 10.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tools/stlgen/mesh.h"
#include "tools/toolcommandline.h"

namespace {

const char* const kUsage =
    "usage: kelmarind-stlgen FOLDER\n"
    "Writes the demo hexapod's parts (grundplatte.stl, plattform.stl, servo.stl,\n"
    "hebel.stl) as binary STL files into FOLDER, which must exist; the folder\n"
    "Geometrie of Kelmarind's working folder is the usual place. A name that\n"
    "starts with '-' is given as ./-NAME.\n";

using Vec = CMesh::Vec;
using Point2 = CMesh::Point2;
using Axis = CMesh::Axis;

// The demo hexapod (cm, degrees).
constexpr double kArmLength = 5.0;                     // "armlength"
constexpr double kPairAzimuth[3] = {0.0, 120.0, 240.0};  // servo pairs, from the front (+z) toward +x
constexpr double kShaftRadius = 12.0;                  // housing origins from the centre
constexpr double kPairHalf = 2.5;                      // half the distance of a pair's shafts
constexpr double kJointRadius = 8.0;                   // platform link points
constexpr double kJointSpread = 40.0;                  // link points beside a pair's direction

// Servo housing, in the housing frame: the shaft on the z axis, the lever
// turning in the plane z = 0 in front of the servo's top face.
constexpr double kBodyFront = -0.6;                    // top face of the servo
constexpr double kBodyBack = -4.4;
constexpr double kBodyBottom = -3.0;                   // the shaft sits 1 cm below the upper end
constexpr double kBodyTop = 1.0;
constexpr double kFlangeFront = -1.3;
constexpr double kFlangeBack = -1.55;
constexpr double kBaseTop = -4.0;                      // upper face of the base plate (scene y)

double Rad(double deg) { return deg * std::numbers::pi / 180.0; }

Vec HousingPosition(int pair, int side)
{
    const double a = Rad(kPairAzimuth[pair]);
    return {kShaftRadius * std::sin(a) + side * kPairHalf * std::cos(a), 0.0,
            kShaftRadius * std::cos(a) - side * kPairHalf * std::sin(a)};
}

std::vector<Vec> LinkPoints()
{
    std::vector<Vec> out;
    for (double psi : kPairAzimuth)
        for (int side : {-1, +1}) {
            const double b = Rad(psi + side * kJointSpread);
            out.push_back({kJointRadius * std::sin(b), 0.0, kJointRadius * std::cos(b)});
        }
    return out;
}

// The lever: from its shaft at the origin along +x to the strut's ball at
// (armlength, 0, 0); the program turns it by the lever angle about z.
CMesh Lever()
{
    CMesh m;
    m.AddCylinder({0, 0, 0}, Axis::Z, 0.55, -0.25, 0.25, 32);
    m.AddPrism(CMesh::RoundedHull({{0, 0}, {kArmLength, 0}}, 0.4, 32), Axis::Z, -0.12, 0.12);
    m.AddSphere({kArmLength, 0, 0}, 0.3, 10, 20);
    return m;
}

// A standard-size servo standing upright, its output shaft on +z.
CMesh ServoHousing()
{
    CMesh m;
    m.AddPrism(CMesh::RoundedRect(-1.0, kBodyBottom, 1.0, kBodyTop, 0.15, 4), Axis::Z, kBodyBack, kBodyFront);
    m.AddPrism(CMesh::RoundedRect(-1.0, kBodyBottom - 0.7, 1.0, kBodyTop + 0.7, 0.2, 4), Axis::Z, kFlangeBack,
               kFlangeFront);
    // Screw heads in the flange tabs.
    for (double y : {kBodyBottom - 0.35, kBodyTop + 0.35})
        for (double x : {-0.5, 0.5})
            m.AddCylinder({x, y, kFlangeFront}, Axis::Z, 0.16, 0.0, 0.1, 12);
    m.AddCylinder({0, 0, 0}, Axis::Z, 0.6, kBodyFront, -0.42, 32);     // bearing boss
    m.AddCylinder({0, -0.9, 0}, Axis::Z, 0.45, kBodyFront, -0.5, 24);  // gear bump
    m.AddCylinder({0, 0, 0}, Axis::Z, 0.25, -0.42, -0.2, 24);          // splined shaft
    return m;
}

// The platform: a plate with rounded corners around the six link points,
// which sit at the centres of the ball joints under it.
CMesh Platform()
{
    CMesh m;
    std::vector<Point2> around;  // (z, x): the outline plane of a y extrusion
    for (const Vec& p : LinkPoints())
        around.push_back({p.z, p.x});
    m.AddPrism(CMesh::RoundedHull(around, 1.8, 48), Axis::Y, 0.6, 1.2);
    m.AddCylinder({0, 1.2, 0}, Axis::Y, 2.6, 0.0, 0.35, 48);
    // An arrow on top that points to the front.
    m.AddPrism({{6.5, 0.0}, {4.5, -1.0}, {4.5, 1.0}}, Axis::Y, 1.2, 1.45);
    for (const Vec& p : LinkPoints()) {
        m.AddCylinder(p, Axis::Y, 0.22, 0.0, 0.6, 16);
        m.AddSphere(p, 0.45, 10, 20);
    }
    return m;
}

// The base plate with the six servo brackets, in scene coordinates.
CMesh BasePlate()
{
    CMesh m;
    // Inside the levers' planes (radius 12), so a lever turned down passes
    // outside the plate.
    m.AddCylinder({0, kBaseTop, 0}, Axis::Y, 11.3, -0.8, 0.0, 96);
    for (double psi : {60.0, 180.0, 300.0}) {
        const double a = Rad(psi);
        m.AddCylinder({9.0 * std::sin(a), kBaseTop - 0.8, 9.0 * std::cos(a)}, Axis::Y, 1.2, -0.5, 0.0, 32);
    }
    for (int pair = 0; pair < 3; ++pair)
        for (int side : {-1, +1}) {
            m.SetPlacement(kPairAzimuth[pair], HousingPosition(pair, side));
            const double z0 = kFlangeBack - 0.5, z1 = kFlangeBack;
            // A frame behind the flange with a window for the body.
            m.AddBox({-1.4, kBaseTop, z0}, {-1.05, kBodyTop + 0.7, z1});
            m.AddBox({1.05, kBaseTop, z0}, {1.4, kBodyTop + 0.7, z1});
            m.AddBox({-1.05, kBodyTop, z0}, {1.05, kBodyTop + 0.7, z1});
            m.AddBox({-1.05, kBaseTop, z0}, {1.05, kBodyBottom, z1});
            // The block the body rests on.
            m.AddBox({-1.0, kBaseTop, kBodyBack}, {1.0, kBodyBottom, z0});
        }
    m.ClearPlacement();
    return m;
}

struct Part {
    const char* file;
    CMesh (*build)();
};

// A folder the parts can go into; otherwise a line that says why not. The
// folder is never made: a mistyped name would get the parts instead of the
// folder meant.
bool IsFolder(const char* path)
{
    struct stat st {};
    if (::stat(path, &st) != 0) {
        std::fprintf(stderr, "kelmarind-stlgen: %s: %s\n", path, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "kelmarind-stlgen: %s is not a folder\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* const kTool = "kelmarind-stlgen";
    if (argc == 2) {
        if (const std::optional<int> status = AnswerHelpOrVersion(argv[1], kTool, kUsage))
            return *status;
    }
    if (argc == 2 && argv[1][0] == '-')
        return RejectArguments(kTool, UnknownArgument(argv[1]), kUsage);
    if (argc != 2)
        return RejectArguments(kTool, argc < 2 ? "no FOLDER given" : "only one FOLDER is possible", kUsage);
    if (!IsFolder(argv[1]))
        return 1;
    const std::filesystem::path folder = argv[1];

    const Part parts[] = {
        {"grundplatte.stl", BasePlate},
        {"plattform.stl", Platform},
        {"servo.stl", ServoHousing},
        {"hebel.stl", Lever},
    };
    int failures = 0;
    for (const Part& part : parts) {
        const CMesh mesh = part.build();
        const std::string path = (folder / part.file).string();
        const std::string header = std::string("Kelmarind demo hexapod: ") + part.file + ", units mm";
        if (mesh.WriteStl(path, header, 10.0)) {
            std::printf("%s: %zu facets\n", path.c_str(), mesh.FacetCount());
        } else {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
