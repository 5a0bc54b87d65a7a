// A whole move end to end on the demo hexapod: the command, the six angles,
// the batch and its write to a pseudo-terminal read by the virtual controller.

#include <benchmark/benchmark.h>

#include <chrono>

#include "config/inifile.h"
#include "config/messagebox.h"
#include "link/serialcom.h"
#include "link/servocommands.h"
#include "model/hexapod.h"
#include "model/motion.h"
#include "tools/virtualcontroller/virtualcontroller.h"

namespace {

void BM_ExecuteCommandOnPty(benchmark::State& state)
{
    CIniFile ini;
    ini.SetFileName(KELMARIND_EXAMPLES_DIR "/Kelmarind.ini");
    ini.ReadFile();
    ini.SetFileName("");
    CreateHexapod();

    CVirtualController controller;
    controller.SetKeepHistory(false);
    controller.Start();
    ini.SetString("COM", "device1", controller.SlavePath(), true);
    CSerialCom link;
    link.OpenPort(1);
    CMoveHooks hooks;
    hooks.sendAllServos = [&link] { return SendAllServos(link); };
    SetMoveHooks(hooks);

    int i = 0;
    for (auto _ : state)
        ExecuteCommand(i++ % 2 ? ID_MOVE_LEFT : ID_MOVE_RIGHT, nullptr, 1.0f);

    controller.WaitForBatches(static_cast<std::size_t>(state.iterations()), std::chrono::seconds(10));
    state.counters["batches_received"] = static_cast<double>(controller.BatchCount());
    state.counters["errors"] = static_cast<double>(controller.Errors().size());
    SetMoveHooks({});
    link.ClosePort();
    DestroyHexapod();
}
BENCHMARK(BM_ExecuteCommandOnPty);

}  // namespace

BENCHMARK_MAIN();
