/*
 * Puts a benchmark scene on disk and brings up the window to draw it in. PrepareScene copies the
 * demo files or generates a configuration with a binary STL sphere; for the demo the folder must
 * already exist, as one from MakeTempFolder does. RemoveFolder clears it afterwards. The functions
 * share no state; the folder's path is what links them.
 */
#include "benchscenes.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include <QCoreApplication>
#include <QThread>
#include <QWindow>

namespace {

constexpr int kRings = 250;
constexpr int kSegments = 400;  // 2 x 250 x 400 = 200,000 facets

// Goes into the file as raw memory, so it must stay three floats without padding, 12 bytes.
struct Point {
    float x, y, z;
};

void Put(std::string& out, const void* p, std::size_t n)
{
    out.append(static_cast<const char*>(p), n);
}

// A sphere of radius 10 scene units around the origin, facing outward, in the
// file's tenths.
bool WriteSphere(const std::string& path)
{
    const double r = 100.0;
    // Ring 0 is the pole at +y, ring 250 the one at -y; segment 400 meets segment 0 again up to
    // rounding, which closes the seam.
    auto point = [r](int ring, int segment) {
        const double t = M_PI * ring / kRings;
        const double p = 2.0 * M_PI * segment / kSegments;
        return Point{static_cast<float>(r * std::sin(t) * std::cos(p)), static_cast<float>(r * std::cos(t)),
                     static_cast<float>(-r * std::sin(t) * std::sin(p))};
    };
    // 80 header bytes, a 4-byte count and 50 bytes per facet: 84 + 200,000 x 50 = 10,000,084
    // bytes.
    std::string bytes(80, ' ');
    const std::int32_t count = 2 * kRings * kSegments;
    Put(bytes, &count, 4);
    auto facet = [&bytes](const Point& a, const Point& b, const Point& c) {
        // The corners' mean divided by the radius 100, hence 300: it points outward, with a length
        // just under 1.
        const Point n{(a.x + b.x + c.x) / 300.0f, (a.y + b.y + c.y) / 300.0f, (a.z + b.z + c.z) / 300.0f};
        for (const Point* v : {&n, &a, &b, &c})
            Put(bytes, v, sizeof *v);
        bytes.append(2, '\0');
    };
    for (int i = 0; i < kRings; ++i) {
        for (int j = 0; j < kSegments; ++j) {
            // Corners run counterclockwise seen from outside. At the poles two of them coincide,
            // so half the facets there have no area; they are still written, which keeps the count
            // right.
            const Point a = point(i, j);
            const Point b = point(i + 1, j);
            const Point c = point(i + 1, j + 1);
            const Point d = point(i, j + 1);
            facet(a, b, c);
            facet(a, c, d);
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

const char* const kMeshConfig =
    "[SCENE]\n"
    "background_color=0.13,0.15,0.19\n"
    "lighting=1\n"
    "[SCENE_VP_A]\n"
    "viewposition=0,0,30\n"
    "[GL_LIGHT0]\n"
    "active=1\n"
    "fixed=0\n"
    "ambient=0.15,0.15,0.15\n"
    "diffuse=0.7,0.7,0.7\n"
    "specular=0.2,0.2,0.2\n"
    "[OBJECTS_PASSIV]\n"
    "object1=mesh\n"
    "[mesh]\n"
    "color=0.8,0.5,0.3\n"
    "color_alpha=1\n"
    "geometrie_file=mesh.stl\n"
    "show_geometrie=1\n";

}  // namespace

bool PrepareScene(const std::string& scene, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(folder);
    if (scene == "demo") {
        const fs::path examples = KELMARIND_EXAMPLES_DIR;
        fs::copy_file(examples / "Kelmarind.ini", root / "Kelmarind.ini", fs::copy_options::overwrite_existing, error);
        // Skipped after a failed first copy, since this call would overwrite its error.
        if (!error)
            fs::copy(examples / "Geometrie", root / "Geometrie",
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        return !error;
    }
    if (scene == "mesh") {
        fs::create_directories(root / "Geometrie", error);
        std::ofstream(root / "Kelmarind.ini", std::ios::binary | std::ios::trunc) << kMeshConfig;
        return !error && WriteSphere((root / "Geometrie" / "mesh.stl").string());
    }
    return false;
}

std::string MakeTempFolder()
{
    // mkdtemp replaces the X's in place, so the string holds the real name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmarind-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void RemoveFolder(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool ShowFrameWindow(QWindow& window)
{
    window.resize(kFrameWidth, kFrameHeight);
    window.setPosition(0, 0);
    window.show();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Exposure arrives as an event, so events must be processed while waiting; the short sleep
    // keeps the loop from spinning. After a timeout the window stays shown.
    while (!window.isExposed()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
