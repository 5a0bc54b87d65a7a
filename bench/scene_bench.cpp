// Frame time of the whole system at 800 x 600: RedrawViews on the main view
// (clear, camera, lights, markers, grids, debug drawings, every object twice,
// glFinish, copy to the window, swap), for the demo hexapod and for one lit
// object of 200,000 facets. Compare with kelmarind_bench_bareframe, which
// draws the same facets the same way and nothing else.
//
// Needs a display with OpenGL; under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/kelmarind_bench_scene
// "frame_median_ms" is the median of the single frames.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QWindow>

#include "benchscenes.h"
#include "config/inifile.h"
#include "scene/openglfunctions.h"

namespace {

void BM_SystemFrame(benchmark::State& state, const char* scene)
{
    const std::string folder = MakeTempFolder();
    const std::filesystem::path oldDir = std::filesystem::current_path();
    if (folder.empty() || !PrepareScene(scene, folder)) {
        RemoveFolder(folder);
        state.SkipWithError("cannot set up the scene");
        return;
    }
    std::filesystem::current_path(folder);
    {
        CIniFile ini;
        ini.SetFileName(folder + "/Kelmarind.ini");
        ini.ReadFile();
        QWindow window;
        COpenGLFunctions::PrepareWindow(&window);
        COpenGLFunctions gl;
        if (!ShowFrameWindow(window)) {
            state.SkipWithError("window not exposed");
        } else {
            gl.CreateContext(&window);
            gl.RedrawViews();
            std::vector<double> frames;
            for (auto _ : state) {
                const auto start = std::chrono::steady_clock::now();
                gl.RedrawViews();
                frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                     .count());
            }
            std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
            state.counters["frame_median_ms"] = frames[frames.size() / 2];
        }
    }
    std::filesystem::current_path(oldDir);
    RemoveFolder(folder);
}

}  // namespace

BENCHMARK_CAPTURE(BM_SystemFrame, demo, "demo")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_SystemFrame, mesh200k, "mesh")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
