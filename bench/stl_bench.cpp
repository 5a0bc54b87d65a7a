// Reading a binary STL of 1,000,000 facets (50 MB): the parser against
// reading the same file alone, in MB/s. The file is written to /tmp at start
// and stays in the page cache, so both measure the CPU side of reading.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "sceneobjects/stlreader.h"

namespace {

constexpr std::uint32_t kFacets = 1000000;
constexpr std::size_t kBuffer = 64 * 1024;
std::string theFile;
std::size_t theFileSize = 0;

bool WriteFile()
{
    theFile = "/tmp/kelmarind-stl-bench-" + std::to_string(::getpid()) + ".stl";
    std::FILE* f = std::fopen(theFile.c_str(), "wb");
    if (!f)
        return false;
    unsigned char header[84] = {};
    std::memcpy(header, "benchmark", 9);
    std::memcpy(header + 80, &kFacets, 4);  // little-endian machines only, as all ours are
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::vector<unsigned char> chunk;
    for (std::uint32_t i = 0; i < kFacets && ok; ++i) {
        float v[12];
        for (int k = 0; k < 12; ++k)
            v[k] = static_cast<float>((i + static_cast<std::uint32_t>(k)) % 1000) * 0.5f;
        unsigned char facet[50] = {};
        std::memcpy(facet, v, sizeof v);
        chunk.insert(chunk.end(), facet, facet + sizeof facet);
        if (chunk.size() >= (1u << 20) || i + 1 == kFacets) {
            ok = std::fwrite(chunk.data(), 1, chunk.size(), f) == chunk.size();
            chunk.clear();
        }
    }
    ok = std::fclose(f) == 0 && ok;
    theFileSize = 84 + 50ull * kFacets;
    return ok;
}

void BM_PlainRead(benchmark::State& state)
{
    const auto buffer = std::make_unique<unsigned char[]>(kBuffer);
    for (auto _ : state) {
        const int fd = ::open(theFile.c_str(), O_RDONLY);
        std::size_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.get(), kBuffer)) > 0;)
            total += static_cast<std::size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
        if (total != theFileSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * theFileSize));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// divisor 1: as read; divisor 10: as the scene reads its geometry. The sink
// only takes each facet: a sink that sums into one variable would measure
// its own chain of additions instead of the reader.
void BM_ParseStl(benchmark::State& state)
{
    const float divisor = static_cast<float>(state.range(0));
    for (auto _ : state) {
        const int fd = ::open(theFile.c_str(), O_RDONLY);
        StlFacet last{};
        const std::uint32_t n = ReadStl(fd, [&](const StlFacet& f) { last = f; }, divisor);
        ::close(fd);
        benchmark::DoNotOptimize(last);
        if (n != kFacets)
            state.SkipWithError("facets missing");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * theFileSize));
}
BENCHMARK(BM_ParseStl)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!WriteFile()) {
        std::fprintf(stderr, "cannot write %s\n", theFile.c_str());
        std::remove(theFile.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(theFile.c_str());
    return 0;
}
