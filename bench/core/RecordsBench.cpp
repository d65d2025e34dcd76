// Time to turn a large records file into its view. The 100,000-line file is
// the baseline: growth should be linear, so the million lines take about ten
// times as long.
#include "Records.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

// A history of typical attempts: 1 to 8 notes of either range, judged.
void MakeRecordsFile(int64_t lines)
{
    std::mt19937 rng(12345);
    std::string data;
    for (int64_t i = 0; i < lines; ++i) {
        const int n = 1 + static_cast<int>(rng() % 8);
        std::string q, a;
        for (int j = 0; j < n; ++j) {
            q += std::to_string(rng() % 16) + ' ';
            a += std::to_string(rng() % 15) + ' ';
        }
        data += q + "= " + a + ": " + std::to_string(rng() % 2) + "\r\n";
    }
    std::FILE* f = std::fopen(RecordsFileName, "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

void BM_BuildRecordsView(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "tonvell-bench-records";
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    MakeRecordsFile(state.range(0));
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

BENCHMARK(BM_BuildRecordsView)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
