// Time to turn a large records file into its view. The 100,000-line file is
// the baseline: growth should be linear, so the million lines take about ten
// times as long.
#include "History.h"
#include "Records.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void BM_BuildRecordsView(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "tonvell-bench-records";
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    WriteTypicalHistory(RecordsFileName, state.range(0));
    size_t lines = 0;
    for (auto _ : state) {
        auto view = BuildRecordsView();
        lines = view.size();
        benchmark::DoNotOptimize(view);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["bytes"] = static_cast<double>(fs::file_size(RecordsFileName));
    fs::current_path(old);
    fs::remove_all(dir);
}

BENCHMARK(BM_BuildRecordsView)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
