// One move through the motion core on the demo hexapod, as a key press makes
// it: the command, the new pose, the six angles, the batch built and handed
// to the link's writer. The writer paces the line and keeps only the newest
// waiting pose, so a move never waits for the line: what is measured is the
// program's own work per move, not the line. The batches the virtual
// controller decoded and the poses the writer replaced are reported beside
// it, so a reader sees that the line carried what it could.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "config/inifile.h"
#include "link/linkmotionoutput.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motioncore.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

void LoadDemo(CIniFile& ini)
{
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    ini.ReadFile();
    ini.SetFileName("");
    CreateHexapod();
}

// The move and the six angles with the batch built, nothing handed on.
void BM_MoveComputeOnly(benchmark::State& state)
{
    CIniFile ini;
    LoadDemo(ini);
    struct batchOnly : IMotionOutput {
        int SendAllServos(std::uint64_t) override
        {
            std::string batch;
            return BuildServoBatch(batch);
        }
    } output;
    CMotionCore core(&output);
    int i = 0;
    for (auto _ : state)
        core.ExecuteCommand(i++ % 2 ? ID_MOVE_LEFT : ID_MOVE_RIGHT, 1.0f);
    DestroyHexapod();
}
BENCHMARK(BM_MoveComputeOnly);

// The same, handed to the link of a pseudo-terminal as in the program.
void BM_MoveToTheLinkWriter(benchmark::State& state)
{
    CIniFile ini;
    LoadDemo(ini);
    CVirtualController controller;
    controller.SetKeepHistory(false);
    controller.Start(CVirtualController::kLineSpeed);
    ini.SetString("COM", "device1", controller.SlavePath(), true);
    CSerialCom link;
    link.OpenPort(1);
    CLinkMotionOutput output(link);
    CMotionCore core(&output);

    int i = 0;
    for (auto _ : state)
        core.ExecuteCommand(i++ % 2 ? ID_MOVE_LEFT : ID_MOVE_RIGHT, 1.0f);

    const linkStats stats = link.LineStats();
    link.ClosePort();
    state.counters["batches_received"] = static_cast<double>(controller.BatchCount());
    state.counters["poses_replaced"] = static_cast<double>(stats.nReplaced);
    state.counters["errors"] = static_cast<double>(controller.Errors().size());
    DestroyHexapod();
}
BENCHMARK(BM_MoveToTheLinkWriter);

}  // namespace

BENCHMARK_MAIN();
