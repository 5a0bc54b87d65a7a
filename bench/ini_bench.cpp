// Reading and writing a configuration of 500 entries, as at every start and exit.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "config/inifile.h"

namespace {

std::string MakeFile()
{
    char pattern[] = "/tmp/kelmarind-ini-bench-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string path = dir + "/Kelmarind.ini";
    CIniFile ini;
    ini.SetFileName(path);
    // 50 sections of 10 keys give the 500 entries; the first key of each section also carries a
    // comment, 50 in all, so comments are part of the measured work.
    for (int s = 0; s < 50; ++s) {
        for (int k = 0; k < 10; ++k) {
            const std::string section = "section" + std::to_string(s);
            ini.SetVector({1.5f * k, 21.0f, -3.25f}, section, "key_" + std::to_string(k), true);
            if (k == 0)
                ini.SetComment(section, "key_0", " a comment");
        }
    }
    return path;  // written by the destructor
}

void BM_ReadIni500(benchmark::State& state)
{
    const std::string path = MakeFile();
    for (auto _ : state) {
        // A new object per pass, so no read finds entries of the one before; its construction and
        // destruction are timed too.
        CIniFile ini;
        ini.SetFileName(path);
        benchmark::DoNotOptimize(ini.ReadFile());
        ini.SetFileName("");
    }
}
BENCHMARK(BM_ReadIni500);

void BM_WriteIni500(benchmark::State& state)
{
    // Making and reading the file come before the loop and are not timed; each pass writes the
    // same loaded entries.
    const std::string path = MakeFile();
    CIniFile ini;
    ini.SetFileName(path);
    ini.ReadFile();
    for (auto _ : state)
        ini.WriteFile();
}
BENCHMARK(BM_WriteIni500);

}  // namespace

BENCHMARK_MAIN();
