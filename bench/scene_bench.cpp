// Frame time of the whole system at 800 x 600: RedrawViews on the main view
// (clear, camera, lights, markers, grids, debug drawings, every object twice,
// glFinish, copy to the window, swap), for the demo hexapod and for one lit
// object of 200,000 facets. Compare with kelmarind_bench_bareframe, which
// draws the same facets the same way and nothing else.
//
// Needs a display with OpenGL; under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/kelmarind_bench_scene
// "frame_median_ms" is the median of the single frames. demo_workspace is
// the demo with the workspace view on while the program's worker recomputes
// the workspace again and again, as while a slider is dragged; the window
// should keep its usual frame time ("workspaces_computed" shows the load).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QWindow>

#include "benchscenes.h"
#include "config/inifile.h"
#include "model/hexapod.h"
#include "model/plattform.h"
#include "model/workspace.h"
#include "model/workspaceworker.h"
#include "scene/openglfunctions.h"
#include "scene/workspacedrawing.h"

namespace {

// The workspace of the configuration's hexapod at its start pose, computed
// over and over by the program's worker (below the window's priority).
class CWorkspaceLoad {
public:
    CWorkspaceLoad()
        : m_worker([this](std::shared_ptr<const workspaceResult> result) { Finished(std::move(result)); },
                   [](long, long) {})
    {
        CreateHexapod();
        m_geometry = CaptureHexapodGeometry();
        m_pose = {thePlattform->GetPosition(), thePlattform->GetOrientation()};
        DestroyHexapod();
        m_worker.Request(m_geometry, m_pose, 0.25f);
    }

    // A finished surface goes to the drawing, and the next computation starts.
    void Poll(CWorkspaceDrawing& drawing)
    {
        std::shared_ptr<const workspaceResult> result;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            result = std::move(m_latest);
        }
        if (!result)
            return;
        drawing.SetResult(result);
        ++m_nComputed;
        m_worker.Request(m_geometry, m_pose, 0.25f);
    }

    long Computed() const { return m_nComputed; }

private:
    void Finished(std::shared_ptr<const workspaceResult> result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_latest = std::move(result);
    }

    hexapodGeometry m_geometry;
    Pose m_pose;
    std::mutex m_mutex;
    std::shared_ptr<const workspaceResult> m_latest;
    long m_nComputed = 0;
    CWorkspaceWorker m_worker;  // last: stopped first
};

void BM_SystemFrame(benchmark::State& state, const char* scene, bool bWorkspace)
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
        if (bWorkspace)
            ini.SetInt("SCENE", "workspace_show", 1, true);
        CWorkspaceDrawing drawing;
        std::unique_ptr<CWorkspaceLoad> load;
        if (bWorkspace)
            load = std::make_unique<CWorkspaceLoad>();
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
                if (load)
                    load->Poll(drawing);
                const auto start = std::chrono::steady_clock::now();
                gl.RedrawViews();
                frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                     .count());
            }
            std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
            state.counters["frame_median_ms"] = frames[frames.size() / 2];
            if (load)
                state.counters["workspaces_computed"] = static_cast<double>(load->Computed());
        }
    }
    std::filesystem::current_path(oldDir);
    RemoveFolder(folder);
}

}  // namespace

BENCHMARK_CAPTURE(BM_SystemFrame, demo, "demo", false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK_CAPTURE(BM_SystemFrame, demo_workspace, "demo", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_SystemFrame, mesh200k, "mesh", false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
