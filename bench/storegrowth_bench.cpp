// How the configuration store grows with the size of its file, 1k to 100k:
//  - BM_StartWithExtraKeys: the start's reading of the demo "Kelmarind.ini"
//    with that many extra keys in one section (0: the file as it is), and a
//    lookup among them, as the program's settings are read;
//  - BM_PlaybackStart: F6 with a recording of that many parts, until the
//    playback runs (the configuration saved, the script read through the
//    store, the configuration read again);
//  - BM_SaveRecording: the end of a recording of that many parts, until the
//    script is on disk and the configuration read again.
// Goals: 100k keys start within 0.5 s of the plain file, a playback of 100k
// parts starts within 0.5 s, and 100k parts are saved within 0.5 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "benchsupport.h"
#include "config/inifile.h"
#include "config/numbertext.h"
#include "recorder/script.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void AppendExtraKeys(const std::string& path, long nKeys)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << "[extra]\r\n";
    for (long k = 0; k < nKeys; ++k)
        out << "key" << k << "=" << k << ",21,-3.25\r\n";
}

// A recording as the recorder writes it: ten lines a part.
void WriteRecording(const std::string& path, long nParts)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long n = 1; n <= nParts; ++n) {
        out << "[" << n << "]\r\nx=" << (n % 2 ? "0.5" : "-0.5") << "\r\ny=21\r\nz=0\r\nrx=0\r\nry=0\r\nrz=0\r\n"
            << "starttime=" << n * 20 << "\r\nendtime=0\r\nmovement_type=0\r\n\r\n";
    }
}

void BM_StartWithExtraKeys(benchmark::State& state)
{
    CSilentBox silent;
    SetMessageBox(&silent);
    CDemoFolder folder;
    const std::string path = (folder.Path() / "Kelmarind.ini").string();
    AppendExtraKeys(path, state.range(0));
    const std::string last = "key" + FormatInt(static_cast<int>(state.range(0)) - 1);
    for (auto _ : state) {
        CIniFile ini;
        ini.SetFileName(path);
        benchmark::DoNotOptimize(ini.ReadFile());
        benchmark::DoNotOptimize(ini.GetString("extra", last));
        ini.SetFileName("");
    }
    SetMessageBox(nullptr);
}
BENCHMARK(BM_StartWithExtraKeys)->Arg(0)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_PlaybackStart(benchmark::State& state)
{
    CSilentBox silent;
    SetMessageBox(&silent);
    CDemoFolder folder;
    WriteRecording(kScriptFileName, state.range(0));
    CIniFile ini;
    ini.SetFileName("Kelmarind.ini");
    ini.ReadFile();
    for (auto _ : state) {
        // Without a motion core the parts move nothing: the start is timed,
        // the stop is not.
        const Clock::time_point start = Clock::now();
        auto script = std::make_unique<CScript>(kScriptFileName, true);
        state.SetIterationTime(SecondsSince(start));
        benchmark::DoNotOptimize(script->PartCount());
        script.reset();
    }
    SetMessageBox(nullptr);
}
BENCHMARK(BM_PlaybackStart)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveRecording(benchmark::State& state)
{
    CSilentBox silent;
    SetMessageBox(&silent);
    CDemoFolder folder;
    CIniFile ini;
    ini.SetFileName("Kelmarind.ini");
    ini.ReadFile();
    for (auto _ : state) {
        auto script = std::make_unique<CScript>(kScriptFileName, false);
        for (long n = 0; n < state.range(0); ++n)
            script->AddPart(n % 2 ? 0.5f : -0.5f, 21.0f, 0.0f, 0.0f, 0.0f, 0.0f, static_cast<int>(n * 20));
        const Clock::time_point start = Clock::now();
        script.reset();
        state.SetIterationTime(SecondsSince(start));
    }
    SetMessageBox(nullptr);
}
BENCHMARK(BM_SaveRecording)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)
    ->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
